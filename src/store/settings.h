// The four-line settings file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

struct Settings {
  std::string reserved = "0000";
  std::string types = "AXE";
  std::string groups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string line4 = "27";
  std::uint16_t print_word = 2;
  std::uint16_t limit = 7;
};

std::string HexText(std::uint32_t value, int width);
std::int32_t HexValue(std::string_view text);

// Loads `file` into `s` (missing lines keep their values; "G" is appended to
// the groups). The caller checks that the file exists. Throws FileError.
void ReadSettings(const std::filesystem::path& file, Settings& s);
// Replaces `file` through a temporary file and a rename; updates s.line4.
void WriteSettings(const std::filesystem::path& file, Settings& s);

}  // namespace pm
