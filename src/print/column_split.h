// Pages, blocks and the even column split shared by both renderers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// A maximal run of non-blank lines: indexes into the page's lines.
struct Block {
  std::vector<int> lines;  // 0-based page line indexes
};

// Every character has a code of 32 or less (the empty line too).
bool IsBlankLine(std::string_view line);
std::vector<Block> FindBlocks(const std::vector<std::string>& page);
std::vector<Block> FindBlocks(const std::vector<std::string_view>& page);
// The same into `blocks`, whose storage is used again page after page.
void FindBlocks(const std::vector<std::string_view>& page, std::vector<Block>& blocks);

struct ColumnSplit {
  std::vector<int> first_block;  // per column, 0-based start block
  std::vector<int> line_count;   // per column: lines plus separators
};

// The most even split of `blocks` into `columns` columns (largest product of
// column line counts, the earliest on ties). `columns` must not exceed the
// number of blocks; callers lay out fewer columns when there are fewer blocks.
ColumnSplit ChooseSplit(const std::vector<Block>& blocks, int columns);

// The same, for a page at a time: the storage of the search and of the split
// is used again, so a long print file allocates nothing per page.
class SplitChooser {
 public:
  // Valid until the next call.
  const ColumnSplit& Choose(const std::vector<Block>& blocks, int columns);

 private:
  ColumnSplit split_;
  std::vector<std::int64_t> prefix_, best_;
};

// How many columns a page of `stored_lines` lines (at least 1) is laid out in:
// one per `lines_per_column` lines, at most four.
int ColumnCount(int stored_lines, int lines_per_column);

// num / den to the nearest integer, halves to even (num >= 0, den > 0).
int RoundHalfEven(long long num, long long den);

// Calls fn(text) for each line of `column` in order: every block's lines, and
// "" for the one empty separator line between two blocks.
template <typename Line, typename Fn>
void ForEachColumnLine(const std::vector<Line>& page, const std::vector<Block>& blocks, const ColumnSplit& split,
                       int column, Fn&& fn) {
  const int first = split.first_block[column];
  const int end = column + 1 < static_cast<int>(split.first_block.size()) ? split.first_block[column + 1]
                                                                          : static_cast<int>(blocks.size());
  for (int b = first; b < end; ++b) {
    if (b > first) fn(std::string_view());
    for (int i : blocks[b].lines) fn(std::string_view(page[i]));
  }
}

}  // namespace pm
