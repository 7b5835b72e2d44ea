// One error type for every failed file operation. Its text is what the user
// sees in the message box (the program) or after "pacemark-cli: " (the CLI).
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pm {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

// The user's text for a system error number: "File not found",
// "File access denied", "Disk full", or "I/O error %d".
std::string FileErrorText(int errnum);

// Throws FileError(FileErrorText(errnum)).
[[noreturn]] void ThrowFileError(int errnum);

// Throws FileError("Cannot create file \"<path>\". <reason>").
[[noreturn]] void ThrowCreateError(const std::filesystem::path& path, int errnum);

// Throws FileError("Read beyond end of file").
[[noreturn]] void ThrowReadBeyondEnd();

}  // namespace pm
