// The printer the user chose last, kept for the next start in a one-line
// file of its own beside the settings, so the settings file keeps its four
// lines. The name is the print system's own (UTF-8), as the printer list
// shows it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

// The name the file's first line holds; empty when the file is missing or
// its first line is empty. FileError when it exists but cannot be read.
std::string ReadKeptPrinter(const std::filesystem::path& file);

// Replaces the file with `name` and CR LF, through a temporary file and a
// rename. FileError on failure.
void WriteKeptPrinter(const std::filesystem::path& file, std::string_view name);

}  // namespace pm
