/*
 * Checks the fixed table of track groups and the two lookups built around it: taking a track code
 * out of a report name, and deciding whether the selected group letters want that code. The
 * table's layout matters because codes are searched for as plain substrings of its rows.
 */
#include <gtest/gtest.h>

#include "store/track_groups.h"

namespace pm {
namespace {

TEST(TrackGroupRows, TwentyFiveRowsOfTwentyFourCharacters) {
  const auto& rows = TrackGroupRows();
  ASSERT_EQ(rows.size(), 25u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    EXPECT_EQ(row.size(), 24u) << row;
    EXPECT_EQ(GroupLetter(row), static_cast<char>('A' + i)) << row;
    EXPECT_EQ(row.substr(0, 3), std::string("(") + GroupLetter(row) + ")") << row;
    // Then blank + three-character code, one to five times, then blanks.
    std::size_t codes = 0;
    // Codes start at 3, 7, 11, 15 and 19; at 23 no further one fits in 24 characters, so a full
    // row ends in one blank.
    for (std::size_t p = 3; p + 4 <= row.size() && row[p + 1] != ' '; p += 4, ++codes) {
      EXPECT_EQ(row[p], ' ') << row;
      EXPECT_EQ(row.substr(p + 1, 3).find(' '), std::string::npos) << row;
    }
    EXPECT_GE(codes, 1u) << row;
    EXPECT_LE(codes, 5u) << row;
    EXPECT_EQ(row.find_first_not_of(' ', 3 + 4 * codes), std::string::npos) << row;
  }
  EXPECT_EQ(rows[1], "(B) GGx Fer SRx Sac Fno ");
  EXPECT_EQ(rows[10], "(K) CDx Kee TPx ElP KDx ");
  EXPECT_EQ(rows[24], "(Y) Bel Aqu Sar         ");
}

// A short name gives what it has from the fourth character on, possibly nothing.
TEST(TrackCode, CharactersFourToSix) {
  EXPECT_EQ(TrackCode("A1xTam05"), "Tam");
  EXPECT_EQ(TrackCode("E2xElP"), "ElP");
  EXPECT_EQ(TrackCode("B1xTa"), "Ta");
  EXPECT_EQ(TrackCode("B1x"), "");
}

TEST(TrackWanted, SubstringOfASelectedGroupsRow) {
  const std::string all = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const struct {
    const char* code;
    const char* groups;
    bool wanted;
  } cases[] = {
      {"Tam", "A", true},
      {"Tam", "B", false},
      {"tam", all.c_str(), false},   // case matters
      {"Tamx", all.c_str(), false},  // four characters
      {"ZZZ", all.c_str(), false},
      {"", all.c_str(), false},
      {"KDx", "K", true},
      {"Sar", "Y", true},
      {"Sar", "X", false},
      {"WOx", "G", true},
      {"WOx", "@", true},
      {"WOx", "ABC", false},
      // "Px" is part of rows F, I, K and R: either group selects it.
      {"Px", "R", true},
      {"Px", "I", true},
      {"Px", "ABC", false},
      {"Tam", "a", false},
  };
  // An empty code is a substring of any row, yet it must not be wanted. Group letters are compared
  // with case too, so "a" does not select row A.
  for (const auto& c : cases) EXPECT_EQ(TrackWanted(c.code, c.groups), c.wanted) << c.code << " in " << c.groups;
}

}  // namespace
}  // namespace pm
