#include "find/text_find.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store/utf8_path.h"

namespace pm {
namespace {

// Small letter of each capital that CP437 holds in both cases.
constexpr std::pair<unsigned char, unsigned char> kAccentedPairs[] = {
    {0x80, 0x87},  // C cedilla
    {0x9A, 0x81},  // U diaeresis
    {0x90, 0x82},  // E acute
    {0x8E, 0x84},  // A diaeresis
    {0x8F, 0x86},  // A ring
    {0x92, 0x91},  // AE
    {0x99, 0x94},  // O diaeresis
    {0xA5, 0xA4},  // N tilde
    {0xE4, 0xE5},  // Sigma
    {0xE8, 0xED},  // Phi
};

struct FoldTable {
  std::array<unsigned char, 256> fold{};
  std::array<unsigned char, 256> other{};  // the other case, or the byte itself
  FoldTable() {
    for (int b = 0; b < 256; ++b) fold[b] = other[b] = static_cast<unsigned char>(b);
    for (int c = 'A'; c <= 'Z'; ++c) Pair(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 'A' + 'a'));
    for (const auto& [capital, small] : kAccentedPairs) Pair(capital, small);
  }
  void Pair(unsigned char capital, unsigned char small) {
    fold[capital] = small;
    other[capital] = small;
    other[small] = capital;
  }
};

const FoldTable& Table() {
  static const FoldTable table;
  return table;
}

}  // namespace

unsigned char FoldCp437(unsigned char byte) { return Table().fold[byte]; }

TextFinder::TextFinder(std::string_view needle) : needle_(needle) {
  const FoldTable& t = Table();
  for (char& c : needle_) c = static_cast<char>(t.fold[static_cast<unsigned char>(c)]);
  if (needle_.empty()) return;
  first_[0] = static_cast<unsigned char>(needle_[0]);
  first_[1] = t.other[first_[0]];
  firsts_ = first_[1] == first_[0] ? 1 : 2;
}

namespace {

// 16 bytes at a time, in the compiler's own vectors (SSE2, NEON or plain
// code, whatever the target has).
typedef unsigned char Bytes16 __attribute__((vector_size(16), aligned(1)));
typedef signed char Mask16 __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, 16);
  return v;
}

// The set lanes of a mask as the low 16 bits.
inline unsigned Bits16(Mask16 m) {
  std::uint64_t w[2];
  std::memcpy(w, &m, 16);
  const auto lo = static_cast<unsigned>(((w[0] & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
  const auto hi = static_cast<unsigned>(((w[1] & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
  return lo | hi << 8;
}

// Lanes equal to either case of a folded byte.
inline Mask16 EitherCase(Bytes16 v, unsigned char folded, unsigned char other) {
  if ((folded ^ other) == 0x20) return (v | 0x20) == folded;  // a letter A..Z: one test for both cases
  return (v == folded) | (v == other);
}

}  // namespace

std::size_t TextFinder::Find(std::string_view line, std::size_t from) const {
  const std::size_t n = needle_.size();
  if (n == 0 || line.size() < n || from > line.size() - n) return std::string_view::npos;
  const FoldTable& t = Table();
  const char* data = line.data();
  const std::size_t last = line.size() - n;  // the last column a match can start at
  const auto rest_matches = [&](std::size_t at) {
    std::size_t i = 1;
    while (i < n && t.fold[static_cast<unsigned char>(data[at + i])] == static_cast<unsigned char>(needle_[i])) ++i;
    return i == n;
  };
  // A block's candidates hold the needle's first byte followed by its
  // second, in either case: on a report's lines that leaves few to test.
  const auto first = static_cast<unsigned char>(needle_[0]);
  const auto second = static_cast<unsigned char>(n > 1 ? needle_[1] : 0);
  const unsigned char second_other = t.other[second];
  const auto candidates = [&](std::size_t block) {
    return Bits16(EitherCase(Load16(data + block), first, first_[1]) &
                  EitherCase(Load16(data + block + 1), second, second_other));
  };
  std::size_t at = from;
  for (; n > 1 && at + 17 <= line.size() && at + 15 <= last; at += 16) {
    for (unsigned bits = candidates(at); bits != 0; bits &= bits - 1) {
      const std::size_t c = at + static_cast<std::size_t>(__builtin_ctz(bits));
      if (rest_matches(c)) return c;
    }
  }
  // The columns left (fewer than 16) in one last block, which ends with the
  // line where it can, its lanes before `at` (tested already) and past
  // `last` left out.
  if (n > 1 && at <= last && line.size() >= 17) {
    const std::size_t block = std::min(at, line.size() - 17);
    const unsigned below = at > block ? (1u << (at - block)) - 1 : 0;
    const unsigned beyond = ~((2u << (last - block)) - 1);
    for (unsigned bits = candidates(block) & ~below & ~beyond & 0xFFFFu; bits != 0; bits &= bits - 1) {
      const std::size_t c = block + static_cast<std::size_t>(__builtin_ctz(bits));
      if (rest_matches(c)) return c;
    }
    return std::string_view::npos;
  }
  for (; at <= last; ++at)
    if (t.fold[static_cast<unsigned char>(data[at])] == first && rest_matches(at)) return at;
  return std::string_view::npos;
}

bool TextFinder::CanMatchInLines() const { return needle_.find_first_of("\r\n\x1A") == std::string::npos; }

NeedlePair TextFinder::RarestPair(std::string_view sample) const {
  const FoldTable& t = Table();
  NeedlePair pair;
  auto cases = [&t](unsigned char folded, unsigned char(&out)[2]) {
    out[0] = folded;
    out[1] = t.other[folded];
  };
  if (needle_.size() < 2) {
    pair.offset = 0;
    cases(static_cast<unsigned char>(needle_[0]), pair.first);
    pair.second[0] = pair.second[1] = 0;
    pair.single = true;
    return pair;
  }
  // How often each folded byte stands in the sample: a pair of rare bytes
  // is rarely side by side.
  std::array<std::uint32_t, 256> seen{};
  for (char c : sample) ++seen[t.fold[static_cast<unsigned char>(c)]];
  std::size_t best = 0;
  double best_score = 0;
  for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
    const double score =
        (1.0 + seen[static_cast<unsigned char>(needle_[i])]) * (1.0 + seen[static_cast<unsigned char>(needle_[i + 1])]);
    if (i == 0 || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  cases(static_cast<unsigned char>(needle_[best]), pair.first);
  cases(static_cast<unsigned char>(needle_[best + 1]), pair.second);
  pair.offset = best;
  return pair;
}

int TextFinder::RawMatchAt(std::string_view bytes, std::size_t at) const {
  if (at > bytes.size() || bytes.size() - at < needle_.size()) return -1;
  const char* raw = bytes.data() + at;
  // A CR anywhere in the way may hide a match (the reader drops it, and the
  // place was found by a pair of bytes after it); without one the bytes are
  // the line's and the first that differs decides.
  const FoldTable& t = Table();
  int result = 1;
  for (std::size_t i = 0; i < needle_.size(); ++i) {
    if (raw[i] == '\r') return -1;
    if (t.fold[static_cast<unsigned char>(raw[i])] != static_cast<unsigned char>(needle_[i])) result = 0;
  }
  return result;
}

void FindInLine(const TextFinder& finder, int item, int line, std::string_view text, const TextMatchFn& match) {
  for (std::size_t at = finder.Find(text); at != std::string_view::npos; at = finder.Find(text, at + finder.size()))
    match(TextMatch{item, line, at, text});
}

namespace {

std::string FoldedName(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Where each listed report's file is. The split writes the files under the
// names as listed, so the name itself is tried first, with one look at the
// disk; only a report not found so is looked for ignoring case (as
// ReportPath finds it), in one listing of the folder made the first time
// one is needed.
class ReportFiles {
 public:
  explicit ReportFiles(const std::filesystem::path& folder) : folder_(folder) {}
  // The report file of `name` when it is a regular file, else an empty path.
  std::filesystem::path Find(std::string_view name) {
    const std::string utf8 = Cp437ToUtf8(name);
    // A name that is more than one plain name is only ever found listed.
    const bool plain = utf8 != "." && utf8 != ".." && utf8.find_first_of("/\\") == std::string::npos;
    if (plain) {
      std::filesystem::path file = folder_ / PathFromUtf8(utf8);
      if (FileExists(file)) return file;
    }
    std::filesystem::path file;
    if (!List()) {
      file = ReportPath(folder_, name);
    } else if (exact_.count(utf8)) {
      file = folder_ / PathFromUtf8(utf8);
    } else if (auto it = folded_.find(FoldedName(utf8)); it != folded_.end()) {
      file = folder_ / PathFromUtf8(it->second);
    } else {
      return {};
    }
    return FileExists(file) ? file : std::filesystem::path();
  }

 private:
  bool List() {
    if (listed_) return *listed_;
    std::vector<std::filesystem::path> names;
    listed_ = Files().List(folder_, names) == 0;
    for (const std::filesystem::path& name : names) {
      const std::string utf8 = Utf8Name(name);
      exact_.insert(utf8);
      folded_.emplace(FoldedName(utf8), utf8);
    }
    return *listed_;
  }

  std::filesystem::path folder_;
  std::optional<bool> listed_;  // not listed yet
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;
};

// A report file's bytes, read whole in as few calls as its size allows into
// a buffer kept from file to file (grown, never cleared again). On an error
// the bytes read before it are kept: the lines they end are still searched,
// as a reader line by line would have given them before failing.
class WholeFile {
 public:
  int Read(const std::filesystem::path& file) {
    size_ = 0;
    os::FileHandle fd = os::kNoFile;
    if (int e = Files().OpenRead(file, fd)) return e;
    if (buffer_.empty()) buffer_.resize(64 * 1024);
    int e = 0;
    for (;;) {
      if (size_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
      std::size_t got = 0;
      if ((e = Files().Read(fd, buffer_.data() + size_, buffer_.size() - size_, got)) != 0 || got == 0) break;
      size_ += got;
    }
    Files().Close(fd);
    return e;
  }
  std::string_view bytes() const { return {buffer_.data(), size_}; }

 private:
  std::string buffer_;
  std::size_t size_ = 0;
};

// The matches in one report file's bytes, as reading its lines one by one
// would give them: only the lines at the search's places are read; the
// others are counted.
void FindInBytes(std::string_view bytes, int item, const TextFinder& finder, const NeedlePair& pair,
                 std::vector<std::size_t>& places, std::string& copy, const TextMatchFn& match) {
  places.clear();
  FindTextPlaces(bytes, 0, bytes.size(), &pair, places);
  std::size_t next_line = 0, counted = 0;
  int number = 0;  // of the line that starts at `counted`
  for (auto it = places.begin(); it != places.end(); ++it) {
    // A line read passes over the other places in it at once: a common
    // needle has many.
    if (*it < next_line && (it = std::lower_bound(it, places.end(), next_line)) == places.end()) break;
    const std::size_t place = *it;
    const char b = bytes[place];
    if (b != '\x0C' && b != '\x02' && b != '\x1A' && place >= pair.offset &&
        finder.RawMatchAt(bytes, place - pair.offset) == 0)
      continue;
    const auto [start, end] = LineAround(bytes, place, next_line);
    next_line = end + 1;
    std::string_view line;
    if (!LineAsRead(bytes.substr(start, end - start), copy, line)) return;
    if (!finder.Matches(line)) continue;
    number += static_cast<int>(CountLineEnds(bytes.substr(counted, start - counted)));
    counted = start;
    FindInLine(finder, item, number, line, match);
  }
}

// The same reading every line: quicker where the needle is so common that
// most lines hold a place.
void FindInLines(std::string_view bytes, int item, const TextFinder& finder, std::string& copy,
                 const TextMatchFn& match) {
  for (std::size_t start = 0, n = 0; start < bytes.size(); ++n) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view line;
    if (!LineAsRead(bytes.substr(start, end - start), copy, line)) return;
    FindInLine(finder, item, static_cast<int>(n), line, match);
    start = end + 1;
  }
}

}  // namespace

void FindInReports(const std::filesystem::path& folder, const std::vector<ListItem>& items, const TextFinder& finder,
                   const TextMatchFn& match) {
  if (finder.empty() || !finder.CanMatchInLines()) return;
  ReportFiles files(folder);
  std::optional<NeedlePair> pair;  // chosen from the first file read
  bool dense = false;              // places on half the first file's lines or more: every line is read
  WholeFile whole;
  std::vector<std::size_t> places;
  std::string copy;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name.empty()) continue;
    const std::filesystem::path file = files.Find(items[i].name);
    if (file.empty()) continue;
    const int e = whole.Read(file);
    std::string_view bytes = whole.bytes();
    if (e) bytes = bytes.substr(0, bytes.rfind('\n') + 1);  // none when there is no LF
    if (dense) {
      FindInLines(bytes, static_cast<int>(i), finder, copy, match);
    } else {
      const bool first = !pair;
      if (first) pair = finder.RarestPair(bytes);
      FindInBytes(bytes, static_cast<int>(i), finder, *pair, places, copy, match);
      dense = first && 2 * places.size() > CountLineEnds(bytes);
    }
    if (e) ThrowFileError(e, file);
  }
}

void ForEachReportLine(const std::filesystem::path& folder, const std::vector<ListItem>& items,
                       const ReportLineFn& line) {
  ReportFiles files(folder);
  WholeFile whole;
  std::string copy;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name.empty()) continue;
    const std::filesystem::path file = files.Find(items[i].name);
    if (file.empty()) continue;
    const int e = whole.Read(file);
    std::string_view bytes = whole.bytes();
    if (e) bytes = bytes.substr(0, bytes.rfind('\n') + 1);
    for (std::size_t start = 0, n = 0; start < bytes.size(); ++n) {
      const std::size_t lf = bytes.find('\n', start);
      const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
      std::string_view text;
      if (!LineAsRead(bytes.substr(start, end - start), copy, text)) break;
      line(static_cast<int>(i), static_cast<int>(n), text);
      start = end + 1;
    }
    if (e) ThrowFileError(e, file);
  }
}

}  // namespace pm
