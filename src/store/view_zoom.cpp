/*
 * Loads and stores a single clamped number as the one line of a small text file.
 */
#include "store/view_zoom.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "store/files.h"

namespace pm {

int ReadViewPixels(const std::filesystem::path& file) {
  if (!FileExists(file)) return kViewPixelsDefault;
  LineReader reader(file);
  std::string line;
  if (!reader.Next(line)) return kViewPixelsDefault;
  int pixels = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), pixels);
  // The number must fill the whole line: "14px" gives the default, while a plain "50" is a number
  // and is clamped to 32.
  if (ec != std::errc() || end != line.data() + line.size()) return kViewPixelsDefault;
  return std::clamp(pixels, kViewPixelsMin, kViewPixelsMax);
}

void WriteViewPixels(const std::filesystem::path& file, int pixels) {
  ReplaceFile out(file);
  out.WriteLine(std::to_string(std::clamp(pixels, kViewPixelsMin, kViewPixelsMax)));
  out.Commit();
}

}  // namespace pm
