#include "find/day_find.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "find/place_scan.h"
#include "find/text_scan.h"
#include "store/files.h"
#include "store/os_file.h"
#include "store/performance_limit.h"
#include "store/report_split.h"

namespace pm {

namespace {

// A stretch of the text that belongs to one report, from a marker line to
// the next report's; a report continued after another has several.
struct ReportPart {
  std::size_t start, end;
  std::uint32_t next = 0;  // the report's next part + 1, 0 for none
};

// Where a find stands in one report that holds a match: its lines are
// numbered only when a match needs the number, counting on from where the
// last one left off.
struct FindCursor {
  std::uint32_t part;  // the part that pos lies in
  std::size_t pos;     // the lines before it are counted
  int lines = 0;       // the lines the report file gets before pos
  std::optional<PerformanceLimit> rule;
};

// Counts the lines of `text` in [cursor.pos, to) that the report file gets,
// feeding them to the shortening where there is one: one by one only where
// its state depends on them, in bulk up to the next box corner elsewhere.
void CountLines(std::string_view text, FindCursor& c, std::size_t to, std::string& copy) {
  std::size_t p = c.pos;
  while (p < to) {
    if (!c.rule) {
      c.lines += static_cast<int>(CountLineEnds(text.substr(p, to - p)));
      p = to;
      break;
    }
    if (const int settled = c.rule->Settled(); settled != 0) {
      const std::size_t corner = FindEitherByte(text.substr(p, to - p), 0xDA, 0xC0);
      std::size_t start = to;
      if (corner != std::string_view::npos) {
        const std::size_t r = text.rfind('\n', p + corner);
        start = r == std::string_view::npos || r < p ? p : r + 1;
      }
      if (settled > 0) c.lines += static_cast<int>(CountLineEnds(text.substr(p, start - p)));
      p = start;
      if (p >= to) break;
    }
    const std::size_t lf = text.find('\n', p);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line;
    LineAsRead(text.substr(p, end - p), copy, line);  // the text's end is never before `to`
    if (c.rule->Keep(PerformanceLimit::Cut(line))) ++c.lines;
    p = end + 1;
  }
  c.pos = p;
}

// Brings the cursor to `to`, a line's start in the report's last part.
void Advance(std::string_view text, const std::vector<ReportPart>& parts, FindCursor& c, std::size_t to,
             std::string& copy) {
  while (parts[c.part].next != 0) {
    CountLines(text, c, parts[c.part].end, copy);
    c.part = parts[c.part].next - 1;
    c.pos = parts[c.part].start;
  }
  CountLines(text, c, to, copy);
}

// The names a find registers, by the rules of ReportOf (a name seen before,
// ignoring case, is that report again; one whose twin would be another
// report's twin stays an ordinary line) in one flat table: a day's names
// cost microseconds, not a map entry each. The key is the folded twin name:
// equal for equal names and for names whose twins would clash.
class FindNames {
 public:
  FindNames(std::vector<std::string>& registry, std::size_t expected) : registry_(registry) {
    std::size_t size = 64;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, 0);
  }
  // The registry index of a name seen before (`seen`), or where a new one
  // would go; nullopt when its twin would clash.
  std::optional<std::size_t> Find(std::string_view name, bool& seen) const {
    const Key key(name);
    for (std::size_t i = key.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == 0) {
        seen = false;
        return registry_.size();
      }
      const std::string& other = registry_[slots_[i] - 1];
      const Key known(other);
      if (known.hash != key.hash || known.view() != key.view()) continue;
      seen = true;
      // The same twin: the same report when the names agree at the third
      // character too (ignoring case), else a clash.
      if (FoldAscii(other[2]) == FoldAscii(name[2])) return slots_[i] - 1;
      return std::nullopt;
    }
  }
  void Add(std::string name) {
    registry_.push_back(std::move(name));
    if (2 * registry_.size() > slots_.size()) {
      slots_.assign(2 * slots_.size(), 0);
      for (std::size_t r = 0; r < registry_.size(); ++r) Put(r);
    } else {
      Put(registry_.size() - 1);
    }
  }

 private:
  static char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  // The folded twin name (names are 3 to 15 characters) and its hash.
  struct Key {
    explicit Key(std::string_view name) : size(std::min(name.size(), sizeof bytes)) {
      std::uint64_t h = 1469598103934665603ull;  // FNV-1a
      for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i == 2 ? '~' : FoldAscii(name[i]);
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
      }
      hash = static_cast<std::size_t>(h ^ (h >> 29));
    }
    std::string_view view() const { return {bytes, size}; }
    char bytes[16];
    std::size_t size;
    std::size_t hash;
  };
  void Put(std::size_t r) {
    std::size_t i = Key(registry_[r]).hash & (slots_.size() - 1);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = static_cast<std::uint32_t>(r + 1);
  }
  std::vector<std::string>& registry_;
  std::vector<std::uint32_t> slots_;  // registry index + 1; 0 is empty
};

// A registering read of the whole text at once that also finds `finder`
// (when not null): only the lines that may mark a report or hold a match
// are read as lines; the line numbers are counted where a match is.
void FindPass(std::string_view bytes, const SplitTrim* trim, const ReportSplit* split,
              std::vector<std::string>& registry, const TextFinder* finder, const FoundLine& found) {
  constexpr std::size_t kSample = 16 * 1024;
  const NeedlePair pair = finder ? finder->RarestPair(bytes.substr(0, kSample)) : NeedlePair{};
  const NeedlePair* const wanted_pair = finder ? &pair : nullptr;
  constexpr std::size_t kExpected = 1024;  // a day's reports, for room made at once
  registry.reserve(kExpected);
  FindNames names(registry, kExpected);
  std::vector<ReportPart> parts;
  std::vector<std::uint32_t> first_part, last_part;  // by registry index: its first and last part + 1
  std::vector<std::uint32_t> cursor_of;              // by registry index: its cursor + 1, 0 until it holds a match
  std::vector<std::uint8_t> trimmed_of;              // by registry index: 1 shortened, 2 not, 0 not known yet
  for (auto* v : {&first_part, &last_part, &cursor_of}) v->reserve(kExpected);
  trimmed_of.reserve(kExpected);
  parts.reserve(kExpected);
  std::vector<FindCursor> cursors;
  std::optional<std::size_t> at;
  std::string copy, cursor_copy;
  std::size_t next_line = 0;  // the places before it lie in lines already read

  // One place of the text: its line read when it may mark a report or hold
  // a match. False when the line ends the text.
  auto visit = [&](std::size_t place) {
    if (place < next_line) return true;
    if (finder) {
      // A pair's place whose bytes plainly do not hold the needle: no line
      // to read for it.
      const char b = bytes[place];
      if (b != '\x0C' && b != '\x02' && b != '\x1A' && place >= pair.offset &&
          finder->RawMatchAt(bytes, place - pair.offset) == 0)
        return true;
    }
    const auto [start, end] = LineAround(bytes, place, next_line);
    next_line = end + 1;
    std::string_view line;
    if (!LineAsRead(bytes.substr(start, end - start), copy, line)) return false;
    if (std::string name = MarkerName(line); !name.empty()) {
      bool seen = false;
      std::optional<std::size_t> next = names.Find(name, seen);
      // A text split from elsewhere may sit in the folder under a report's
      // name: that name stays an ordinary line, as in the split.
      if (next && !seen && split && split->TextUnderName(name)) next.reset();
      if (next && !seen) {
        names.Add(std::move(name));
        first_part.push_back(0);
        last_part.push_back(0);
        cursor_of.push_back(0);
        trimmed_of.push_back(0);
      }
      if (next && next != at) {
        if (at) parts[last_part[*at] - 1].end = start;
        at = next;
        parts.push_back(ReportPart{start, bytes.size()});
        if (last_part[*at] != 0) parts[last_part[*at] - 1].next = static_cast<std::uint32_t>(parts.size());
        if (first_part[*at] == 0) first_part[*at] = static_cast<std::uint32_t>(parts.size());
        last_part[*at] = static_cast<std::uint32_t>(parts.size());
      }
    }
    // A line without a match leaves the count to the next one with a match.
    if (!at || !finder || !finder->Matches(line)) return true;
    if (trimmed_of[*at] == 0) trimmed_of[*at] = trim && trim->wanted && trim->wanted(registry[*at]) ? 1 : 2;
    const bool trimmed = trimmed_of[*at] == 1;
    const std::string_view kept = trimmed ? PerformanceLimit::Cut(line) : line;
    if (trimmed && !finder->Matches(kept)) return true;
    if (cursor_of[*at] == 0) {
      const std::uint32_t first = first_part[*at] - 1;
      cursors.push_back(FindCursor{first, parts[first].start, 0, std::nullopt});
      if (trimmed) cursors.back().rule.emplace(trim->limit);
      cursor_of[*at] = static_cast<std::uint32_t>(cursors.size());
    }
    FindCursor& c = cursors[cursor_of[*at] - 1];
    Advance(bytes, parts, c, start, cursor_copy);
    const bool keep = !c.rule || c.rule->Keep(kept);
    c.pos = std::min(end + 1, bytes.size());
    if (keep) found(*at, c.lines++, kept);
    return true;
  };

  // The text a piece at a time, each piece's lines read while its bytes
  // are still at hand; on a long day the pieces ahead are searched on the
  // other cores meanwhile.
  PlaceScan scan(bytes, wanted_pair, PlaceScan::HelpersFor(bytes.size(), os::UsableCores()));
  for (std::size_t piece = 0; piece < scan.pieces(); ++piece) {
    const std::vector<std::size_t>& places = scan.Piece(piece);
    for (auto it = places.begin(); it != places.end(); ++it) {
      // A line read passes over the other places in it at once.
      if (*it < next_line && (it = std::lower_bound(it, places.end(), next_line)) == places.end()) break;
      if (!visit(*it)) return;
    }
  }
}

}  // namespace

void ScanAndFind(const ReportSplit& split, std::vector<std::string>& registry, const TextFinder& finder,
                 const FoundLine& found) {
  registry.clear();
  const MappedFile file(split.Text());
  FindPass(file.bytes(), split.Trim(), &split, registry,
           finder.empty() || !finder.CanMatchInLines() ? nullptr : &finder, found);
}

namespace {

// The report a marker line starts in a text read piece by piece, and how
// many lines each report has had so far.
class PieceReports {
 public:
  explicit PieceReports(std::vector<std::string>& registry) : names_(registry, 1024) { registry.clear(); }
  // A line that begins at `start` of the piece, all lines before it in the
  // piece since the last one counted.
  void Line(std::string_view piece, std::size_t start, std::string_view line) {
    CountTo(piece, start);
    if (std::string name = MarkerName(line); !name.empty()) {
      bool seen = false;
      if (const std::optional<std::size_t> next = names_.Find(name, seen)) {
        if (!seen) {
          names_.Add(std::move(name));
          lines_.push_back(0);
        }
        at_ = next;
      }
    }
  }
  // Counts the piece's lines from the last one counted up to `to`.
  void CountTo(std::string_view piece, std::size_t to) {
    if (at_) lines_[*at_] += static_cast<int>(CountLineEnds(piece.substr(counted_, to - counted_)));
    counted_ = to;
  }
  void NextPiece() { counted_ = 0; }
  const std::optional<std::size_t>& at() const { return at_; }
  int line() const { return lines_[*at_]; }  // of the line last given, in its report

 private:
  FindNames names_;
  std::vector<int> lines_;  // by registry index
  std::optional<std::size_t> at_;
  std::size_t counted_ = 0;
};

}  // namespace

void FindInReportText(const TextPieces& pieces, std::vector<std::string>& registry, const TextFinder& finder,
                      const FoundLine& found) {
  PieceReports reports(registry);
  const bool searching = !finder.empty() && finder.CanMatchInLines();
  std::optional<NeedlePair> pair;
  std::vector<std::size_t> places;
  std::string copy;
  for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) {
    if (searching && !pair) pair = finder.RarestPair(piece.substr(0, 16 * 1024));
    places.clear();
    FindTextPlaces(piece, 0, piece.size(), pair ? &*pair : nullptr, places);
    std::size_t next_line = 0;
    for (auto it = places.begin(); it != places.end(); ++it) {
      if (*it < next_line && (it = std::lower_bound(it, places.end(), next_line)) == places.end()) break;
      const std::size_t place = *it;
      const char b = piece[place];
      if (b != '\x0C' && b != '\x02' && b != '\x1A' && place >= pair->offset &&
          finder.RawMatchAt(piece, place - pair->offset) == 0)
        continue;
      const auto [start, end] = LineAround(piece, place, next_line);
      next_line = end + 1;
      std::string_view line;
      if (!LineAsRead(piece.substr(start, end - start), copy, line)) return;
      reports.Line(piece, start, line);
      if (searching && reports.at() && finder.Matches(line)) found(*reports.at(), reports.line(), line);
    }
    reports.CountTo(piece, piece.size());
    reports.NextPiece();
  }
}

void VisitReportText(const TextPieces& pieces, std::vector<std::string>& registry, const FoundLine& visit) {
  PieceReports reports(registry);
  std::string copy;
  for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) {
    for (std::size_t start = 0; start < piece.size();) {
      const std::size_t lf = piece.find('\n', start);
      const std::size_t end = lf == std::string_view::npos ? piece.size() : lf;
      std::string_view line;
      if (!LineAsRead(piece.substr(start, end - start), copy, line)) return;
      reports.Line(piece, start, line);
      if (reports.at()) visit(*reports.at(), reports.line(), line);
      start = end + 1;
    }
    reports.CountTo(piece, piece.size());
    reports.NextPiece();
  }
}

TextPieces WholeText(std::string_view bytes) {
  return [bytes, given = false]() mutable {
    if (given) return std::string_view();
    given = true;
    return bytes;
  };
}

}  // namespace pm
