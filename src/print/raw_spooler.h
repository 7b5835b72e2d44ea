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
  // Sends `file` as one raw document "Pacemark" to `printer`. Throws
  // SpoolError on a spooler failure (the job is cancelled) and FileError when
  // the file cannot be read.
  virtual void SpoolRawFile(const std::string& printer, const std::filesystem::path& file) = 0;
};

}  // namespace pm
