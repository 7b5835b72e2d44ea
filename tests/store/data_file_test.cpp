#include <gtest/gtest.h>

#include <string>

#include "store/data_file.h"
#include "store/file_error.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

std::string Encode(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(TransformByte(static_cast<unsigned char>(c)));
  return out;
}

// A header block for `n` data blocks and day `day`; the rest of the header
// is filled with noise the decoding must not read.
std::string Header(unsigned n, unsigned day) {
  std::string h(kDataBlockSize, '\x5A');
  h[0] = static_cast<char>(n & 0xFF);
  h[1] = static_cast<char>(n >> 8);
  h[2] = static_cast<char>(day & 0xFF);
  h[3] = static_cast<char>(day >> 8);
  return h;
}

// Plain text of exactly one block: lines, then spaces up to the block end.
std::string Block(const std::string& text) {
  std::string b = text;
  b.resize(kDataBlockSize, ' ');
  return b;
}

TEST(TransformByte, ExamplesAndItsOwnInverse) {
  const std::pair<unsigned char, unsigned char> examples[] = {{0xEB, 'A'},  {0xFD, ' '},  {0x2F, '\r'}, {0x5F, '\n'},
                                                              {0x3F, 0x0C}, {0xDF, 0x02}, {0xFF, 0x00}, {0xEF, 0x01}};
  for (auto [stored, text] : examples) EXPECT_EQ(TransformByte(stored), text) << int(stored);
  for (int s = 0; s < 256; ++s) EXPECT_EQ(TransformByte(TransformByte(static_cast<unsigned char>(s))), s);
}

TEST(DecodeDataFile, DecodesBlocksAndStampsIdentifierFieldsAcrossBlockEnds) {
  TempDir dir;
  const std::string marker = "\x01???";  // an identifier field: the mark and three bytes
  // Block 1 ends in the field's mark; its other three bytes open block 2.
  std::string text1 = Block("\x0C@A1xTam01 report " + marker + "\r\n");
  text1[kDataBlockSize - 1] = '\x01';
  // Block 2: the rest of that field, two marks two places apart, a 0x1A.
  std::string text2 = Block(
      "abc\r\n\x01?\x01???\r\n\x1A"
      "end\r\n");
  std::string stored = Header(2, 15338) + Encode(text1) + Encode(text2) + Encode(Block("beyond N"));
  WriteAll(dir / "Pacemark.DAT", stored);

  std::string shown;
  DecodeResult r = DecodeDataFile(dir / "Pacemark.DAT", dir / "Pacemark.TXT", "WXYZ",
                                  [&](const std::string& label) { shown = label; });

  std::string want1 = Block("\x0C@A1xTam01 report WXYZ\r\n");
  want1[kDataBlockSize - 1] = 'W';
  std::string want2 = Block(
      "XYZ\r\nWXWXYZ\r\n\x1A"
      "end\r\n");
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), want1 + want2);
  EXPECT_EQ(shown, "Thu 26-Nov-2015");
  EXPECT_EQ(r.race_date, "Thu 26-Nov-2015");
  EXPECT_EQ(r.day_number, 15338);
  EXPECT_EQ(r.blocks_expected, 2u);
  EXPECT_EQ(r.blocks_found, 2u);
  EXPECT_EQ(ShortDataFileMessage(r), "");
}

TEST(DecodeDataFile, NoDataBlocksGiveAnEmptyTextReplacingTheOld) {
  TempDir dir;
  WriteAll(dir / "Pacemark.DAT", Header(0, 0));
  WriteAll(dir / "Pacemark.TXT", "yesterday's reports\r\n");
  DecodeResult r = DecodeDataFile(dir / "Pacemark.DAT", dir / "Pacemark.TXT", "0000");
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), "");
  EXPECT_EQ(r.race_date, "Wed 28-Nov-1973");
}

TEST(DecodeDataFile, AShortFileIsDecodedAsFarAsItGoesAndSaysSo) {
  TempDir dir;
  const std::string whole = Block("\x0C@B1xTam01\r\nfirst block\r\n");
  const std::string part = "second block, cut \x01??";
  WriteAll(dir / "Pacemark.DAT", Header(3, 1) + Encode(whole) + Encode(part));
  DecodeResult r = DecodeDataFile(dir / "Pacemark.DAT", dir / "Pacemark.TXT", "1234");
  // What the file holds is there, nothing stands in for what it lacks.
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), whole + "second block, cut 123");
  EXPECT_EQ(r.blocks_expected, 3u);
  EXPECT_EQ(r.blocks_found, 1u);
  EXPECT_EQ(ShortDataFileMessage(r), "Data file is shorter than its header says: 3 blocks expected, 1 found");

  WriteAll(dir / "Pacemark.DAT", Header(2, 1));
  r = DecodeDataFile(dir / "Pacemark.DAT", dir / "Pacemark.TXT", "1234");
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), "");
  EXPECT_EQ(ShortDataFileMessage(r), "Data file is shorter than its header says: 2 blocks expected, 0 found");
}

TEST(DecodeDataFile, Failures) {
  TempDir dir;
  // Shorter than its header: nothing is written.
  WriteAll(dir / "Pacemark.DAT", Header(1, 0).substr(0, 100));
  WriteAll(dir / "Pacemark.TXT", "kept");
  try {
    DecodeDataFile(dir / "Pacemark.DAT", dir / "Pacemark.TXT", "0000");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Read beyond end of file: \"" + (dir / "Pacemark.DAT").string() + "\"");
  }
  EXPECT_EQ(ReadAll(dir / "Pacemark.TXT"), "kept");

  EXPECT_THROW(DecodeDataFile(dir / "missing.DAT", dir / "Pacemark.TXT", "0000"), FileError);

  // The date is known before the text cannot be created.
  WriteAll(dir / "Pacemark.DAT", Header(1, 1) + Encode(Block("x")));
  std::string shown;
  try {
    DecodeDataFile(dir / "Pacemark.DAT", dir / "no-such-folder" / "Pacemark.TXT", "0000",
                   [&](const std::string& label) { shown = label; });
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
  }
  EXPECT_EQ(shown, "Thu 29-Nov-1973");
}

}  // namespace
}  // namespace pm
