// Raw print jobs through CUPS: the file's bytes reach the queue unchanged,
// with no filter in between.
#pragma once
#include <filesystem>
#include <string>

#include "print/raw_spooler.h"

namespace pm {

class CupsSpooler : public RawSpooler {
 public:
  // One job named `job_name` with one raw document "Pacemark", sent in
  // 16384-byte writes; returns the job's number. SpoolError("Printer
  // \"<name>\": <reason>") when CUPS refuses (the job is cancelled; the
  // reason says so when the print service is not running), or the
  // no-printer sentence when no printer is selected; FileError when the file
  // cannot be read. An empty file sends no job (CUPS takes no document
  // without data; the result is 0) but still fails on a printer that is not
  // there.
  // The job is watched for a few seconds once handed over: one the printer
  // refuses is a SpoolError too.
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name) override;
  // kRawPcl as above; kIppPcl straight to the printer behind a driverless
  // queue, labelled as PCL.
  SpooledJob SpoolPclFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                          PrintRoute route) override;
};

// The same for a document of another `format` (a CUPS MIME type) that the
// queue's filters print, with the options the printer list's entry keeps
// (an instance's own); the errors are those of SpoolRawFile.
SpooledJob SpoolDocumentFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                             const char* format);

}  // namespace pm
