// The driver page renderer: a print file drawn on a Canvas in bold Courier New.
#pragma once
#include <filesystem>
#include <optional>

#include "print/canvas.h"

namespace pm {

// Prints `prn` on `canvas` in layout G, H, I or J; any other letter prints
// nothing and begins no document. Returns the long-paper test of the last
// page laid out (the caller's Legal flag), nothing when no page was.
// Throws FileError or PrinterError.
std::optional<bool> WinPrintFile(const std::filesystem::path& prn, char layout, Canvas& canvas);

}  // namespace pm
