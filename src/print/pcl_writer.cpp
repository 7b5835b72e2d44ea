#include "print/pcl_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
      : out_(out),
        layout_(layout),
        legal_(legal),
        duplex_(duplex),
        weight_(static_cast<char>('0' + stroke_weight)),
        buffer_(new char[kBufferSize]) {}

  void WritePage(const std::vector<std::string_view>& lines, int columns) {
    FindBlocks(lines, blocks_);
    const std::vector<Block>& blocks = blocks_;
    if (blocks.empty()) return;  // only blank lines: no sheet at all
    // Fewer blocks than columns: as many columns as there are blocks.
    const ColumnSplit& split = chooser_.Choose(blocks, columns);
    int n = static_cast<int>(split.first_block.size());
    auto column = [&](int c, int x) { WriteColumn(lines, blocks, split, c, x); };

    Put("\x1b"
        "E");
    if (!layout_.landscape) {
      Put("\x1b&l0O");
      if (duplex_) Put("\x1b&l1S");
      if (legal_) Put("\x1b&l3A");
      WriteFont();
      for (int c = 0; c < n; ++c) {
        column(c, layout_.x_left);
        Put("\f");
      }
    } else {
      Put("\x1b&l1O");
      int left = layout_.x_left, right = layout_.x_right;
      if (legal_) {
        Put("\x1b&l3A");
        left = layout_.x_left_legal;
        right = layout_.x_right_legal;
      }
      WriteFont();
      for (int c = 0; c < n; c += 2) {
        column(c, left);
        if (c + 1 < n) column(c + 1, right);
        Put("\f");
      }
    }
    Put("\x1b"
        "E");
  }

  // What is in the buffer goes to the file.
  void Flush() {
    out_.Write(buffer_.get(), used_);
    used_ = 0;
  }

 private:
  // The stream is built in a buffer of its own, large enough that the file
  // takes it as it is: each byte is copied once, from the print file's
  // buffer to this one.
  static constexpr std::size_t kBufferSize = 1 << 19;
  static constexpr std::size_t kLongestPiece = 128;  // a command, or a line with its move
  static constexpr std::size_t kTailRoom = 16;       // "v0", x and "H", copied whole

  void Put(std::string_view bytes) {
    if (used_ + bytes.size() > kBufferSize) Flush();
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void WriteFont() {
    Put("\x1b");
    Put(layout_.font);
    Put(std::string_view(&weight_, 1));
    Put("b0T");
    Put("\x1b(10U");  // PC-8: the printer shows the CP437 bytes as they are
  }

  void WriteColumn(const std::vector<std::string_view>& lines, const std::vector<Block>& blocks,
                   const ColumnSplit& split, int c, int x) {
    int step = RoundHalfEven(layout_.span, split.line_count[c]);
    if (legal_ && !layout_.landscape) step = RoundHalfEven(static_cast<long long>(step) * 13, 10);
    step = std::min(step, kMaxStep);
    // What follows y in every move of the column: x is the same throughout.
    char tail[kTailRoom] = {'v', '0'};
    char* tail_end = PutDecimal(tail + 2, x);
    *tail_end++ = 'H';
    const std::size_t tail_size = static_cast<std::size_t>(tail_end - tail);
    int y = kFirstLineY;
    ForEachColumnLine(lines, blocks, split, c, [&](std::string_view text) {
      if (used_ + kLongestPiece > kBufferSize) Flush();
      // The move (the separator line is only a move), built in place.
      char* p = buffer_.get() + used_;
      std::memcpy(p, "\x1b&a0", 4);
      p = PutDecimal(p + 4, y);
      std::memcpy(p, tail, kTailRoom);  // all of it, so the copy has a fixed size
      p += tail_size;
      if (!text.empty()) std::memcpy(p, text.data(), text.size());  // at most 80 bytes
      used_ = static_cast<std::size_t>(p - buffer_.get()) + text.size();
      y += step;
    });
  }

  // The digits of v (0 or more), two at a time from a table: a move goes
  // out for every line, so this is the writer's busiest arithmetic.
  static char* PutDecimal(char* p, int value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned v = static_cast<unsigned>(value);
    if (v < 10) {
      *p = static_cast<char>('0' + v);
      return p + 1;
    }
    if (v < 100) {
      std::memcpy(p, kPairs + 2 * v, 2);
      return p + 2;
    }
    if (v < 1000) {
      *p = static_cast<char>('0' + v / 100);
      std::memcpy(p + 1, kPairs + 2 * (v % 100), 2);
      return p + 3;
    }
    if (v < 10000) {
      std::memcpy(p, kPairs + 2 * (v / 100), 2);
      std::memcpy(p + 2, kPairs + 2 * (v % 100), 2);
      return p + 4;
    }
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n > 0) *p++ = digits[--n];
    return p;
  }

  OutFile& out_;
  const PclLayout& layout_;
  bool legal_, duplex_;
  char weight_;                // one digit
  std::vector<Block> blocks_;  // of the page, kept for their storage
  SplitChooser chooser_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes, not cleared: a short stream touches only what it uses
  std::size_t used_ = 0;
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
  std::vector<std::string_view> lines;  // views of the reader's buffer: no copy of the text
  lines.reserve(kMaxPageLines);
  while (!reader.AtEnd()) {
    reader.ReadPage(lines);
    if (lines.empty()) continue;
    writer.WritePage(lines, ColumnCount(static_cast<int>(lines.size()), per_column));
  }
  writer.Flush();
  out.Close();
}

}  // namespace pm
