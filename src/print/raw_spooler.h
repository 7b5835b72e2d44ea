// Handing a file's bytes, unchanged, to a print queue.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pm {

// A spooler failure; its text names the printer and the reason.
class SpoolError : public std::runtime_error {
 public:
  explicit SpoolError(const std::string& message) : std::runtime_error(message) {}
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
};

}  // namespace pm
