#include "print/print_page_reader.h"

namespace pm {

char BoxChar(unsigned char b) {
  if (b < 0x80) return static_cast<char>(b);
  if (b == 0xAE) return '<';
  if (b == 0xAF) return '>';
  if (b == 0xB0) return '_';
  if (b == 0xB1) return '*';
  if (b == 0xB2) return '#';
  if (b == 0xC4 || b == 0xCD) return '-';
  if ((b >= 0xB3 && b <= 0xB6) || b == 0xB9 || b == 0xBA || b == 0xC3 || b == 0xC6 || b == 0xC7 || b == 0xCC)
    return '|';
  if (b == 0xB7 || b == 0xB8 || (b >= 0xBB && b <= 0xC2) || b == 0xC5 || (b >= 0xC8 && b <= 0xCB) ||
      (b >= 0xCE && b <= 0xDA))
    return '+';
  if (b >= 0xDB && b <= 0xDF) return '*';
  return ' ';  // accented letters, Greek and mathematical signs
}

PrintPageReader::PrintPageReader(const std::filesystem::path& path, bool stx_breaks, bool map_box_chars)
    : file_(path), stx_breaks_(stx_breaks), map_box_chars_(map_box_chars) {}

bool PrintPageReader::AtEnd() {
  if (pos_ < size_) return false;
  if (eof_) return true;
  size_ = file_.Read(buffer_.data(), buffer_.size());
  pos_ = 0;
  if (size_ == 0) eof_ = true;
  return eof_;
}

// Called only when not AtEnd(); sets the line-end and page-end flags from the
// byte just read.
char PrintPageReader::ReadChar() {
  auto b = static_cast<unsigned char>(buffer_[pos_++]);
  char c = map_box_chars_ ? BoxChar(b) : static_cast<char>(b);
  page_end_ = c == '\f' || (stx_breaks_ && c == '\x02');
  line_end_ = c == '\r' || page_end_;
  return c;
}

void PrintPageReader::ReadLine(std::string& line) {
  line.clear();
  do {
    if (AtEnd()) return;
    char c = ReadChar();
    if (!line_end_ && c != '\n' && line.size() < kMaxLineChars) line.push_back(c);
  } while (!line_end_);
}

void PrintPageReader::ReadPage(std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  do {
    if (AtEnd()) return;
    ReadLine(line);
    if (!page_end_ && lines.size() < kMaxPageLines) lines.push_back(line);
  } while (!page_end_);
}

}  // namespace pm
