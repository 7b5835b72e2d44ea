// File names as the core keeps them (UTF-8 bytes) and as the system's paths:
// the same bytes on POSIX, UTF-16 names on Windows. There std::filesystem
// would read a plain std::string in the ANSI code page and garble any
// character outside it, so names cross this edge only through these two.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace pm
