// Raw print jobs through the Windows print spooler: one "RAW" document, so
// the file's bytes reach the printer with no driver in between.
#pragma once
#include <filesystem>
#include <string>

#include "print/raw_spooler.h"

namespace pm {

class WinspoolSpooler : public RawSpooler {
 public:
  // One document "Pacemark" of one page, written in 16384-byte pieces.
  // SpoolError("Printer \"<name>\": <reason>") when the spooler refuses (a
  // begun job is deleted), or when no printer is selected; FileError when the
  // file cannot be read. An empty file sends no job but still fails on a
  // printer that is not there, as on the other systems.
  void SpoolRawFile(const std::string& printer, const std::filesystem::path& file) override;
};

// The text of a Windows error code, without its line end; "error N" when the
// system has none.
std::string WindowsErrorText(unsigned long code);

}  // namespace pm
