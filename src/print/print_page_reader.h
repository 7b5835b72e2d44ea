// Reading a print file page by page, as both renderers see it.
#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/files.h"

namespace pm {

constexpr std::size_t kMaxLineChars = 80;   // the rest of a longer line is dropped
constexpr std::size_t kMaxPageLines = 480;  // further lines of a page are dropped

// The ASCII look-alike the driver font prints for a CP437 byte 128..255.
char BoxChar(unsigned char byte);

// CR ends a line and LF is ignored; FF (and STX when `stx_breaks`) ends the
// line and the page, dropping what that line held before the break. With
// `map_box_chars` bytes 128..255 go through BoxChar first. Every other byte is
// a character of the line. Streams the file a large buffer at a time.
class PrintPageReader {
 public:
  PrintPageReader(const std::filesystem::path& path, bool stx_breaks, bool map_box_chars);

  bool AtEnd();
  // The next page's stored lines (blank ones included); an empty page when
  // nothing was stored before its break. At the end a line and a page end as
  // the file does, so a final CR LF leaves one more, empty line. The strings
  // of `lines` are reused from page to page.
  void ReadPage(std::vector<std::string>& lines);
  // The same page as views of the reader's own buffer, with no copy of the
  // text (without `map_box_chars` only). They stay valid until the next
  // call of AtEnd or ReadPage.
  void ReadPage(std::vector<std::string_view>& lines);

 private:
  // Reads more of the file after what the buffer holds from `keep` on,
  // which moves to the front; false at the end of the file.
  bool Refill(std::size_t keep);

  void Store(std::vector<std::string>& lines, std::size_t& stored);

  InFile file_;
  bool map_box_chars_;
  // Bytes that end a line or a page or are dropped; every other byte is
  // copied in runs.
  std::array<bool, 256> special_{};
  std::array<char, 256> shown_{};  // what each byte becomes in the line
  std::vector<char> buffer_;
  std::size_t pos_ = 0, size_ = 0;
  bool eof_ = false;
  std::string line_;
  std::vector<std::string> spare_;  // strings of longer pages, kept for their storage
  std::deque<std::string> joined_;  // lines a lone LF cut in two, for the views
};

// The same reading (without the box-character mapping) of print-file bytes
// held whole in memory, whose end is the file's end: a mapped file, or a
// piece of one that ends where a page does. The lines view the bytes.
class MemoryPageReader {
 public:
  explicit MemoryPageReader(std::string_view bytes, bool stx_breaks = false);

  bool AtEnd() const { return at_ == end_; }
  // As PrintPageReader::ReadPage; the views stay valid until the next call
  // (those of the bytes as long as the bytes).
  void ReadPage(std::vector<std::string_view>& lines);

 private:
  const unsigned char* at_;
  const unsigned char* end_;
  std::array<bool, 256> special_;
  std::deque<std::string> joined_;
};

}  // namespace pm
