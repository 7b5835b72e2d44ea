#include "print/pcl_writer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "print/column_split.h"
#include "print/print_page_reader.h"
#include "store/files.h"

namespace pm {
namespace {

// Positions are decipoints (1/720 inch) in the printer's own coordinates.
struct PclLayout {
  bool landscape;
  const char* font;  // the font selection command after ESC, up to its stroke weight
  int lines_letter, lines_legal;
  int x_left, x_right;              // x_right only in landscape
  int x_left_legal, x_right_legal;  // landscape on legal paper
  int span;                         // height over which a column is spread
};

constexpr PclLayout kLayoutJ = {false, "(s0p12.00h10.00v0s", 90, 117, 540, 0, 540, 0, 7200};
constexpr PclLayout kLayoutH = {false, "(s0p16.67h8.50v0s", 120, 156, 1080, 0, 1080, 0, 7200};
constexpr PclLayout kLayoutG = {true, "(s0p16.67h8.50v0s", 90, 90, 180, 4050, 720, 5670, 5400};

constexpr int kFirstLineY = 90;
constexpr int kMaxStep = 120;  // six lines per inch

const PclLayout* LayoutFor(char letter) {
  switch (letter) {
    case 'G': return &kLayoutG;
    case 'H': return &kLayoutH;
    case 'I':  // the reserved mode prints as J
    case 'J': return &kLayoutJ;
    default: return nullptr;
  }
}

class PclPageWriter {
 public:
  PclPageWriter(OutFile& out, const PclLayout& layout, bool legal, bool duplex, int stroke_weight)
      : out_(out), layout_(layout), legal_(legal), duplex_(duplex), weight_(static_cast<char>('0' + stroke_weight)) {}

  void WritePage(const std::vector<std::string>& lines, int columns) {
    std::vector<Block> blocks = FindBlocks(lines);
    if (blocks.empty()) return;  // only blank lines: no sheet at all
    // Fewer blocks than columns: as many columns as there are blocks.
    ColumnSplit split = ChooseSplit(blocks, columns);
    int n = static_cast<int>(split.first_block.size());
    auto column = [&](int c, int x) { WriteColumn(lines, blocks, split, c, x); };

    out_.Write(
        "\x1b"
        "E");
    if (!layout_.landscape) {
      out_.Write("\x1b&l0O");
      if (duplex_) out_.Write("\x1b&l1S");
      if (legal_) out_.Write("\x1b&l3A");
      WriteFont();
      for (int c = 0; c < n; ++c) {
        column(c, layout_.x_left);
        out_.Write("\f");
      }
    } else {
      out_.Write("\x1b&l1O");
      int left = layout_.x_left, right = layout_.x_right;
      if (legal_) {
        out_.Write("\x1b&l3A");
        left = layout_.x_left_legal;
        right = layout_.x_right_legal;
      }
      WriteFont();
      for (int c = 0; c < n; c += 2) {
        column(c, left);
        if (c + 1 < n) column(c + 1, right);
        out_.Write("\f");
      }
    }
    out_.Write(
        "\x1b"
        "E");
  }

 private:
  void WriteFont() {
    out_.Write("\x1b");
    out_.Write(layout_.font);
    out_.Write(std::string_view(&weight_, 1));
    out_.Write("b0T");
    out_.Write("\x1b(10U");  // PC-8: the printer shows the CP437 bytes as they are
  }

  void WriteColumn(const std::vector<std::string>& lines, const std::vector<Block>& blocks, const ColumnSplit& split,
                   int c, int x) {
    int step = RoundHalfEven(layout_.span, split.line_count[c]);
    if (legal_ && !layout_.landscape) step = RoundHalfEven(static_cast<long long>(step) * 13, 10);
    step = std::min(step, kMaxStep);
    int y = kFirstLineY;
    ForEachColumnLine(lines, blocks, split, c, [&](std::string_view text) {
      MoveTo(x, y);  // the separator line is only a move
      if (!text.empty()) out_.Write(text);
      y += step;
    });
  }

  // Built in place: one of these goes out for every line.
  void MoveTo(int x, int y) {
    char command[32] = "\x1b&a0";
    char* p = PutDecimal(command + 4, y);
    *p++ = 'v';
    *p++ = '0';
    p = PutDecimal(p, x);
    *p++ = 'H';
    out_.Write(command, static_cast<std::size_t>(p - command));
  }

  // The digits of v (0 or more, at most 10 of them).
  static char* PutDecimal(char* p, int v) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && n < 10);
    while (n > 0) *p++ = digits[--n];
    return p;
  }

  OutFile& out_;
  const PclLayout& layout_;
  bool legal_, duplex_;
  char weight_;  // one digit
};

}  // namespace

int StrokeWeightOf(int darkness) { return darkness >= 0 && darkness <= 3 ? 2 * darkness : kDefaultStrokeWeight; }

void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex, int stroke_weight) {
  const PclLayout* l = LayoutFor(layout);
  if (!l) return;
  if (stroke_weight < 0 || stroke_weight > 9) stroke_weight = kDefaultStrokeWeight;  // one digit, never a sign
  PrintPageReader reader(prn, /*stx_breaks=*/false, /*map_box_chars=*/false);
  OutFile out(pcl);
  PclPageWriter writer(out, *l, legal, duplex, stroke_weight);
  int per_column = legal ? l->lines_legal : l->lines_letter;
  std::vector<std::string> lines;
  lines.reserve(kMaxPageLines);
  while (!reader.AtEnd()) {
    reader.ReadPage(lines);
    if (lines.empty()) continue;
    writer.WritePage(lines, ColumnCount(static_cast<int>(lines.size()), per_column));
  }
  out.Close();
}

}  // namespace pm
