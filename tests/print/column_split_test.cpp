/*
 * Checks how a page's lines are grouped into blocks and how those blocks are divided over columns
 * so that the product of the columns' line counts is greatest. FindBlocks is tested on text lines,
 * while ChooseSplit gets ready-made blocks and is compared with worked cases by start block and
 * line count. ExhaustiveSplit then serves as the reference on random pages: it tries the divisions
 * one by one, and ChooseSplit must match it exactly, ties included.
 */
#include "print/column_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pm {
namespace {

// Line numbers run on across the blocks, with one number skipped after each for the blank
// separator: sizes {2, 3} give lines {0, 1} and {3, 4, 5}.
std::vector<Block> BlocksOf(const std::vector<int>& sizes) {
  std::vector<Block> blocks;
  int line = 0;
  for (int n : sizes) {
    Block b;
    for (int i = 0; i < n; ++i) b.lines.push_back(line++);
    ++line;
    blocks.push_back(b);
  }
  return blocks;
}

TEST(ColumnSplit, BlankLinesAreThoseOfSpacesAndControls) {
  EXPECT_TRUE(IsBlankLine(""));
  EXPECT_TRUE(IsBlankLine(" \t\x01 "));
  EXPECT_FALSE(IsBlankLine("   !"));
  // Where char is signed this byte is negative, so a signed comparison with the space would take
  // it for blank.
  EXPECT_FALSE(IsBlankLine("\xC4"));  // a byte above 127 is text
}

TEST(ColumnSplit, BlocksAreRunsOfTextLines) {
  std::vector<std::string> page = {"", " ", "a", "b", "", "", "c", "  ", "d", "e", "f", ""};
  auto blocks = FindBlocks(page);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].lines, (std::vector<int>{2, 3}));
  EXPECT_EQ(blocks[1].lines, (std::vector<int>{6}));
  EXPECT_EQ(blocks[2].lines, (std::vector<int>{8, 9, 10}));
  EXPECT_TRUE(FindBlocks(std::vector<std::string>{"", "  "}).empty());
}

TEST(ColumnSplit, MostEvenSplitWinsAndTheEarliestOnTies) {
  struct Case {
    std::vector<int> sizes;
    int columns;
    std::vector<int> first;
    // Counts include one separator between neighbouring blocks of a column: blocks of 20 and 30
    // lines take 51.
    std::vector<int> counts;
  };
  const Case cases[] = {
      {{30, 30, 30}, 2, {0, 1}, {30, 61}},              // 30 x 61 both ways: the earlier
      {{40, 20, 30}, 2, {0, 1}, {40, 51}},              // 40 x 51 beats 61 x 30
      {{10, 10, 10, 10}, 1, {0}, {43}},                 // one column holds all and the separators
      {{5, 50, 5, 5, 40}, 3, {0, 2, 4}, {56, 11, 40}},  // 24640, the best of six
      {{1, 1, 1, 1, 1, 1, 1, 1}, 4, {0, 2, 4, 6}, {3, 3, 3, 3}},
      {{20, 20}, 4, {0, 1}, {20, 20}},  // fewer blocks than columns: one per block
  };
  for (const Case& c : cases) {
    ColumnSplit split = ChooseSplit(BlocksOf(c.sizes), c.columns);
    EXPECT_EQ(split.first_block, c.first) << c.sizes.size() << " blocks, " << c.columns;
    EXPECT_EQ(split.line_count, c.counts) << c.sizes.size() << " blocks, " << c.columns;
  }
  EXPECT_TRUE(ChooseSplit({}, 2).first_block.empty());
}

TEST(ColumnSplit, ManySmallBlocksStaySearchable) {
  // 240 one-line blocks in four columns, the most a page of 480 lines holds.
  std::vector<Block> blocks;
  // Even numbers leave a blank line between blocks. Sixty blocks in a column take 60 lines and 59
  // separators, 119 in all.
  for (int i = 0; i < 240; ++i) blocks.push_back(Block{{2 * i}});
  ColumnSplit split = ChooseSplit(blocks, 4);
  EXPECT_EQ(split.first_block, (std::vector<int>{0, 60, 120, 180}));
  EXPECT_EQ(split.line_count, (std::vector<int>{119, 119, 119, 119}));
}

// The split by its definition: every choice of start blocks in increasing
// order, keeping a choice only when its product is strictly greater.
ColumnSplit ExhaustiveSplit(const std::vector<Block>& blocks, int columns) {
  const int k = static_cast<int>(blocks.size());
  const int n = std::min(columns, k);
  if (n < 1) return {};
  auto size = [&](int from, int to) {
    std::int64_t lines = 0;
    for (int b = from; b < to; ++b) lines += static_cast<std::int64_t>(blocks[b].lines.size());
    return lines + (to - from - 1);
  };
  std::vector<int> starts(n + 1, 0), best;
  // starts[0] stays 0 and this end mark closes the last column, so size(starts[i], starts[i + 1])
  // works for every column.
  starts[n] = k;
  // 64 bits are needed: forty blocks of 128 lines in four even columns give 1289 to the fourth
  // power, about 2.8e12.
  std::int64_t best_product = 0;
  std::function<void(int, int)> choose = [&](int c, int lowest) {
    if (c == n) {
      std::int64_t product = 1;
      for (int i = 0; i < n; ++i) product *= size(starts[i], starts[i + 1]);
      if (product > best_product) {
        best_product = product;
        best.assign(starts.begin(), starts.end() - 1);
      }
      return;
    }
    // The upper bound leaves a block for each later column: with k = 5 and n = 3, column 1 starts
    // at block 3 at the latest. Starts are tried in ascending order, which makes the first of
    // equal products the earliest split.
    for (int s = lowest; s <= k - (n - c); ++s) {
      starts[c] = s;
      choose(c + 1, s + 1);
    }
  };
  choose(1, 1);
  ColumnSplit split;
  for (int c = 0; c < n; ++c) {
    split.first_block.push_back(best[c]);
    split.line_count.push_back(static_cast<int>(size(best[c], c + 1 < n ? best[c + 1] : k)));
  }
  return split;
}

TEST(ColumnSplit, EqualsTheExhaustiveSearchOnRandomPages) {
  std::mt19937 rng(12);
  for (int page = 0; page < 3000; ++page) {
    // Few sizes make many ties; wide ranges make uneven pages.
    const int blocks = std::uniform_int_distribution<int>(1, page % 3 == 0 ? 40 : 14)(rng);
    // The remainders by 3 and by 4 combine freely, so every twelve pages pair both block limits
    // with all four sizes.
    const int largest = std::array<int, 4>{1, 3, 20, 128}[page % 4];
    std::vector<int> sizes;
    for (int b = 0; b < blocks; ++b) sizes.push_back(std::uniform_int_distribution<int>(1, largest)(rng));
    const std::vector<Block> page_blocks = BlocksOf(sizes);
    for (int columns = 1; columns <= 4; ++columns) {
      const ColumnSplit fast = ChooseSplit(page_blocks, columns);
      const ColumnSplit reference = ExhaustiveSplit(page_blocks, columns);
      ASSERT_EQ(fast.first_block, reference.first_block) << "page " << page << ", " << columns << " columns";
      ASSERT_EQ(fast.line_count, reference.line_count) << "page " << page << ", " << columns << " columns";
    }
  }
}

}  // namespace
}  // namespace pm
