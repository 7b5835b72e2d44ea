// The split's fast paths against the plain ones on sample days: trimming the
// E reports while splitting gives the files the list build's trim gives, the
// two-step split gives the files of the one-step split, and the view it keeps
// is the first listed report's file. The decoder matches the byte rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sample_day.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/report_split.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadAll(entry.path());
  return files;
}

std::vector<std::string> LinesOf(const fs::path& file) {
  std::vector<std::string> lines;
  LineReader in(file);
  std::string line;
  while (in.Next(line)) lines.push_back(line);
  return lines;
}

// A sample day's text, with one report given again further on (its lines
// are appended to its files) and a line of 130 characters in an E box.
std::string DayText(unsigned seed) {
  SampleOptions o;
  o.reports = 60;
  o.seed = seed;
  std::string text = SampleReportText(o);
  const std::size_t e = text.find("\f@E");
  const std::size_t end = text.find('\f', e + 1);
  std::string again = text.substr(e, end - e);
  again.insert(again.find("\r\n") + 2, std::string(130, 'w') + "\r\n");
  return text + again;
}

TEST(SplitPaths, TrimWhileSplittingEqualsTheBuildsTrim) {
  for (unsigned seed : {1u, 2u}) {
    for (int limit : {0, 7, 20}) {
      TempDir plain, fast;
      const std::string text = DayText(seed);
      WriteAll(plain / "day.txt", text);
      WriteAll(fast / "day.txt", text);
      Settings s;
      s.types = "AXEB";
      s.groups = seed == 2 ? "AB" : s.groups;  // some E reports not listed: those stay whole
      s.limit = static_cast<std::uint16_t>(limit);

      std::vector<std::string> plain_registry, fast_registry;
      SplitReportFile(plain / "day.txt", plain.path(), plain_registry);
      const Catalogue plain_list = BuildReportList(plain.path(), plain_registry, s, true);
      const SplitTrim trim = TrimForBuild(s);
      SplitReportFile(fast / "day.txt", fast.path(), fast_registry, &trim);
      const Catalogue fast_list = BuildReportList(fast.path(), fast_registry, s, false);

      EXPECT_EQ(fast_registry, plain_registry);
      EXPECT_EQ(FilesOf(fast.path()), FilesOf(plain.path())) << "seed " << seed << ", limit " << limit;
      ASSERT_EQ(fast_list.items.size(), plain_list.items.size());
      for (std::size_t i = 0; i < plain_list.items.size(); ++i)
        EXPECT_EQ(fast_list.items[i].name, plain_list.items[i].name);
    }
  }
}

TEST(SplitPaths, TwoStepsEqualOneAndTheViewIsTheFirstListedReport) {
  for (const char* types : {"AXEB", "AXE", "XA", "X"}) {
    TempDir one, two;
    const std::string text = DayText(4);
    WriteAll(one / "day.txt", text);
    WriteAll(two / "day.txt", text);
    Settings s;
    s.types = types;
    const SplitTrim trim = TrimForBuild(s);

    std::vector<std::string> one_registry;
    SplitReportFile(one / "day.txt", one.path(), one_registry, &trim);

    std::vector<std::string> two_registry;
    ReportSplit split(two / "day.txt", two.path(), &trim);
    SplitView view = FirstItemView(s);
    split.Scan(two_registry, &view);
    EXPECT_EQ(two_registry, one_registry);
    EXPECT_EQ(FilesOf(two.path()).size(), 1u);  // nothing written yet
    split.Write(two_registry);
    EXPECT_EQ(two_registry, one_registry);
    EXPECT_EQ(FilesOf(two.path()), FilesOf(one.path())) << types;

    const Catalogue list = BuildReportList(one.path(), one_registry, s, false);
    if (list.items.empty()) {
      EXPECT_EQ(view.name, "") << types;
      continue;
    }
    EXPECT_EQ(view.name, list.items.front().name) << types;
    EXPECT_EQ(view.file, ReportPath(two.path(), view.name));
    EXPECT_EQ(view.lines.Take(), LinesOf(view.file)) << types;
  }
}

TEST(SplitPaths, AScanFindsTheMarkersThatLineByLineReadingFinds) {
  // Markers where a scan that passes over lines could miss them: after the
  // at sign on their line, across the reader's chunks, behind a lone CR, and
  // none after a 0x1A that ends the text.
  const std::string pad(65530, 'p');
  const std::vector<std::string> texts = {
      "\f@A1xAqu01\r\na\r\n" + pad + "\r\n\f@A2xAqu01\r\nb\r\n",  // the marker crosses a chunk
      "\f@A1xAqu01\r\n" + pad + "@x\r\n@A3xAqu01 \x02\r\nc\r\n",  // '@' before the STX
      "\f@A1xAqu01\r\n\r\f@A4xAqu01\r\nd\r\n\x1A\f@A5xAqu01\r\ne\r\n",
      "x\r\n" + std::string(140000, 'q') + "\f@A6xAqu01\r\nf\r\n",  // a line longer than a chunk
  };
  for (const std::string& text : texts) {
    TempDir one, two;
    WriteAll(one / "day.txt", text);
    WriteAll(two / "day.txt", text);
    std::vector<std::string> one_registry, two_registry;
    SplitReportFile(one / "day.txt", one.path(), one_registry, nullptr);
    ReportSplit split(two / "day.txt", two.path(), nullptr);
    Settings s;
    s.types = "A";
    SplitView view = FirstItemView(s);
    split.Scan(two_registry, &view);
    EXPECT_EQ(two_registry, one_registry);
    ASSERT_FALSE(view.name.empty());
    // The file's lines as a view keeps them (the line longer than a chunk is
    // longer than a view keeps, too).
    ViewLines expected;
    for (const std::string& l : LinesOf(ReportPath(one.path(), view.name))) expected.Add(l);
    EXPECT_EQ(view.lines.Take(), expected.Take()) << view.name;
  }
}

TEST(SplitPaths, ATwoStepWriteThatFailsRemovesOnlyWhatItWrote) {
  TempDir dir;
  WriteAll(dir / "day.txt", "\f@B1xTam01\r\nb\r\n\f@B2xTam01\r\nc\r\n\f@B3xTam01\r\nd\r\n");
  WriteAll(dir / "B3xTam01", "kept");
  std::vector<std::string> registry;
  ReportSplit split(dir / "day.txt", dir.path(), nullptr);
  split.Scan(registry, nullptr);
  ASSERT_EQ(registry.size(), 3u);
  fs::create_directories(dir / "B2~Tam01");  // the second twin cannot be created
  EXPECT_THROW(split.Write(registry), FileError);
  EXPECT_TRUE(registry.empty());
  EXPECT_FALSE(fs::exists(dir / "B1xTam01"));
  EXPECT_FALSE(fs::exists(dir / "B2xTam01"));
  EXPECT_EQ(ReadAll(dir / "B3xTam01"), "kept");  // never reached
}

TEST(SplitPaths, DecoderEqualsTheByteRule) {
  // Random stored bytes, thick with identifier marks, decoded in pieces of
  // every size against the rule applied a byte at a time.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string stored(std::uniform_int_distribution<int>(0, 5000)(rng), '\0');
    const int marks = std::uniform_int_distribution<int>(0, 3)(rng);
    for (char& c : stored)
      c = static_cast<char>(std::uniform_int_distribution<int>(0, 99)(rng) < marks * 3
                                ? 0xEF
                                : std::uniform_int_distribution<int>(0, 255)(rng));
    std::string want = stored;
    int position = 0;
    for (char& c : want) {
      const unsigned char t = TransformByte(static_cast<unsigned char>(c));
      if (t == 0x01) position = 1;
      if (position > 0) {
        c = "WXYZ"[position - 1];
        position = position == 4 ? 0 : position + 1;
      } else {
        c = static_cast<char>(t);
      }
    }
    std::string got = stored;
    DataDecoder decoder("WXYZ");
    for (std::size_t at = 0; at < got.size();) {
      const std::size_t n = std::min<std::size_t>(got.size() - at, std::uniform_int_distribution<int>(1, 700)(rng));
      decoder.Decode(reinterpret_cast<unsigned char*>(got.data()) + at, n);
      at += n;
    }
    ASSERT_EQ(got, want) << "round " << round;
  }
}

}  // namespace
}  // namespace pm
