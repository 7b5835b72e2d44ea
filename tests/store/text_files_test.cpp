#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/cp437.h"
#include "store/files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::TempDir;
using test::WriteAll;

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  LineReader reader(p);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReader, FollowsTheTextConventions) {
  using namespace std::string_literals;
  const LineCase cases[] = {
      {"CR LF and LF both end a line", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"a lone CR is dropped", "a\rb\r\n\r", {"ab", ""}},
      {"empty lines are lines", "\r\n\r\n", {"", ""}},
      {"empty file", "", {}},
      {"0x1A ends its line, the rest up to LF is skipped", "ab\x1A" "cd\r\nef\r\n", {"ab", "ef"}},
      {"a second 0x1A inside the skipped rest", "a\x1A\x1A" "b\nc", {"a", "c"}},
      {"0x1A at a line start ends the file", "a\r\n\x1A" "b\r\nc\r\n", {"a"}},
      {"0x1A as the first byte", "\x1A" "abc\r\n", {}},
      {"byte 0 is an ordinary character", "a\0b\r\n"s, {"a\0b"s}},
      {"high bytes unchanged", "\xDA\xC4\xB3\xFF\r\n", {"\xDA\xC4\xB3\xFF"}},
  };
  TempDir dir;
  for (const LineCase& c : cases) {
    WriteAll(dir / "t.txt", c.bytes);
    EXPECT_EQ(ReadLines(dir / "t.txt"), c.lines) << c.what;
  }
}

TEST(LineReader, LinesLongerThanItsChunksComeWhole) {
  TempDir dir;
  // The reader streams in 64 KiB chunks: the first line's CR is the last byte
  // of a chunk and its LF the first of the next; the second line spans four.
  std::string a(65535, 'a'), b(200000, 'b');
  WriteAll(dir / "t.txt", a + "\r\n" + b + "\r\nc");
  EXPECT_EQ(ReadLines(dir / "t.txt"), (std::vector<std::string>{a, b, "c"}));
}

TEST(OutFile, WritesLinesWithCrLfAndBytesUnchanged) {
  TempDir dir;
  {
    OutFile out(dir / "o.txt");
    out.WriteLine("\x0C@A1xTam \xB3");
    out.WriteLine("");
    out.Close();
  }
  EXPECT_EQ(test::ReadAll(dir / "o.txt"), "\x0C@A1xTam \xB3\r\n\r\n");
  {
    OutFile more(dir / "o.txt", OutFile::Mode::kAppend);
    more.WriteLine("z");
    more.Close();
  }
  EXPECT_EQ(test::ReadAll(dir / "o.txt"), "\x0C@A1xTam \xB3\r\n\r\nz\r\n");
}

// The system's own CP437 table, as UTF-16 code units for the 256 bytes.
std::vector<char16_t> IconvTable(const std::filesystem::path& dir) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  WriteAll(dir / "all.bin", all);
  const test::CommandResult r =
      test::RunCommand("iconv -f CP437 -t UTF-16LE " + test::ShellQuote((dir / "all.bin").string()));
  std::vector<char16_t> table;
  if (r.status != 0) return table;
  for (std::size_t i = 0; i + 1 < r.output.size(); i += 2)
    table.push_back(static_cast<char16_t>(static_cast<unsigned char>(r.output[i]) |
                                          (static_cast<unsigned char>(r.output[i + 1]) << 8)));
  return table;
}

TEST(Cp437, AgreesWithTheSystemTableExceptForTheScreenGlyphs) {
  TempDir dir;
  const std::vector<char16_t> sys = IconvTable(dir.path());
  if (sys.size() != 256) GTEST_SKIP() << "iconv with CP437 is not available";
  for (int b = 0; b < 256; ++b) {
    const char16_t ours = Cp437ToUnicode(static_cast<unsigned char>(b));
    if (b < 0x20 || b == 0x7F) {
      // The control codes show as the glyphs of the OEM screen font.
      EXPECT_NE(ours, sys[b]) << "byte " << b;
      EXPECT_GE(ours, 0x80) << "byte " << b;
    } else {
      EXPECT_EQ(ours, sys[b]) << "byte " << b;
    }
  }
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int b = 0; b < 256; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b))), b);
  EXPECT_EQ(Utf16ToCp437(Cp437ToUtf16(all)), all);
  EXPECT_EQ(Cp437ToUtf8("\xDA\xC4\xB3"), "\u250C\u2500\u2502");
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  // Malformed UTF-8 and characters CP437 lacks become the replacement.
  EXPECT_EQ(Utf8ToCp437("a\xC3(b\xE2\x82\xAC\xE2"), "a?(b??");
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // no euro sign in CP437
}

}  // namespace
}  // namespace pm
