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

namespace {

// The best product of every way to lay blocks [s, k) out in c columns, for
// each s and c, from prefix sums; then the start blocks are picked from the
// first column on, each the earliest that still reaches the best product.
// That is exactly the choice of a walk over every split in increasing order
// that keeps only a strictly greater product: the earliest of the best.
class SplitSearch {
 public:
  SplitSearch(const std::vector<Block>& blocks, int columns)
      : k_(static_cast<int>(blocks.size())), n_(columns), prefix_(k_ + 1, 0) {
    for (int b = 0; b < k_; ++b) prefix_[b + 1] = prefix_[b] + static_cast<std::int64_t>(blocks[b].lines.size());
  }

  ColumnSplit Run() {
    // best_[c][s]: the largest product for blocks [s, k) in c + 1 columns
    // (0 where they cannot fill that many).
    best_.assign(n_, std::vector<std::int64_t>(k_ + 1, 0));
    for (int s = 0; s < k_; ++s) best_[0][s] = Size(s, k_);
    for (int c = 1; c < n_; ++c)
      for (int s = 0; s + c < k_; ++s) {
        std::int64_t top = 0;
        for (int t = s + 1; t + c <= k_; ++t) top = std::max(top, Size(s, t) * best_[c - 1][t]);
        best_[c][s] = top;
      }

    ColumnSplit split;
    int start = 0;
    for (int c = n_ - 1; c >= 0; --c) {  // c: columns still to fill after this one
      int next = k_;
      if (c > 0) {
        next = start + 1;
        while (Size(start, next) * best_[c - 1][next] != best_[c][start]) ++next;
      }
      split.first_block.push_back(start);
      split.line_count.push_back(static_cast<int>(Size(start, next)));
      start = next;
    }
    return split;
  }

 private:
  // Blocks [from, to): their lines plus one separator between each two.
  std::int64_t Size(int from, int to) const { return prefix_[to] - prefix_[from] + (to - from - 1); }

  int k_, n_;
  std::vector<std::int64_t> prefix_;
  std::vector<std::vector<std::int64_t>> best_;
};

}  // namespace

ColumnSplit ChooseSplit(const std::vector<Block>& blocks, int columns) {
  columns = std::min(columns, static_cast<int>(blocks.size()));
  if (columns < 1) return {};
  return SplitSearch(blocks, columns).Run();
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
