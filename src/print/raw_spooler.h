// Handing a file's bytes, unchanged, to a print queue.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include "print/print_route.h"

namespace pm {

// A spooler failure; its text names the printer and the reason.
class SpoolError : public std::runtime_error {
 public:
  explicit SpoolError(const std::string& message) : std::runtime_error(message) {}
};

// A job handed to the print system: its number (0 when none was sent or it
// cannot be told) and what became of it while it was watched.
struct SpooledJob {
  int id = 0;
  JobFate fate = JobFate::kPrinted;
};

class RawSpooler {
 public:
  virtual ~RawSpooler() = default;
  // Sends `file` as one raw document "Pacemark" in a job named `job_name`
  // (UTF-8) to `printer`. Returns the print system's job number, 0 when no
  // job was sent. Throws SpoolError on a spooler failure (the job is
  // cancelled) and FileError when the file cannot be read.
  virtual int SpoolRawFile(const std::string& printer, const std::filesystem::path& file,
                           const std::string& job_name) = 0;
  // Sends the PCL stream `file` by `route`: kRawPcl as SpoolRawFile does,
  // kIppPcl labelled as PCL to the printer itself, kXpsPassPcl through a v4
  // driver. Where the system can watch the job it does, for a few seconds: a
  // job the printer refuses is cancelled and is a SpoolError naming the
  // printer and why; one the printer has not answered for is kQueued. A
  // route this spooler cannot take is a SpoolError too.
  virtual SpooledJob SpoolPclFile(const std::string& printer, const std::filesystem::path& file,
                                  const std::string& job_name, PrintRoute route) {
    if (route != PrintRoute::kRawPcl)
      throw SpoolError("Printer \"" + printer + "\": PCL cannot be sent to it that way from here.");
    return {SpoolRawFile(printer, file, job_name), JobFate::kPrinted};
  }
};

}  // namespace pm
