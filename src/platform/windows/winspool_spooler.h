// Raw print jobs through the Windows print spooler: one "RAW" document, so
// the file's bytes reach the printer with no driver in between.
#pragma once
#include <filesystem>
#include <string>

#include "print/raw_spooler.h"

namespace pm {

class WinspoolSpooler : public RawSpooler {
 public:
  // One document of one page, named `job_name` (the job's name in the
  // queue, as on Linux; "Pacemark" when empty), written in 16384-byte pieces.
  // Returns the spooler's job number, 0 when no job was sent.
  // SpoolError("Printer \"<name>\": <reason>") when the spooler refuses (a
  // begun job is deleted), or when no printer is selected; FileError when the
  // file cannot be read. An empty file sends no job but still fails on a
  // printer that is not there, as on the other systems.
  // The job is watched a few seconds through the spooler once it has it: a
  // job the printer refuses is deleted and is a SpoolError naming the printer.
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name) override;
  // kRawPcl as above, kXpsPassPcl the same bytes as an XPS_PASS document (a
  // v4 driver's port gets nothing of a RAW one).
  SpooledJob SpoolPclFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                          PrintRoute route) override;

 private:
  SpooledJob Spool(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                   const char* datatype);
};

// The text of a Windows error code, without its line end; "error N" when the
// system has none.
std::string WindowsErrorText(unsigned long code);

}  // namespace pm
