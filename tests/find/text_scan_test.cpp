#include "find/text_scan.h"

#include "find/place_scan.h"
#include "find/text_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pm {
namespace {

// The vector search must find what a test of each byte finds, wherever the
// bytes fall against its blocks and the text's ends, for each kind of pair.
TEST(TextPlaces, AgreeWithATestOfEachByte) {
  auto pair_of = [](unsigned char a, unsigned char a2, unsigned char b, unsigned char b2, std::size_t offset) {
    NeedlePair p;
    p.offset = offset;
    p.first[0] = a;
    p.first[1] = a2;
    p.second[0] = b;
    p.second[1] = b2;
    return p;
  };
  NeedlePair single = pair_of('x', 'X', 0, 0, 0);
  single.single = true;
  const std::vector<std::pair<const char*, std::optional<NeedlePair>>> pairs = {
      {"letters", pair_of('c', 'C', 'h', 'H', 3)},
      {"box bytes", pair_of(0xC4, 0xC4, 0xB3, 0xB3, 0)},
      {"accented pair", pair_of(0x87, 0x80, 'a', 'A', 1)},
      {"one byte", single},
      {"markers only", std::nullopt},
  };
  const std::string alphabet = std::string("chCHxXaA \r\n\x0C\x02\x1A\xC4\xB3\x87\x80\xDA\xC0") + "bcdefg";
  std::mt19937 random(19);
  for (const auto& [what, pair] : pairs) {
    for (int round = 0; round < 200; ++round) {
      std::string text(std::uniform_int_distribution<std::size_t>(0, 700)(random), ' ');
      for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
      const std::size_t to = round % 3 == 0 ? text.size() + 5 : from + random() % (text.size() + 1);
      std::vector<std::size_t> expected;
      const auto is = [&](std::size_t i, const unsigned char(&cases)[2]) {
        return i < text.size() &&
               (static_cast<unsigned char>(text[i]) == cases[0] || static_cast<unsigned char>(text[i]) == cases[1]);
      };
      for (std::size_t i = from; i < std::min(to, text.size()); ++i) {
        const char c = text[i];
        const bool mark = c == '\x0C' || c == '\x02' || c == '\x1A';
        const bool paired = pair && is(i, pair->first) &&
                            (pair->single || is(i + 1, pair->second) || (i + 1 < text.size() && text[i + 1] == '\r'));
        if (mark || paired) expected.push_back(i);
      }
      std::vector<std::size_t> found = {12345};  // appended to
      FindTextPlaces(text, from, to, pair ? &*pair : nullptr, found);
      found.erase(found.begin());
      ASSERT_EQ(found, expected) << what << ", " << text.size() << " bytes from " << from << " to " << to;
      EXPECT_EQ(CountLineEnds(text), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
      const std::size_t either = text.find_first_of("\xC4\xB3");
      EXPECT_EQ(FindEitherByte(text, 0xC4, 0xB3), either);
      const std::string_view stop_bytes("\n\r\x1A\xDA\xC0", 5);
      EXPECT_EQ(FindLineStop(text), text.find_first_of(stop_bytes));
      // Asked forwards from stop to stop, then back and forth at random:
      // the block it keeps must never answer for another place.
      LineStops stops(text);
      for (std::size_t at = 0; at <= text.size();) {
        const std::size_t stop = stops.From(at);
        ASSERT_EQ(stop, text.find_first_of(stop_bytes, at)) << what << ", from " << at;
        at = stop == std::string::npos ? text.size() + 1 : stop + 1;
      }
      for (int ask = 0; ask < 20; ++ask) {
        const std::size_t at = random() % (text.size() + 2);
        ASSERT_EQ(stops.From(at), text.find_first_of(stop_bytes, at)) << what << ", from " << at;
      }
    }
  }
  // Stops far apart: blocks without one are passed over, a stop in the
  // last bytes short of a block is found.
  for (const std::size_t at : {0, 63, 64, 65, 200, 298, 299}) {
    std::string text(300, 'x');
    text[at] = '\xC0';
    LineStops stops(text);
    EXPECT_EQ(stops.From(0), at);
    EXPECT_EQ(stops.From(at + 1), std::string::npos);
    EXPECT_EQ(stops.From(at), at);
  }
}

// A line from its raw bytes, as LineReader reads it.
TEST(TextPlaces, LinesAsTheReaderReadsThem) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"crlf\r", "crlf"},
      {"a\rb\r", "ab"},
      {"\r\r", ""},
      {"cut\x1Arest\r", "cut"},
      {"\x1A ends", std::nullopt},
      {"\r\x1A", ""},
      {"x\ry\x1Az\r", "xy"},
      {"end\x1A\r", "end"},
  };
  for (const auto& [raw, line] : cases) {
    std::string copy;
    std::string_view got;
    ASSERT_EQ(LineAsRead(raw, copy, got), line.has_value()) << raw;
    if (line) {
      EXPECT_EQ(got, *line) << raw;
    }
  }
}

// The places handed out piece by piece, with any number of threads
// searching ahead, are the places of the whole text, in order; the ring of
// pieces ahead wraps many times over.
TEST(TextPlaces, ThreadsSearchingAheadChangeNoPlace) {
  std::string text(9u << 20, 'a');
  std::mt19937 random(7);
  for (char& c : text) c = "ab\r\n\x0C  chCH"[random() % 12];
  NeedlePair pair;
  pair.offset = 0;
  pair.first[0] = 'c';
  pair.first[1] = 'C';
  pair.second[0] = 'h';
  pair.second[1] = 'H';
  std::vector<std::size_t> expected;
  FindTextPlaces(text, 0, text.size(), &pair, expected);
  for (unsigned helpers : {0u, 1u, 3u}) {
    PlaceScan scan(text, &pair, helpers);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < scan.pieces(); ++i) {
      const std::vector<std::size_t>& piece = scan.Piece(i);
      found.insert(found.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(found, expected) << helpers << " helpers";
  }
  // A thread of the caller's helping far ahead between spells of other
  // work (here: none, or a stall now and then); the reader that catches up
  // with it searches for itself and never waits.
  for (const int stall_every : {0, 3}) {
    PlaceScan scan(text, &pair, 0);
    scan.FarHelpWanted();
    std::atomic<bool> done{false};
    std::thread far([&] {
      for (int n = 1; !done.load(); ++n) {
        if (!scan.HelpFar() || (stall_every != 0 && n % stall_every == 0))
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < scan.pieces(); ++i) {
      const std::vector<std::size_t>& piece = scan.Piece(i);
      found.insert(found.end(), piece.begin(), piece.end());
      if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));  // the reader busy now and then
    }
    done.store(true);
    far.join();
    EXPECT_EQ(found, expected) << "far help, a stall every " << stall_every;
  }
  // Left in the middle, the threads stop and are joined.
  PlaceScan left(text, &pair, 3);
  EXPECT_FALSE(left.Piece(0).empty());
}

// The finder's blocks must find what a test of each column finds, ignoring
// case, wherever a match falls against the blocks and the line's end.
TEST(TextPlaces, FinderAgreesWithATestOfEachColumn) {
  const std::string alphabet =
      "goldenGOLDEN \xB3\x87\x80"
      "ch";
  std::mt19937 random(3);
  const auto fold = [](char c) { return static_cast<char>(FoldCp437(static_cast<unsigned char>(c))); };
  for (const std::string needle : {"golden", "GoL", "\x87h", "e", "\xB3 ", "den gol"}) {
    const TextFinder finder(needle);
    for (int round = 0; round < 300; ++round) {
      std::string line(random() % 90, ' ');
      for (char& c : line) c = alphabet[random() % alphabet.size()];
      // Half the lines hold the needle somewhere, in either case, so that
      // every column of a line gets matches to find.
      if (round % 2 == 0 && line.size() >= needle.size()) {
        const std::size_t at = random() % (line.size() - needle.size() + 1);
        for (std::size_t i = 0; i < needle.size(); ++i)
          line[at + i] =
              random() % 2 ? needle[i] : static_cast<char>(std::toupper(static_cast<unsigned char>(needle[i])));
      }
      const std::size_t from = random() % (line.size() + 2);
      std::size_t expected = std::string_view::npos;
      for (std::size_t at = from; at + needle.size() <= line.size() && expected == std::string_view::npos; ++at) {
        std::size_t i = 0;
        while (i < needle.size() && fold(line[at + i]) == fold(needle[i])) ++i;
        if (i == needle.size()) expected = at;
      }
      ASSERT_EQ(finder.Find(line, from), expected) << needle << " in " << line << " from " << from;
    }
  }
}

}  // namespace
}  // namespace pm
