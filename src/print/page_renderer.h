// The driver page renderer: a print file drawn on a Canvas in bold Courier New.
#pragma once
#include <filesystem>

#include "print/canvas.h"

namespace pm {

// Prints `prn` on `canvas` in layout G, H, I or J; any other letter prints
// nothing and begins no document. Writes the long-paper test's result to
// `legal_flag` before each page. Throws FileError or PrinterError.
void WinPrintFile(const std::filesystem::path& prn, char layout, Canvas& canvas, bool& legal_flag);

}  // namespace pm
