#include "print/column_split.h"

#include <algorithm>
#include <cstdint>

namespace pm {

bool IsBlankLine(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::vector<Block> FindBlocks(const std::vector<std::string>& page) {
  std::vector<Block> blocks;
  bool previous_blank = true;
  for (int i = 0; i < static_cast<int>(page.size()); ++i) {
    if (IsBlankLine(page[i])) {
      previous_blank = true;
      continue;
    }
    if (previous_blank) {
      previous_blank = false;
      blocks.emplace_back();
    }
    blocks.back().lines.push_back(i);
  }
  return blocks;
}

namespace {

// Walks every choice of start blocks in increasing lexicographic order; the
// column sizes come from prefix sums, so each choice costs O(columns).
class SplitSearch {
 public:
  SplitSearch(const std::vector<Block>& blocks, int columns)
      : k_(static_cast<int>(blocks.size())), n_(columns), prefix_(k_ + 1, 0), starts_(n_ + 1, 0) {
    for (int b = 0; b < k_; ++b) prefix_[b + 1] = prefix_[b] + static_cast<std::int64_t>(blocks[b].lines.size());
    starts_[0] = 0;
    starts_[n_] = k_;
  }

  ColumnSplit Run() {
    Choose(1, 1);
    ColumnSplit split;
    for (int c = 0; c < n_; ++c) {
      split.first_block.push_back(best_[c]);
      split.line_count.push_back(static_cast<int>(Size(best_[c], c + 1 < n_ ? best_[c + 1] : k_)));
    }
    return split;
  }

 private:
  // Blocks [from, to): their lines plus one separator between each two.
  std::int64_t Size(int from, int to) const { return prefix_[to] - prefix_[from] + (to - from - 1); }

  // Fixes the start of column c (0-based) at every block from `lowest` on,
  // leaving at least one block to each later column.
  void Choose(int c, int lowest) {
    if (c == n_) {
      std::int64_t product = 1;
      for (int i = 0; i < n_; ++i) product *= Size(starts_[i], starts_[i + 1]);
      if (product > best_product_) {
        best_product_ = product;
        best_.assign(starts_.begin(), starts_.end() - 1);
      }
      return;
    }
    for (int s = lowest; s <= k_ - (n_ - c); ++s) {
      starts_[c] = s;
      Choose(c + 1, s + 1);
    }
  }

  int k_, n_;
  std::vector<std::int64_t> prefix_;
  std::vector<int> starts_;  // starts_[n_] = k_ closes the last column
  std::vector<int> best_;
  std::int64_t best_product_ = 0;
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
