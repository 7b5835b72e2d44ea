// Pages, blocks and the even column split shared by both renderers.
#pragma once
#include <string>
#include <vector>

namespace pm {

// A maximal run of non-blank lines: indexes into the page's lines.
struct Block {
  std::vector<int> lines;  // 0-based page line indexes
};

// Every character has a code of 32 or less (the empty line too).
bool IsBlankLine(const std::string& line);
std::vector<Block> FindBlocks(const std::vector<std::string>& page);

struct ColumnSplit {
  std::vector<int> first_block;  // per column, 0-based start block
  std::vector<int> line_count;   // per column: lines plus separators
};

// The most even split of `blocks` into `columns` columns (largest product of
// column line counts, the earliest on ties). `columns` must not exceed the
// number of blocks; callers lay out fewer columns when there are fewer blocks.
ColumnSplit ChooseSplit(const std::vector<Block>& blocks, int columns);

}  // namespace pm
