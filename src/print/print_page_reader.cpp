#include "print/print_page_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pm {
namespace {
constexpr std::size_t kBufferSize = 1 << 17;
}  // namespace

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
    : file_(path), map_box_chars_(map_box_chars), buffer_(kBufferSize) {
  special_['\r'] = special_['\n'] = special_['\f'] = true;
  if (stx_breaks) special_['\x02'] = true;
  for (int b = 0; b < 256; ++b)
    shown_[b] = map_box_chars ? BoxChar(static_cast<unsigned char>(b)) : static_cast<char>(b);
  line_.reserve(kMaxLineChars);
}

bool PrintPageReader::AtEnd() {
  if (pos_ < size_) return false;
  if (eof_) return true;
  size_ = file_.Read(buffer_.data(), buffer_.size());
  pos_ = 0;
  if (size_ == 0) eof_ = true;
  return eof_;
}

void PrintPageReader::Store(std::vector<std::string>& lines, std::size_t& stored) {
  if (stored >= kMaxPageLines) return;
  if (stored == lines.size()) {
    if (spare_.empty()) {
      lines.emplace_back();
    } else {
      lines.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
  lines[stored++].assign(line_);
}

void PrintPageReader::ReadPage(std::vector<std::string>& lines) {
  std::size_t stored = 0;
  line_.clear();
  bool in_line = false;  // a byte of the current line was read
  for (;;) {
    if (AtEnd()) {
      if (in_line) Store(lines, stored);  // the end of the file ends the line and the page
      break;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
    const unsigned char* p = data + pos_;
    const unsigned char* end = data + size_;
    const unsigned char* q = p;
    while (q < end && !special_[*q]) ++q;
    if (q > p) {
      in_line = true;
      const std::size_t take = std::min<std::size_t>(q - p, kMaxLineChars - line_.size());
      if (map_box_chars_) {
        for (std::size_t i = 0; i < take; ++i) line_.push_back(shown_[p[i]]);
      } else {
        line_.append(reinterpret_cast<const char*>(p), take);
      }
    }
    pos_ = static_cast<std::size_t>(q - data);
    if (q == end) continue;
    const unsigned char c = *q;
    ++pos_;
    in_line = true;
    if (c == '\n') continue;  // ignored
    if (c == '\r') {
      Store(lines, stored);
      line_.clear();
      in_line = false;
      continue;
    }
    break;  // a page break: the line read so far is dropped
  }
  while (lines.size() > stored) {
    spare_.push_back(std::move(lines.back()));
    lines.pop_back();
  }
}

bool PrintPageReader::Refill(std::size_t keep) {
  if (eof_) return false;
  const std::size_t kept = size_ - keep;
  if (keep == 0 && kept == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);  // one page fills the buffer: a larger one
  } else if (kept > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep, kept);
  }
  const std::size_t got = file_.Read(buffer_.data() + kept, buffer_.size() - kept);
  size_ = kept + got;
  pos_ = 0;
  if (got == 0) eof_ = true;
  return got > 0;
}

namespace {

// The first byte at or after `p` that `special` marks. The bytes that end a
// line or a page are all below 14, so sixteen bytes (eight without SSE2) at a
// time are passed over while none of them is.
const unsigned char* FindSpecial(const unsigned char* p, const unsigned char* end,
                                 const std::array<bool, 256>& special) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i low = _mm_set1_epi8(13);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes up to 13: those the minimum with 13 leaves as they are.
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v)));
    while (mask != 0) {
      const int i = std::countr_zero(mask);
      if (special[p[i]]) return p + i;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w - kOnes * 14) & ~w & kHigh) {
      for (int i = 0; i < 8; ++i)
        if (special[p[i]]) return p + i;
    }
    p += 8;
  }
  while (p < end && !special[*p]) ++p;
  return p;
}

// Reads the page that starts at `p` into `lines`, as views of [p, end) (and
// of `joined`, for lines a lone LF cut in two). Returns the byte after the
// page's break, or `end` when the bytes end the page (`at_end`: the file
// ends there); nullptr when they end inside it and more of the file follows.
const unsigned char* ScanPage(const unsigned char* p, const unsigned char* end, bool at_end,
                              const std::array<bool, 256>& special, std::vector<std::string_view>& lines,
                              std::deque<std::string>& joined) {
  lines.clear();
  joined.clear();
  const unsigned char* line = p;  // where the current line's text starts
  std::string* join = nullptr;    // the line's copy, once a lone LF cut it
  bool in_line = false;
  auto text = [&](const unsigned char* to) {
    const std::size_t have = join ? join->size() : 0;
    return std::min<std::size_t>(static_cast<std::size_t>(to - line), kMaxLineChars - have);
  };
  auto store = [&](const unsigned char* to) {
    if (lines.size() >= kMaxPageLines) return;
    if (join) [[unlikely]] {
      join->append(reinterpret_cast<const char*>(line), text(to));
      lines.emplace_back(*join);
    } else {
      lines.emplace_back(reinterpret_cast<const char*>(line),
                         std::min<std::size_t>(static_cast<std::size_t>(to - line), kMaxLineChars));
    }
  };
  for (;;) {
    const unsigned char* q = FindSpecial(p, end, special);
    if (q == end) {
      if (q > p) in_line = true;
      if (!at_end) return nullptr;
      // The end of the file ends the line and the page.
      if (in_line) store(q);
      return end;
    }
    in_line = true;
    const unsigned char c = *q;
    if (c == '\n') {
      // Ignored: a line that goes on after it is no longer one run of bytes.
      if (q > line || join) {
        if (!join) join = &joined.emplace_back();
        join->append(reinterpret_cast<const char*>(line), text(q));
      }
      line = p = q + 1;
      continue;
    }
    if (c == '\r') {
      store(q);
      join = nullptr;
      in_line = false;
      line = p = q + 1;
      if (p < end && *p == '\n') {  // the usual CR LF: the LF is a byte of the next line, and ignored
        in_line = true;
        line = ++p;
      }
      continue;
    }
    return q + 1;  // a page break: the line read so far is dropped
  }
}

std::array<bool, 256> SpecialBytes(bool stx_breaks) {
  std::array<bool, 256> special{};
  special['\r'] = special['\n'] = special['\f'] = true;
  if (stx_breaks) special['\x02'] = true;
  return special;
}

}  // namespace

void PrintPageReader::ReadPage(std::vector<std::string_view>& lines) {
  // A page is read from its first byte again whenever the buffer ends inside
  // it: once a buffer at most, so the page's lines always view one buffer.
  for (;;) {
    const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
    const unsigned char* next = ScanPage(data + pos_, data + size_, eof_, special_, lines, joined_);
    if (next) {
      pos_ = static_cast<std::size_t>(next - data);
      return;
    }
    Refill(pos_);  // the page moves to the front of the buffer: read it again
  }
}

MemoryPageReader::MemoryPageReader(std::string_view bytes, bool stx_breaks)
    : at_(reinterpret_cast<const unsigned char*>(bytes.data())),
      end_(at_ + bytes.size()),
      special_(SpecialBytes(stx_breaks)) {}

void MemoryPageReader::ReadPage(std::vector<std::string_view>& lines) {
  at_ = ScanPage(at_, end_, /*at_end=*/true, special_, lines, joined_);
}

}  // namespace pm
