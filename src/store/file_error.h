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
// "File access denied", "Disk full", "Not a directory", "Not a regular
// file", or "I/O error %d".
std::string FileErrorText(int errnum);

// Every message names the file it is about, so the user knows which one to
// look at: the text, then ": " and the path in quotes.
std::string WithPath(const std::string& text, const std::filesystem::path& path);

// Throws FileError(WithPath(FileErrorText(errnum), path)).
[[noreturn]] void ThrowFileError(int errnum, const std::filesystem::path& path);

// Throws FileError("Cannot create file \"<path>\". <reason>").
[[noreturn]] void ThrowCreateError(const std::filesystem::path& path, int errnum);

// Throws FileError(WithPath("Read beyond end of file", path)).
[[noreturn]] void ThrowReadBeyondEnd(const std::filesystem::path& path);

}  // namespace pm
