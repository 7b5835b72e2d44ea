/*
 * Loads and saves a text file of four lines, each cut to 31 characters on reading. The first three
 * stay text; the first two characters of the fourth also become numbers, read as hex digits.
 * Reading overlays the caller's Settings, so what a short file lacks keeps its earlier value.
 * Writing builds the fourth line from the numbers, not from line4.
 */
#include "store/settings.h"

#include "store/files.h"

namespace pm {
namespace {

constexpr std::size_t kValueCapacity = 31;
constexpr const char* kHexDigits = "0123456789ABCDEF";

std::string Cut(std::string_view text) { return std::string(text.substr(0, kValueCapacity)); }

// The line-4 character at `index`: the line read when it has one, else the
// character the text held before (the defaults at start-up).
bool Line4Char(const std::string& read, const std::string& before, std::size_t index, char& c) {
  if (index < read.size()) {
    c = read[index];
    return true;
  }
  if (index < before.size()) {
    c = before[index];
    return true;
  }
  return false;
}

}  // namespace

// Zero still gives one digit. A positive width drops high digits or pads with zeros: 0x1A at width
// 1 gives "A", 5 at width 3 gives "005".
std::string HexText(std::uint32_t value, int width) {
  std::string text;
  do {
    text.insert(text.begin(), kHexDigits[value & 15u]);
    value >>= 4;
  } while (value != 0);
  if (width > 0) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (text.size() > w)
      text.erase(0, text.size() - w);
    else if (text.size() < w)
      text.insert(0, w - text.size(), '0');
  }
  return text;
}

// Characters that are no hex digit are skipped and do not end the number, so "1G2" gives 0x12.
std::int32_t HexValue(std::string_view text) {
  std::uint32_t value = 0;  // wraps like the 32-bit original instead of overflowing
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9')
      value = value * 16u + static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = value * 16u + static_cast<std::uint32_t>(c - 'A' + 10);
  }
  return static_cast<std::int32_t>(value);
}

void ReadSettings(const std::filesystem::path& file, Settings& s) {
  {
    LineReader reader(file);
    std::string line;
    std::string* values[] = {&s.reserved, &s.types, &s.groups};
    bool ended = false;
    for (std::string* value : values) {
      if (!reader.Next(line)) {
        ended = true;
        break;
      }
      *value = Cut(line);
    }
    if (!ended && reader.Next(line)) {
      // Copied before line4 is overwritten: a line "3" read over "27" sets print_word to 3 and
      // takes limit 7 from the old text.
      const std::string before = s.line4;
      s.line4 = Cut(line);
      char c;
      if (Line4Char(s.line4, before, 0, c)) s.print_word = static_cast<std::uint16_t>(HexValue({&c, 1}));
      if (Line4Char(s.line4, before, 1, c)) s.limit = static_cast<std::uint16_t>(HexValue({&c, 1}));
    }
  }
  if (s.groups.size() < kValueCapacity) s.groups += 'G';
}

void WriteSettings(const std::filesystem::path& file, Settings& s) {
  ReplaceFile out(file);
  out.WriteLine(Cut(s.reserved));
  out.WriteLine(Cut(s.types));
  out.WriteLine(Cut(s.groups));
  const std::string line4 = HexText(s.print_word, 1) + HexText(s.limit, 1);
  out.WriteLine(line4);
  out.Commit();
  // Set after Commit, so an exception on the way leaves line4 as it was.
  s.line4 = line4;
}

}  // namespace pm
