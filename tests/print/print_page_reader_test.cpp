// The page reader's forms give the same pages: the copies the driver
// renderer reads, the views of its buffer, and the views of a file held
// whole in memory that the PCL writer reads, across
// line ends of every kind, long lines and pages, and pages that cross the
// reader's buffer.
#include "print/print_page_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/files.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using Pages = std::vector<std::vector<std::string>>;

Pages ByCopies(const std::filesystem::path& file) {
  PrintPageReader reader(file, false, false);
  Pages pages;
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    reader.ReadPage(lines);
    pages.push_back(lines);
  }
  return pages;
}

// Every page a reader gives, as views of its lines.
template <class Reader>
Pages AllPages(Reader& reader) {
  Pages pages;
  std::vector<std::string_view> lines;
  while (!reader.AtEnd()) {
    reader.ReadPage(lines);
    pages.emplace_back(lines.begin(), lines.end());
  }
  return pages;
}

Pages ByViews(const std::filesystem::path& file) {
  PrintPageReader reader(file, false, false);
  return AllPages(reader);
}

// The whole file in memory, as the PCL writer reads it.
Pages InMemory(const std::filesystem::path& file) {
  MappedFile bytes(file);
  MemoryPageReader reader(bytes.bytes());
  return AllPages(reader);
}

class PrintPageReaderTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& bytes) {
    std::string name = "p";
    name += std::to_string(n_++);
    const auto file = dir_ / name;
    OutFile out(file);
    out.Write(bytes);
    out.Close();
    return file;
  }
  test::TempDir dir_;
  int n_ = 0;
};

TEST_F(PrintPageReaderTest, ViewsReadTheSamePagesAsCopies) {
  const std::string long_line(100, 'x');
  const std::vector<std::pair<std::string, Pages>> cases = {
      {"", {}},
      {"A\r\n\r\nB\r\n", {{"A", "", "B", ""}}},
      {"\fA\r\nB", {{}, {"A", "B"}}},
      {"ab\ncd\r\nef\r\n", {{"abcd", "ef", ""}}},          // a lone LF is dropped from the line
      {"gone\fnext\r\n", {{}, {"next", ""}}},              // the text before a break is dropped
      {long_line + "\r\n", {{std::string(80, 'x'), ""}}},  // the first 80 characters
      {"a\rb\r", {{"a", "b"}}},
      {"\x02\xC9\r\n", {{"\x02\xC9", ""}}},  // STX and high bytes are text here
      {std::string(1, '\n') + std::string(50, 'y') + '\n' + std::string(50, 'z') + '\r',
       {{std::string(50, 'y') + std::string(30, 'z')}}},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    const auto file = Write(bytes);
    EXPECT_EQ(ByViews(file), want);
    EXPECT_EQ(ByCopies(file), want);
    EXPECT_EQ(InMemory(file), want);
  }
}

TEST_F(PrintPageReaderTest, ViewsMatchCopiesOnPagesThatCrossTheBuffer) {
  // Random text of line ends, breaks and long runs, a few megabytes: many
  // pages end beyond one buffer and some pages are longer than one.
  std::mt19937 random(7);
  const char alphabet[] = "abc  \r\n\r\n\r\n\f\x02\xC9";
  for (int round = 0; round < 3; ++round) {
    std::string bytes;
    const int size = round == 2 ? 3 << 20 : 1 << 20;
    while (static_cast<int>(bytes.size()) < size) {
      const auto c = alphabet[random() % (sizeof alphabet - 1)];
      bytes += c;
      if (random() % 2000 == 0) bytes.append(random() % 300000, 'q');  // a page longer than a buffer
      if (round == 1 && c == '\f') bytes.pop_back();                   // no breaks at all: pages of 480 lines
    }
    const auto file = Write(bytes);
    const Pages views = ByViews(file);
    EXPECT_EQ(views, ByCopies(file)) << "round " << round;
    EXPECT_EQ(InMemory(file), views) << "round " << round;
    EXPECT_GT(views.size(), 0u);
  }
}

}  // namespace
}  // namespace pm
