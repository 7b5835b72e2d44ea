#include "find/text_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The vector helpers below are always inlined into the function that uses
// them, so no call passes a vector: the ABI note about wide vectors in a
// function compiled without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace pm {
namespace {

constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEnd = 0x1A;
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
// How far ahead of the search its bytes are asked for. The search does too
// much per block for the processor to run far ahead on its own, and a
// mapped text's pages each start cold: without asking, it waits on memory.
constexpr std::size_t kAhead = 4096;

__attribute__((always_inline)) inline void Ahead(const unsigned char* p, std::size_t i, std::size_t n) {
  if (i + kAhead < n) __builtin_prefetch(p + i + kAhead);
}

// The compiler's own vectors: the same code becomes SSE2, AVX2 or plain
// instructions, whatever the function it lands in is compiled for.
template <int W>
struct Lanes {
  typedef unsigned char Bytes __attribute__((vector_size(W), aligned(1)));
  typedef signed char Mask __attribute__((vector_size(W)));
};

template <int W>
__attribute__((always_inline)) inline typename Lanes<W>::Bytes Load(const unsigned char* p) {
  typename Lanes<W>::Bytes v;
  std::memcpy(&v, p, W);
  return v;
}

template <int W>
__attribute__((always_inline)) inline bool Any(typename Lanes<W>::Mask m) {
  std::uint64_t words[W / 8];
  std::memcpy(words, &m, W);
  std::uint64_t any = 0;
  for (int k = 0; k < W / 8; ++k) any |= words[k];
  return any != 0;
}

// The top bit of each of a word's bytes gathered into one byte, the first
// byte's lowest.
inline unsigned TopBits(std::uint64_t word) {
  return static_cast<unsigned>(((word & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
}

// Hands the position of every set lane of `m` (a block at `at`) to `out`.
template <int W>
__attribute__((always_inline)) inline void AddSetLanes(typename Lanes<W>::Mask m, std::size_t at,
                                                       std::vector<std::size_t>& out) {
  std::uint64_t words[W / 8];
  std::memcpy(words, &m, W);
  for (int k = 0; k < W / 8; ++k) {
    auto bits = TopBits(words[k]);
    for (; bits != 0; bits &= bits - 1)
      out.push_back(at + 8 * static_cast<std::size_t>(k) + static_cast<std::size_t>(__builtin_ctz(bits)));
  }
}

// The test of one position, as Block makes it for a whole block.
inline bool IsPlace(const unsigned char* p, std::size_t i, std::size_t n, const NeedlePair* pair) {
  const unsigned char c = p[i];
  if (c == kFormFeed || c == kStx || c == kEnd) return true;
  if (!pair || (c != pair->first[0] && c != pair->first[1])) return false;
  if (pair->single) return true;
  if (i + 1 == n) return false;
  const unsigned char d = p[i + 1];
  return d == pair->second[0] || d == pair->second[1] || d == kCr;
}

// One byte of the pair in every lane: where its two cases differ in the
// 0x20 bit alone (the letters A..Z), one comparison after setting that bit
// tests both.
template <int W>
struct ByteLanes {
  using Bytes = typename Lanes<W>::Bytes;
  Bytes set, value, other;
  bool by_bit;
  explicit ByteLanes(const unsigned char (&cases)[2]) {
    const bool letter = (cases[0] ^ cases[1]) == 0x20;
    const unsigned char bit = letter ? 0x20 : 0;
    by_bit = letter || cases[0] == cases[1];
    set = Bytes{} + bit;
    value = Bytes{} + static_cast<unsigned char>(cases[0] | bit);
    other = Bytes{} + cases[1];
  }
  __attribute__((always_inline)) typename Lanes<W>::Mask Match(Bytes v) const {
    if (by_bit) return (v | set) == value;
    return (v == value) | (v == other);
  }
};

// The places of one block of W bytes at p, as a mask.
template <int W, bool kPair, bool kSingle>
__attribute__((always_inline)) inline typename Lanes<W>::Mask Block(const unsigned char* p, const ByteLanes<W>& first,
                                                                    const ByteLanes<W>& second) {
  using Mask = typename Lanes<W>::Mask;
  const auto v0 = Load<W>(p);
  Mask m = (v0 == kFormFeed) | (v0 == kStx) | (v0 == kEnd);
  if constexpr (kPair) {
    if constexpr (kSingle) {
      m |= first.Match(v0);
    } else {
      const auto v1 = Load<W>(p + 1);  // each byte's follower
      m |= first.Match(v0) & (second.Match(v1) | (v1 == kCr));
    }
  }
  return m;
}

// Places in [from, to) of the n bytes at p; the last few bytes one by one.
template <int W, bool kPair, bool kSingle>
__attribute__((always_inline)) inline void ScanRange(const unsigned char* p, std::size_t n, std::size_t from,
                                                     std::size_t to, const NeedlePair* pair,
                                                     std::vector<std::size_t>& out) {
  static const unsigned char kNone[2] = {0, 0};
  const ByteLanes<W> first(kPair ? pair->first : kNone);
  const ByteLanes<W> second(kPair && !kSingle ? pair->second : kNone);
  std::size_t i = from;
  // Two blocks a round; every load stays inside the n bytes.
  for (; i + 2 * W < n && i + 2 * W <= to; i += 2 * W) {
    Ahead(p, i, n);
    const auto m0 = Block<W, kPair, kSingle>(p + i, first, second);
    const auto m1 = Block<W, kPair, kSingle>(p + i + W, first, second);
    if (!Any<W>(m0 | m1)) continue;
    AddSetLanes<W>(m0, i, out);
    AddSetLanes<W>(m1, i + W, out);
  }
  for (; i < to; ++i)
    if (IsPlace(p, i, n, pair)) out.push_back(i);
}

template <int W>
__attribute__((always_inline)) inline void Scan(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                                                const NeedlePair* pair, std::vector<std::size_t>& out) {
  if (!pair)
    ScanRange<W, false, false>(p, n, from, to, pair, out);
  else if (pair->single)
    ScanRange<W, true, true>(p, n, from, to, pair, out);
  else
    ScanRange<W, true, false>(p, n, from, to, pair, out);
}

template <int W>
__attribute__((always_inline)) inline std::size_t CountLf(const unsigned char* p, std::size_t n) {
  using Mask = typename Lanes<W>::Mask;
  std::size_t count = 0, i = 0;
  while (i + W <= n) {
    // Byte counters, emptied before any can pass 255.
    Mask sum{};
    for (int round = 0; round < 255 && i + W <= n; ++round, i += W) sum -= (Load<W>(p + i) == kLf);
    std::uint64_t words[W / 8];
    std::memcpy(words, &sum, W);
    for (std::uint64_t w : words) {
      const std::uint64_t pairs = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull);
      count += (pairs * 0x0001000100010001ull) >> 48;
    }
  }
  for (; i < n; ++i) count += p[i] == kLf;
  return count;
}

#if defined(__x86_64__) || defined(__i386__)
// The common case, a pair of two bytes, in AVX2 proper: the marker bytes
// found by one table look-up per block (each of form feed, STX and 0x1A has
// its own low half-byte), a block's hits as a bit mask.
struct PairAvx2 {
  __m256i marks, low, cr;
  __m256i set[2], value[2], other[2];  // by the pair's byte, as in ByteLanes
};

__attribute__((target("avx2"))) inline PairAvx2 MakePairAvx2(const NeedlePair& pair) {
  // kMarks[low half-byte] is the one marker byte with that low half-byte; a
  // byte with another low half-byte never equals its entry.
  alignas(16) static constexpr unsigned char kMarks[16] = {0x01, 0x00, kStx, 0x00, 0x00,      0x00, 0x00, 0x00,
                                                           0x00, 0x00, kEnd, 0x00, kFormFeed, 0x00, 0x00, 0x00};
  PairAvx2 l;
  l.marks = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kMarks)));
  l.low = _mm256_set1_epi8(0x0F);
  l.cr = _mm256_set1_epi8('\r');
  const unsigned char* cases[2] = {pair.first, pair.second};
  for (int k = 0; k < 2; ++k) {
    const bool letter = (cases[k][0] ^ cases[k][1]) == 0x20;
    const char bit = letter ? 0x20 : 0;
    l.set[k] = _mm256_set1_epi8(bit);
    l.value[k] = _mm256_set1_epi8(static_cast<char>(cases[k][0] | bit));
    l.other[k] = _mm256_set1_epi8(static_cast<char>(letter ? cases[k][0] | bit : cases[k][1]));
  }
  return l;
}

__attribute__((target("avx2"), always_inline)) inline __m256i PairBlockAvx2(const unsigned char* at,
                                                                            const PairAvx2& l) {
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  const __m256i mark = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(l.marks, _mm256_and_si256(v0, l.low)), v0);
  const __m256i a = _mm256_or_si256(v0, l.set[0]);
  const __m256i first = _mm256_or_si256(_mm256_cmpeq_epi8(a, l.value[0]), _mm256_cmpeq_epi8(v0, l.other[0]));
  const __m256i b = _mm256_or_si256(v1, l.set[1]);
  const __m256i second =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, l.value[1]), _mm256_cmpeq_epi8(v1, l.other[1])),
                      _mm256_cmpeq_epi8(v1, l.cr));
  return _mm256_or_si256(mark, _mm256_and_si256(first, second));
}

__attribute__((target("avx2"))) void ScanPairAvx2(const unsigned char* p, std::size_t n, std::size_t from,
                                                  std::size_t to, const NeedlePair& pair,
                                                  std::vector<std::size_t>& out) {
  const PairAvx2 l = MakePairAvx2(pair);
  std::size_t i = from;
  for (; i + 64 < n && i + 64 <= to; i += 64) {
    Ahead(p, i, n);
    const __m256i m0 = PairBlockAvx2(p + i, l);
    const __m256i m1 = PairBlockAvx2(p + i + 32, l);
    const __m256i any = _mm256_or_si256(m0, m1);
    if (_mm256_testz_si256(any, any)) continue;
    std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))} << 32);
    for (; bits != 0; bits &= bits - 1) out.push_back(i + static_cast<std::size_t>(__builtin_ctzll(bits)));
  }
  for (; i < to; ++i)
    if (IsPlace(p, i, n, &pair)) out.push_back(i);
}

__attribute__((target("avx2"))) void ScanAvx2(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                                              const NeedlePair* pair, std::vector<std::size_t>& out) {
  if (pair && !pair->single) return ScanPairAvx2(p, n, from, to, *pair, out);
  Scan<32>(p, n, from, to, pair, out);
}
__attribute__((target("avx2"))) std::size_t CountLfAvx2(const unsigned char* p, std::size_t n) {
  return CountLf<32>(p, n);
}
__attribute__((target("avx2"), always_inline)) inline std::uint32_t LineStopMask32(const unsigned char* at) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i m = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kLf)), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCr))),
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kEnd)),
                      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xDA))),
                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xC0))))));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}
__attribute__((target("avx2"), always_inline)) inline std::uint64_t EitherMaskAvx2(const unsigned char* at, __m256i a,
                                                                                   __m256i b) {
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  const __m256i m0 = _mm256_or_si256(_mm256_cmpeq_epi8(v0, a), _mm256_cmpeq_epi8(v0, b));
  const __m256i m1 = _mm256_or_si256(_mm256_cmpeq_epi8(v1, a), _mm256_cmpeq_epi8(v1, b));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))} << 32;
}

// The first of bytes a or b in the n bytes at p (n >= 64), in one pass.
__attribute__((target("avx2"))) std::size_t EitherByteAvx2(const unsigned char* p, std::size_t n, unsigned char a,
                                                           unsigned char b) {
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    Ahead(p, i, n);
    if (const std::uint64_t m = EitherMaskAvx2(p + i, va, vb); m != 0)
      return i + static_cast<std::size_t>(__builtin_ctzll(m));
  }
  // The last block overlaps the one before: its early bytes held neither.
  if (i < n) {
    if (const std::uint64_t m = EitherMaskAvx2(p + n - 64, va, vb); m != 0)
      return n - 64 + static_cast<std::size_t>(__builtin_ctzll(m));
  }
  return std::string_view::npos;
}

__attribute__((target("avx2"))) std::uint64_t LineStopMaskAvx2(const unsigned char* p) {
  return LineStopMask32(p) | std::uint64_t{LineStopMask32(p + 32)} << 32;
}
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

inline bool IsLineStop(unsigned char c) { return c == kLf || c == kCr || c == kEnd || c == 0xDA || c == 0xC0; }

// The stops of the 64 bytes at p, bit i for byte i.
std::uint64_t LineStopMask(const unsigned char* p) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return LineStopMaskAvx2(p);
#endif
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const auto v = Load<16>(p + 16 * k);
    const Lanes<16>::Mask m = (v == kLf) | (v == kCr) | (v == kEnd) | (v == 0xDA) | (v == 0xC0);
    std::uint64_t words[2];
    std::memcpy(words, &m, 16);
    for (int w = 0; w < 2; ++w) mask |= std::uint64_t{TopBits(words[w])} << (16 * k + 8 * w);
  }
  return mask;
}

}  // namespace

void FindTextPlaces(std::string_view bytes, std::size_t from, std::size_t to, const NeedlePair* pair,
                    std::vector<std::size_t>& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  to = std::min(to, bytes.size());
  if (from >= to) return;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return ScanAvx2(p, bytes.size(), from, to, pair, out);
#endif
  Scan<16>(p, bytes.size(), from, to, pair, out);
}

bool LineAsRead(std::string_view raw, std::string& copy, std::string_view& line) {
  if (raw.empty()) {
    line = raw;
    return true;
  }
  if (raw[0] == '\x1A') return false;
  // One look for the first CR or 0x1A: mostly there is none but the CR of
  // the line's end.
  const std::size_t first = FindEitherByte(raw, '\r', 0x1A);
  if (first == std::string_view::npos || raw[first] == 0x1A) {
    line = raw.substr(0, first == std::string_view::npos ? raw.size() : first);
    return true;
  }
  if (first + 1 == raw.size()) {
    line = raw.substr(0, first);
    return true;
  }
  if (const void* cut = std::memchr(raw.data(), 0x1A, raw.size()))
    raw = raw.substr(0, static_cast<std::size_t>(static_cast<const char*>(cut) - raw.data()));
  copy.clear();
  for (char c : raw)
    if (c != '\r') copy += c;
  line = copy;
  return true;
}

LineBounds LineAround(std::string_view bytes, std::size_t place, std::size_t from) {
  const std::size_t before = bytes.rfind('\n', place);
  const std::size_t lf = bytes.find('\n', place);
  return {before == std::string_view::npos || before < from ? from : before + 1,
          lf == std::string_view::npos ? bytes.size() : lf};
}

std::size_t CountLineEnds(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return CountLfAvx2(p, bytes.size());
#endif
  return CountLf<16>(p, bytes.size());
}

// The first set lane of a mask with a lane set.
inline std::size_t FirstSetLane16(Lanes<16>::Mask m) {
  std::uint64_t words[2];
  std::memcpy(words, &m, 16);
  const int k = words[0] != 0 ? 0 : 1;
  return 8 * static_cast<std::size_t>(k) + static_cast<std::size_t>(__builtin_ctzll(words[k]) / 8);
}

std::size_t FindLineStop(std::string_view bytes) { return LineStops(bytes).From(0); }

std::size_t LineStops::Next(std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
  const std::size_t n = bytes_.size();
  for (; pos < n; pos += valid_) {
    base_ = pos;
    if (n - pos >= 64) {
      valid_ = 64;
      mask_ = LineStopMask(p + pos);
    } else {
      valid_ = n - pos;
      mask_ = 0;
      for (std::size_t i = 0; i < valid_; ++i) mask_ |= std::uint64_t{IsLineStop(p[pos + i])} << i;
    }
    if (mask_ != 0) return pos + static_cast<std::size_t>(__builtin_ctzll(mask_));
  }
  return std::string_view::npos;
}

std::size_t FindEitherByte(std::string_view bytes, unsigned char a, unsigned char b) {
  if (bytes.empty()) return std::string_view::npos;  // memchr may not be given a null start
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // A line's worth in blocks here: two calls of memchr cost more than the
  // whole look on so few bytes.
  if (n < 512) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const auto v = Load<16>(p + i);
      const Lanes<16>::Mask m = (v == a) | (v == b);
      if (Any<16>(m)) return i + FirstSetLane16(m);
    }
    for (; i < n; ++i)
      if (p[i] == a || p[i] == b) return i;
    return std::string_view::npos;
  }
#if defined(__x86_64__) || defined(__i386__)
  // One pass for both: two calls of memchr read the bytes up to the later
  // of the two, which can lie far beyond the first.
  if (HasAvx2()) return EitherByteAvx2(p, n, a, b);
#endif
  const void* pa = std::memchr(bytes.data(), a, n);
  const std::size_t limit = pa ? static_cast<std::size_t>(static_cast<const char*>(pa) - bytes.data()) : n;
  const void* pb = limit ? std::memchr(bytes.data(), b, limit) : nullptr;
  if (pb) return static_cast<std::size_t>(static_cast<const char*>(pb) - bytes.data());
  return pa ? limit : std::string_view::npos;
}

}  // namespace pm
