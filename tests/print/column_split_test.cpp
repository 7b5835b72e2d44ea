#include "print/column_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pm {
namespace {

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
  EXPECT_FALSE(IsBlankLine("\xC4"));  // a byte above 127 is text
}

TEST(ColumnSplit, BlocksAreRunsOfTextLines) {
  std::vector<std::string> page = {"", " ", "a", "b", "", "", "c", "  ", "d", "e", "f", ""};
  auto blocks = FindBlocks(page);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].lines, (std::vector<int>{2, 3}));
  EXPECT_EQ(blocks[1].lines, (std::vector<int>{6}));
  EXPECT_EQ(blocks[2].lines, (std::vector<int>{8, 9, 10}));
  EXPECT_TRUE(FindBlocks({"", "  "}).empty());
}

TEST(ColumnSplit, MostEvenSplitWinsAndTheEarliestOnTies) {
  struct Case {
    std::vector<int> sizes;
    int columns;
    std::vector<int> first;
    std::vector<int> counts;
  };
  const Case cases[] = {
      {{30, 30, 30}, 2, {0, 1}, {30, 61}},             // 30 x 61 both ways: the earlier
      {{40, 20, 30}, 2, {0, 1}, {40, 51}},             // 40 x 51 beats 61 x 30
      {{10, 10, 10, 10}, 1, {0}, {43}},                // one column holds all and the separators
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
  // 240 one-line blocks in four columns: the search is exhaustive yet cheap.
  std::vector<Block> blocks;
  for (int i = 0; i < 240; ++i) blocks.push_back(Block{{2 * i}});
  ColumnSplit split = ChooseSplit(blocks, 4);
  EXPECT_EQ(split.first_block, (std::vector<int>{0, 60, 120, 180}));
  EXPECT_EQ(split.line_count, (std::vector<int>{119, 119, 119, 119}));
}

}  // namespace
}  // namespace pm
