// A report text searched a piece at a time for the few places where reading
// it line by line would do more than count lines, so that a find over the
// day reads those lines only. Vectorised, with the widest vectors the
// processor has.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// Two neighbouring bytes of a needle, each in both its cases, that a line
// must hold side by side to hold the needle; for a one-byte needle, one.
struct NeedlePair {
  std::size_t offset = 0;  // of the first byte in the needle
  unsigned char first[2];
  unsigned char second[2];
  bool single = false;  // only `first` counts
};

// Appends to `out`, ascending, the position in [from, to) of every byte of
// `bytes` that is a form feed or an STX (it may mark a report) or 0x1A (it
// cuts a line or ends the text) and, with `pair`, of every first byte of the
// pair followed by its second or by a CR (which a reader drops, so the pair
// may stand across it).
void FindTextPlaces(std::string_view bytes, std::size_t from, std::size_t to, const NeedlePair* pair,
                    std::vector<std::size_t>& out);

// One line of a text as LineReader gives it, from its raw bytes (up to its
// LF, not included): CRs dropped, cut at a 0x1A; `line` views `raw` or
// `copy`. False when a 0x1A at its start ends the text.
bool LineAsRead(std::string_view raw, std::string& copy, std::string_view& line);

// Where the line of `bytes` that holds `place` starts and ends (at its LF,
// or at the text's end), starting no earlier than `from`: the lines before
// it were read already.
struct LineBounds {
  std::size_t start, end;
};
LineBounds LineAround(std::string_view bytes, std::size_t place, std::size_t from);

// How many LF bytes `bytes` holds.
std::size_t CountLineEnds(std::string_view bytes);

// The position of the first byte of a line that ends it (LF), changes how
// it reads (CR, 0x1A) or may start or end a graph box (0xDA, 0xC0), or npos.
std::size_t FindLineStop(std::string_view bytes);

// The stops FindLineStop looks for, for a caller that walks a text line by
// line: found 64 bytes at a time and kept, so that each block is looked at
// once however short the lines.
class LineStops {
 public:
  explicit LineStops(std::string_view bytes) : bytes_(bytes) {}
  // The position of the first stop at or after `pos`, or npos.
  std::size_t From(std::size_t pos) {
    if (const std::size_t in = pos - base_; in < valid_) {  // pos before base_ wraps past valid_
      if (const std::uint64_t rest = mask_ >> in; rest != 0)
        return pos + static_cast<std::size_t>(__builtin_ctzll(rest));
      pos = base_ + valid_;
    }
    return Next(pos);
  }

 private:
  std::size_t Next(std::size_t pos);
  std::string_view bytes_;
  std::size_t base_ = 0, valid_ = 0;  // the block looked at last
  std::uint64_t mask_ = 0;            // its stops, bit i for byte base_ + i
};

// The position of the first byte that is `a` or `b`, or npos.
std::size_t FindEitherByte(std::string_view bytes, unsigned char a, unsigned char b);

}  // namespace pm
