// What a PCL stream of the PCL page writer puts on paper, sheet by sheet:
// read back from the writer's own bytes, so a preview shows its layout and
// not a copy of it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// A line of text at its PCL cursor position, in decipoints (1/720 inch)
// from the left edge of the logical page and from the top margin; the
// position is the text's baseline, as the printer places it.
struct PclText {
  int x = 0;
  int y = 0;
  std::string text;  // CP437 bytes (the PC-8 symbol set)
};

struct PclSheet {
  bool landscape = false;
  bool legal = false;     // legal paper, else letter
  double pitch = 10.0;    // characters per inch
  double points = 12.0;   // type height
  int stroke_weight = 0;  // the font's, on the PCL scale (-7 to 7)
  std::vector<PclText> texts;
};

// How far the printer moves the cursor for each character of a fixed-pitch
// font: the sheet's pitch in decipoints. Character i of a text stands at
// x + i * this.
inline double CharacterAdvance(const PclSheet& sheet) { return 720.0 / sheet.pitch; }

// The sheets of `pcl`, a stream of the commands the writer uses (reset,
// orientation, duplex, paper, font, symbol set, cursor moves, text and form
// feeds); other escape sequences are skipped. Throws FileError.
std::vector<PclSheet> ReadPclSheets(const std::filesystem::path& pcl);
std::vector<PclSheet> ParsePclSheets(std::string_view bytes);

// The PCL page geometry in decipoints: the physical sheet, and where the
// logical page's left edge and the default top margin put (0, 0).
struct PclPageGeometry {
  int width = 0, height = 0;  // as oriented
  int origin_x = 0, origin_y = 0;
};
PclPageGeometry GeometryOf(const PclSheet& sheet);

}  // namespace pm
