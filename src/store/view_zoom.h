// The text view's font size, which the user zooms. It is kept in a one-line
// file of its own beside the settings (the settings file keeps its four
// lines); printing never reads it.
#pragma once
#include <filesystem>

namespace pm {

inline constexpr int kViewPixelsDefault = 12;  // the view's designed size
inline constexpr int kViewPixelsMin = 8;
inline constexpr int kViewPixelsMax = 32;

// The size the file's first line holds, brought into 8..32; the designed 12
// when the file is missing or its line is no number (a damaged file means
// "not zoomed"). FileError when the file exists but cannot be read.
int ReadViewPixels(const std::filesystem::path& file);

// Replaces the file with `pixels` (brought into 8..32) and CR LF, through a
// temporary file and a rename. FileError on failure.
void WriteViewPixels(const std::filesystem::path& file, int pixels);

}  // namespace pm
