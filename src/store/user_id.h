// The user identifier: four characters that the decoding stamps into the
// report text and the window shows. The user enters it once; it is kept in a
// one-line file of its own beside the settings, so the settings file keeps
// its four lines.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

inline constexpr const char* kDefaultUserId = "0000";  // until the user sets one

// Four characters, each a printable one without the blank (codes 33 to 126),
// so the identifier reads the same on paper and in every code page.
bool UserIdOk(std::string_view id);

// The identifier the file's first line holds; empty when the file is missing
// or the line is not a valid identifier (a damaged file means "not set").
// FileError when the file exists but cannot be read.
std::string ReadUserId(const std::filesystem::path& file);

// Replaces the file with `id` and CR LF, through a temporary file and a
// rename. `id` must be valid (UserIdOk). FileError on failure.
void WriteUserId(const std::filesystem::path& file, std::string_view id);

}  // namespace pm
