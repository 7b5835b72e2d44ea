#include "store/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pm {
namespace {

// CP437 as the report text shows it: the printable characters as every CP437
// table has them, and the glyphs of the OEM screen font for the control codes
// 0x01 to 0x1F and 0x7F. 0x00 shows as the NUL symbol, so every byte has its
// own character and the edit buffer can write the same bytes back.
constexpr std::array<char16_t, 256> kTable = {
    0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Pairs of character and byte, ordered by character first, which the binary search in
// UnicodeToCp437 depends on.
struct Reverse {
  std::array<std::pair<char16_t, unsigned char>, 256> pairs;
  Reverse() {
    for (int b = 0; b < 256; ++b) pairs[b] = {kTable[b], static_cast<unsigned char>(b)};
    std::sort(pairs.begin(), pairs.end());
  }
};

const Reverse& ReverseTable() {
  // Built at the first call and shared afterwards; the language makes this initialisation happen
  // once even when threads race to it.
  static const Reverse r;
  return r;
}

// Puts the high bits in the lead byte and six bits in each byte after it. For example, 0x2592
// becomes E2 96 92.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char16_t Cp437ToUnicode(unsigned char byte) { return kTable[byte]; }

int UnicodeToCp437(char32_t c) {
  const auto& pairs = ReverseTable().pairs;
  // Must come before the narrowing cast below: 0x12592 would otherwise be cut to 0x2592 and
  // wrongly found in the table.
  if (c > 0xFFFF) return -1;
  // Byte 0 is the smallest second member, so the search lands on the pair of this character if
  // there is one.
  auto it = std::lower_bound(pairs.begin(), pairs.end(),
                             std::make_pair(static_cast<char16_t>(c), static_cast<unsigned char>(0)));
  // Both U+263A, found here, and U+0001, handled below, give byte 1; converting that byte back
  // gives U+263A.
  if (it != pairs.end() && it->first == c) return it->second;
  // Plain control characters typed or pasted map to their own bytes.
  if (c < 0x20 || c == 0x7F) return static_cast<int>(c);
  return -1;
}

std::u16string Cp437ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // One unit per byte, so positions in the result equal positions in the report text. The cast
  // keeps bytes from 128 up from becoming negative indexes.
  for (char b : bytes) out.push_back(kTable[static_cast<unsigned char>(b)]);
  return out;
}

// Each byte's character in UTF-8 (one to three bytes) and its length: a
// report's lines are full of box characters, each three bytes.
struct Utf8Table {
  unsigned char bytes[256][3];
  unsigned char size[256];
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      std::string one;
      AppendUtf8(one, kTable[b]);
      size[b] = static_cast<unsigned char>(one.size());
      std::memcpy(bytes[b], one.data(), one.size());
    }
  }
};

void AppendCp437AsUtf8(std::string& out, std::string_view bytes) {
  static const Utf8Table table;
  // Room for the longest, written in place, then cut to what was written.
  const std::size_t at = out.size();
  out.resize(at + 3 * bytes.size());
  char* to = out.data() + at;
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from < end) {
    // Eight bytes of printable ASCII (0x20 to 0x7E: no top bit, none that
    // 1 added to or 0x20 taken from gives one) go over as they are.
    if (end - from >= 8) {
      std::uint64_t w;
      std::memcpy(&w, from, 8);
      constexpr std::uint64_t kOnes = 0x0101010101010101ull;
      if (((w | (w + kOnes) | (w - 0x20 * kOnes)) & 0x80 * kOnes) == 0) {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(*from++);
    std::memcpy(to, table.bytes[b], 3);
    to += table.size[b];
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendCp437AsUtf8(out, bytes);
  return out;
}

std::string Utf16ToCp437(std::u16string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Skipping the second half makes a surrogate pair one replacement instead of two. A lone low
    // surrogate, or a high one at the end, gets its replacement from the failed lookup.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      ++i;  // a character outside the BMP has no CP437 byte
      out.push_back(replacement);
      continue;
    }
    int b = UnicodeToCp437(c);
    // Tests for a negative result, not for zero, because 0 is a valid byte.
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

std::string Utf8ToCp437(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // Counts the continuation bytes the lead byte announces; -1 marks a byte that cannot start a
    // character, such as 0x80.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    // Checks that the whole sequence lies within the text before the loop reads it.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    if (!ok) {
      // Steps over one byte only, so what follows is read afresh: E2 41 gives the replacement and
      // then "A", while a cut-off E2 96 gives two replacements.
      out.push_back(replacement);
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    int b = UnicodeToCp437(c);
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

}  // namespace pm
