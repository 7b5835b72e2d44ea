#include "print/column_split.h"

#include <algorithm>
#include <cstdint>

namespace pm {

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

namespace {

template <typename Line>
void BlocksOf(const std::vector<Line>& page, std::vector<Block>& blocks) {
  std::size_t used = 0;
  bool previous_blank = true;
  for (int i = 0; i < static_cast<int>(page.size()); ++i) {
    if (IsBlankLine(page[i])) {
      previous_blank = true;
      continue;
    }
    if (previous_blank) {
      previous_blank = false;
      if (used == blocks.size()) blocks.emplace_back();
      blocks[used++].lines.clear();
    }
    blocks[used - 1].lines.push_back(i);
  }
  blocks.resize(used);
}

template <typename Line>
std::vector<Block> BlocksOf(const std::vector<Line>& page) {
  std::vector<Block> blocks;
  BlocksOf(page, blocks);
  return blocks;
}

}  // namespace

std::vector<Block> FindBlocks(const std::vector<std::string>& page) { return BlocksOf(page); }
std::vector<Block> FindBlocks(const std::vector<std::string_view>& page) { return BlocksOf(page); }
void FindBlocks(const std::vector<std::string_view>& page, std::vector<Block>& blocks) { BlocksOf(page, blocks); }

// The best product of every way to lay blocks [s, k) out in c columns, for
// each s and c, from prefix sums; then the start blocks are picked from the
// first column on, each the earliest that still reaches the best product.
// That is exactly the choice of a walk over every split in increasing order
// that keeps only a strictly greater product: the earliest of the best.
const ColumnSplit& SplitChooser::Choose(const std::vector<Block>& blocks, int columns) {
  split_.first_block.clear();
  split_.line_count.clear();
  const int k = static_cast<int>(blocks.size());
  const int n = std::min(columns, k);
  if (n < 1) return split_;
  prefix_.assign(k + 1, 0);
  for (int b = 0; b < k; ++b) prefix_[b + 1] = prefix_[b] + static_cast<std::int64_t>(blocks[b].lines.size());
  // Blocks [from, to): their lines plus one separator between each two.
  auto size = [&](int from, int to) { return prefix_[to] - prefix_[from] + (to - from - 1); };
  // best(c, s): the largest product for blocks [s, k) in c + 1 columns (0
  // where they cannot fill that many).
  const std::size_t row = static_cast<std::size_t>(k) + 1;
  best_.assign(static_cast<std::size_t>(n) * row, 0);
  auto best = [&](int c, int s) -> std::int64_t& { return best_[static_cast<std::size_t>(c) * row + s]; };
  for (int s = 0; s < k; ++s) best(0, s) = size(s, k);
  for (int c = 1; c < n; ++c)
    for (int s = 0; s + c < k; ++s) {
      std::int64_t top = 0;
      for (int t = s + 1; t + c <= k; ++t) top = std::max(top, size(s, t) * best(c - 1, t));
      best(c, s) = top;
    }

  int start = 0;
  for (int c = n - 1; c >= 0; --c) {  // c: columns still to fill after this one
    int next = k;
    if (c > 0) {
      next = start + 1;
      while (size(start, next) * best(c - 1, next) != best(c, start)) ++next;
    }
    split_.first_block.push_back(start);
    split_.line_count.push_back(static_cast<int>(size(start, next)));
    start = next;
  }
  return split_;
}

ColumnSplit ChooseSplit(const std::vector<Block>& blocks, int columns) {
  SplitChooser chooser;
  return chooser.Choose(blocks, columns);
}

int ColumnCount(int stored_lines, int lines_per_column) {
  return std::min((stored_lines - 1) / lines_per_column + 1, 4);
}

int RoundHalfEven(long long num, long long den) {
  long long q = num / den, r2 = 2 * (num % den);
  if (r2 > den || (r2 == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace pm
