/*
 * Checks how text and binary files are read from and written to disk, which file names count as
 * the program's own temporaries, and how CP437 bytes pass to Unicode and back. The line cases run
 * the same bytes through three helpers, by string, by view and by skipping, so that the ways of
 * reading cannot drift apart. Cases that touch the disk work in a temporary folder of their own
 * and put their input there as raw bytes, without the writers checked here. An OutFile is closed
 * before its file is read back, since it holds bytes in a buffer until then.
 */
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/os_file.h"
#include "support/faulty_file_layer.h"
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

// The same through the view, which takes most lines straight from the chunk.
std::vector<std::string> ViewLines(const std::filesystem::path& p) {
  LineReader reader(p);
  std::vector<std::string> lines;
  // The view may point into the reader's chunk, which a later Next can replace, so the loop copies
  // each line into the list before it asks for another.
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  return lines;
}

// Skip hands out no text, so the number of true results is what can be compared. It must equal the
// number of lines Next would give.
std::size_t SkippedLines(const std::filesystem::path& p) {
  LineReader reader(p);
  std::size_t n = 0;
  while (reader.Skip()) ++n;
  return n;
}

// The bytes are a std::string and not a C string, so that a case can hold byte 0 and still have
// its full length.
struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReader, FollowsTheTextConventions) {
  using namespace std::string_literals;
  // Literals are broken after \x1A where a hex digit could follow: in "\x1Acd" the escape would
  // take in the c and d as well. The s suffix on the byte 0 case keeps the length, which would
  // otherwise stop at the zero.
  const LineCase cases[] = {
      {"CR LF and LF both end a line", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"a lone CR is dropped", "a\rb\r\n\r", {"ab", ""}},
      {"empty lines are lines", "\r\n\r\n", {"", ""}},
      {"empty file", "", {}},
      {"0x1A ends its line, the rest up to LF is skipped",
       "ab\x1A"
       "cd\r\nef\r\n",
       {"ab", "ef"}},
      {"a second 0x1A inside the skipped rest",
       "a\x1A\x1A"
       "b\nc",
       {"a", "c"}},
      {"0x1A at a line start ends the file",
       "a\r\n\x1A"
       "b\r\nc\r\n",
       {"a"}},
      {"0x1A at a line start after a whole line ends the file there",
       "a\r\nb\r\n\x1A"
       "c\r\n",
       {"a", "b"}},
      {"0x1A as the first byte",
       "\x1A"
       "abc\r\n",
       {}},
      {"byte 0 is an ordinary character", "a\0b\r\n"s, {"a\0b"s}},
      {"high bytes unchanged", "\xDA\xC4\xB3\xFF\r\n", {"\xDA\xC4\xB3\xFF"}},
  };
  TempDir dir;
  // Every way of reading keeps the same conventions.
  for (const LineCase& c : cases) {
    WriteAll(dir / "t.txt", c.bytes);
    EXPECT_EQ(ReadLines(dir / "t.txt"), c.lines) << c.what;
    EXPECT_EQ(ViewLines(dir / "t.txt"), c.lines) << c.what << " (view)";
    // Equal counts show that Skip ends a line, and the file, at the same places as Next:
    // "a\r\n\x1Ab\r\nc\r\n" must count 1, not 3.
    EXPECT_EQ(SkippedLines(dir / "t.txt"), c.lines.size()) << c.what << " (skip)";
  }
}

TEST(LineReader, LinesLongerThanItsChunksComeWhole) {
  TempDir dir;
  // The reader streams in 64 KiB chunks: the first line's CR is the last byte
  // of a chunk and its LF the first of the next; the second line spans four.
  std::string a(65535, 'a'), b(200000, 'b');
  WriteAll(dir / "t.txt", a + "\r\n" + b + "\r\nc");
  // The first line must lose its CR although the LF comes only with the next chunk, and the last
  // line has no end at all.
  EXPECT_EQ(ReadLines(dir / "t.txt"), (std::vector<std::string>{a, b, "c"}));
}

TEST(LineReader, TheConventionsHoldAcrossChunksAndSkipPassesOverLines) {
  TempDir dir;
  // A long line with a lone CR and a 0x1A beyond the first chunk, then one
  // that is skipped, then a short one.
  const std::string head(70000, 'h'), tail(70000, 't');
  // By offset, the lone CR is byte 70000, in the second chunk, and the 0x1A is byte 140001, in the
  // third. Both fall inside a line already being pieced together, where the rules must still hold.
  WriteAll(dir / "t.txt", head + "\r" + tail + "\x1A" + "gone" + "\r\n" + std::string(150000, 's') + "\nlast");
  LineReader reader(dir / "t.txt");
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, head + tail);
  // Skip has to pass 150000 characters over several chunks and stop just after their LF, or the
  // Next below would not give "last".
  EXPECT_TRUE(reader.Skip());
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "last");
  // At the end of the file both calls return false, and asking again does not change that.
  EXPECT_FALSE(reader.Skip());
  EXPECT_FALSE(reader.Next(line));
}

// Mapped or, where the system will not map, read: the same bytes, and the
// same messages as every other read. Bytes forgotten (a part, then all) are
// still the file's when read again, mapped or copied.
TEST(MappedFile, HoldsTheFileBytesHoweverTheyAreHad) {
  TempDir dir;
  // Three times 64 KiB and 17 bytes more, so the last piece is a short one.
  std::string big(3 * 65536 + 17, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 but byte 65536
  // is 5 (65536 / 251 = 261, less 256), so a block read from the wrong place shows.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  WriteAll(dir / "big.bin", big);
  WriteAll(dir / "empty.bin", "");
  struct Case {
    const char* name;
    const char* file;
    bool refuse_map;
    std::string want;
    bool mapped;
  };
  for (const Case& c :
       {Case{"a file", "big.bin", false, big, true}, Case{"no map: read instead", "big.bin", true, big, false},
        Case{"an empty file", "empty.bin", false, "", false}}) {
    SCOPED_TRACE(c.name);
    test::FaultyFileLayer layer;
    // Only the first map call fails, which leaves the real opens and reads to supply the bytes.
    if (c.refuse_map) layer.FailAt(test::FileCall::kMap, 1, ENODEV);
    // The layer is in place before the file is opened. Locals go in reverse order, so the
    // MappedFile is gone before the layer it worked through.
    ScopedFileLayer in_place(layer);
    MappedFile m(dir / c.file);
    EXPECT_EQ(m.bytes(), c.want);
    EXPECT_EQ(m.mapped(), c.mapped);
    // The part starts at byte 5, off a page boundary, and is 131072 bytes long. The min keeps
    // substr from throwing on the empty file, where a start of 5 would lie past the end.
    m.Forget(m.bytes().substr(std::min<std::size_t>(m.bytes().size(), 5), 2 * 65536));
    m.Forget(m.bytes());
    EXPECT_EQ(m.bytes(), c.want);
  }
  try {
    MappedFile m(dir / "missing.bin");
    ADD_FAILURE() << "a missing file was mapped";
  } catch (const FileError& e) {
    // rfind with position 0 looks only at the start, so this asks whether the message begins with
    // these words.
    EXPECT_EQ(std::string(e.what()).rfind("File not found", 0), 0u) << e.what();
  }
}

#ifdef __linux__
// A thread kept to one core may use one, however many the machine has.
TEST(UsableCores, FollowTheAffinity) {
  // Stays 0 if the affinity cannot be set, and the check for 1 then fails.
  unsigned alone = 0;
  // On Linux a pid of 0 means the calling thread, so the limit is set in a thread of its own and
  // the later cases keep their cores. The join comes before alone is read.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) alone = os::UsableCores();
  }).join();
  EXPECT_EQ(alone, 1u);
  EXPECT_GE(os::UsableCores(), 1u);
}
#endif

TEST(OutFile, PiecesOfAnySizeArriveInOrder) {
  TempDir dir;
  const std::string big(300000, 'b');
  {
    OutFile out(dir / "o.txt");
    // Still short enough to wait in the buffer when the big line arrives, so it has to be written
    // out ahead of that line.
    out.Write("x");
    out.WriteLine(big);  // longer than the buffer: written straight through
    out.Write(std::string(70000, 'y'));
    out.Close();
  }
  EXPECT_EQ(test::ReadAll(dir / "o.txt"), "x" + big + "\r\n" + std::string(70000, 'y'));
}

TEST(OwnTemporaryFiles, OnlyOurPatternsAreOurs) {
  // The true cases show three shapes: a name, a dot, six lower-case hex digits and "~"; a leading
  // dot, a name and ".reprice~"; and Pacemark with TMP, PRN or PCL in either letter case. The
  // false ones each break one part, such as five digits, a "g", or no name before the dot.
  const std::pair<const char*, bool> cases[] = {
      {"Pacemark.TXT.0a1b2c~", true},
      {"Pacemark.OPT.ffffff~", true},
      {".A1xTam01.reprice~", true},
      {"Pacemark.TMP", true},
      {"pacemark.prn", true},
      {"Pacemark.PCL", true},
      {"Pacemark.TXT", false},
      {"Pacemark.LCK", false},
      {"A1xTam01", false},
      {"notes.txt~", false},
      {"x.0A1B2C~", false},
      {"x.0a1b2~", false},
      {".0a1b2c~", false},
      {"x.0a1b2g~", false},
      {"A1xTam01.reprice~", false},
      {".reprice~", false},
      {"DuzaDump.LST", false},
      {"x.0a1b2c~~", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(IsOwnTemporaryName(name), ours) << name;
}

TEST(OwnTemporaryFiles, RemovedFromTheFolderAndNothingElse) {
  TempDir dir;
  for (const char* name :
       {"Pacemark.TXT.0a1b2c~", ".E1xTam01.reprice~", "Pacemark.PRN", "Pacemark.TXT", "notes.txt~", "Pacemark.LCK"})
    WriteAll(dir / name, "x");
  std::filesystem::create_directory(dir / "Archive");
  WriteAll(dir / "Archive" / "day.0a1b2c~", "x");  // below the folder: not this call's
  RemoveOwnTemporaryFiles(dir.path());
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted first. Capitals come before small
  // letters by byte value, which puts "notes.txt~" last.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Archive", "Pacemark.LCK", "Pacemark.TXT", "notes.txt~"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "Archive" / "day.0a1b2c~"));
  RemoveOwnTemporaryFiles(dir / "missing");  // no folder: nothing to do
}

TEST(ReplaceFile, AReadOnlyTargetIsTheFileErrorAndStaysAsItWas) {
  TempDir dir;
  const auto target = dir / "Pacemark.TXT";
  WriteAll(target, "kept");
  // On POSIX a rename needs write permission on the folder, not on the file it replaces, so a
  // plain rename would succeed here. The refusal has to come from a look at the target itself.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  try {
    // All three calls stand inside the try, so the error may come from any of them.
    ReplaceFile out(target);
    out.Write("new");
    out.Commit();
    FAIL() << "replaced a read-only file";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "File access denied: \"" + target.string() + "\"");
  }
  EXPECT_EQ(test::ReadAll(target), "kept");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Pacemark.TXT"});  // no temporary file either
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
    // Append mode must keep the two lines already there; the check below reads the whole file, not
    // only the new line.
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
  // An empty table tells the caller that iconv or its CP437 is not to be had, and the caller then
  // skips.
  if (r.status != 0) return table;
  // UTF-16LE puts the low byte first: 0xB3 comes back as 02 25 and is joined to 0x2502.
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
    // iconv maps these bytes to the control codes of the same number, 0x1A to U+001A, so here the
    // two tables must differ.
    if (b < 0x20 || b == 0x7F) {
      // The control codes show as the glyphs of the OEM screen font.
      EXPECT_NE(ours, sys[b]) << "byte " << b;
      EXPECT_GE(ours, 0x80) << "byte " << b;
    } else {
      EXPECT_EQ(ours, sys[b]) << "byte " << b;
    }
  }
}

// Coming back to the same byte is possible for all 256 only if no two share a character. In the
// malformed sample, the lone C3 gives one "?" and leaves the "(" alone, the whole euro sign gives
// one, and the cut-off E2 at the end gives one.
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
