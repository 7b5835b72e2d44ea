// Raw print jobs through CUPS: the file's bytes reach the queue unchanged,
// with no filter in between.
#pragma once
#include <filesystem>
#include <string>

#include "print/raw_spooler.h"

namespace pm {

class CupsSpooler : public RawSpooler {
 public:
  // One job "Pacemark" with one raw document, sent in 16384-byte writes.
  // SpoolError("Printer \"<name>\": <reason>") when CUPS refuses (the job is
  // cancelled), or when no printer is selected; FileError when the file cannot
  // be read. An empty file sends no job (CUPS takes no document without
  // data) but still fails on a printer that is not there.
  void SpoolRawFile(const std::string& printer, const std::filesystem::path& file) override;
};

}  // namespace pm
