#include "find/day_find.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "find/place_scan.h"
#include "find/text_scan.h"
#include "store/files.h"
#include "store/name_hash.h"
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

// Counts the lines of `text` in [cursor.pos, to) that the report file gets:
// in bulk without a shortening; with one, line by line from stop to stop
// (LineStops), since a report's boxes come every few lines and most lines
// end in CR LF with no other stop, or hold one corner, a box's top or its
// bottom. Other lines are read as the reader reads them.
void CountLines(std::string_view text, FindCursor& c, std::size_t to, LineStops& stops, std::string& copy) {
  std::size_t p = c.pos;
  if (!c.rule) {
    if (p < to) c.lines += static_cast<int>(CountLineEnds(text.substr(p, to - p)));
    c.pos = std::max(p, to);
    return;
  }
  PerformanceLimit& rule = *c.rule;
  // The end of a line whose stop is at q, past its LF: npos unless it ends
  // there (an LF, or a CR before one).
  const auto line_end = [&](std::size_t q) {
    if (q == std::string_view::npos) return std::string_view::npos;
    if (text[q] == '\n') return q + 1;
    return text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n' ? q + 2 : std::string_view::npos;
  };
  while (p < to) {
    const std::size_t q = stops.From(p);
    if (const std::size_t next = line_end(q); next != std::string_view::npos) {
      // A plain line: outside a box kept, in a box past its limit dropped
      // (and either way it leaves the rule as it is), else for the rule.
      const int settled = rule.Settled();
      if (settled > 0 || (settled == 0 && rule.KeepPlain(PerformanceLimit::Cut(text.substr(p, q - p))))) ++c.lines;
      p = next;
      continue;
    }
    if (const auto corner = static_cast<unsigned char>(text[q]); corner == 0xDA || corner == 0xC0) {
      // One corner and then the line's end: only there can the line hold
      // a box's top or bottom, each of which has one corner, its first.
      const std::size_t r = stops.From(q + 1);
      if (const std::size_t next = line_end(r); next != std::string_view::npos) {
        const std::string_view line = PerformanceLimit::Cut(text.substr(p, r - p));
        const std::string_view from_corner = line.substr(std::min(q - p, line.size()));
        const bool top =
            corner == 0xDA && from_corner.substr(0, PerformanceLimit::kBoxTop.size()) == PerformanceLimit::kBoxTop;
        const bool bottom = corner == 0xC0 &&
                            from_corner.substr(0, PerformanceLimit::kBoxBottom.size()) == PerformanceLimit::kBoxBottom;
        if (rule.KeepSeen(line, top, bottom)) ++c.lines;
        p = next;
        continue;
      }
    }
    const std::size_t lf = text.find('\n', p);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line;
    LineAsRead(text.substr(p, end - p), copy, line);  // the text's end is never before `to`
    if (rule.Keep(PerformanceLimit::Cut(line))) ++c.lines;
    p = end + 1;
  }
  c.pos = p;
}

// Brings the cursor to `to`, a line's start in the report's last part.
void Advance(std::string_view text, const std::vector<ReportPart>& parts, FindCursor& c, std::size_t to,
             LineStops& stops, std::string& copy) {
  while (parts[c.part].next != 0) {
    CountLines(text, c, parts[c.part].end, stops, copy);
    c.part = parts[c.part].next - 1;
    c.pos = parts[c.part].start;
  }
  CountLines(text, c, to, stops, copy);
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
      for (std::size_t i = 0; i < size; ++i) bytes[i] = i == 2 ? '~' : FoldAscii(name[i]);
      hash = HashName(view());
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

// A byte that may mark a report (form feed, STX) or cut a line (0x1A).
inline bool IsMarkByte(char b) { return b == '\x0C' || b == '\x02' || b == '\x1A'; }

// What the reader of the text hands the line counter, in text order: a
// part of a report begins at `start`, or a line [start, end) of a report
// holds a match (the part the report file keeps of it, `kept`, in the text
// or, where the line had to be copied, in the batch's copies).
struct FindEvent {
  std::uint32_t report;
  bool match;
  bool trimmed;  // a match's report is shortened
  bool copied;
  std::size_t start, end;
  std::size_t kept_at, kept_size;
};
struct FindBatch {
  std::vector<FindEvent> events;
  std::string copies;
};

// Numbers the matching lines as their report files will: the parts of
// each report replayed from the events, a cursor for each report that
// holds a match counting its lines on from its last match.
class LineCounter {
 public:
  LineCounter(std::string_view bytes, const SplitTrim* trim, const FoundLine& found)
      : bytes_(bytes), trim_(trim), found_(found), stops_(bytes) {}

  void Take(const FindBatch& batch) {
    for (const FindEvent& e : batch.events) {
      if (e.report >= first_part_.size()) {
        first_part_.resize(e.report + 1, 0);
        last_part_.resize(e.report + 1, 0);
        cursor_of_.resize(e.report + 1, 0);
      }
      e.match ? Match(e, batch) : Part(e);
    }
  }

 private:
  void Part(const FindEvent& e) {
    if (at_) parts_[last_part_[*at_] - 1].end = e.start;
    at_ = e.report;
    parts_.push_back(ReportPart{e.start, bytes_.size()});
    const auto added = static_cast<std::uint32_t>(parts_.size());
    if (last_part_[e.report] != 0) parts_[last_part_[e.report] - 1].next = added;
    if (first_part_[e.report] == 0) first_part_[e.report] = added;
    last_part_[e.report] = added;
  }
  void Match(const FindEvent& e, const FindBatch& batch) {
    const std::string_view kept = (e.copied ? std::string_view(batch.copies) : bytes_).substr(e.kept_at, e.kept_size);
    if (cursor_of_[e.report] == 0) {
      const std::uint32_t first = first_part_[e.report] - 1;
      cursors_.push_back(FindCursor{first, parts_[first].start, 0, std::nullopt});
      if (e.trimmed) cursors_.back().rule.emplace(trim_->limit);
      cursor_of_[e.report] = static_cast<std::uint32_t>(cursors_.size());
    }
    FindCursor& c = cursors_[cursor_of_[e.report] - 1];
    Advance(bytes_, parts_, c, e.start, stops_, copy_);
    const bool keep = !c.rule || c.rule->Keep(kept);
    c.pos = std::min(e.end + 1, bytes_.size());
    if (keep) found_(e.report, c.lines++, kept);
  }

  std::string_view bytes_;
  const SplitTrim* trim_;
  const FoundLine& found_;
  LineStops stops_;
  std::string copy_;
  std::vector<ReportPart> parts_;
  std::vector<std::uint32_t> first_part_, last_part_;  // by registry index: its first and last part + 1
  std::vector<std::uint32_t> cursor_of_;               // by registry index: its cursor + 1, 0 until it holds a match
  std::vector<FindCursor> cursors_;
  std::optional<std::uint32_t> at_;
};

// The counter on a thread of its own where the process has a core for it,
// so that a needle on many lines of a long day costs the reader no more
// than reading those lines: batches of events go to it and come back
// empty. Without the thread, each batch is counted when full.
class CountingPipe {
 public:
  // `scan` (may be null): a scan the thread may help far ahead.
  CountingPipe(LineCounter& counter, bool threaded, PlaceScan* scan) : counter_(counter) {
    filling_ = Fresh();
    if (!threaded) return;
    try {
      thread_ = std::thread([this] { Count(); });
      if (scan) scan->FarHelpWanted();
      scan_ = scan;
    } catch (const std::system_error&) {
      // no thread to be had: the batches are counted here
    }
  }
  ~CountingPipe() { Join(); }
  CountingPipe(const CountingPipe&) = delete;
  CountingPipe& operator=(const CountingPipe&) = delete;

  FindBatch& batch() { return *filling_; }
  // The reader has moved on to piece `piece`: far help may have more to do.
  void Nudge(std::size_t piece) {
    if (!scan_) return;
    pieces_read_.store(piece, std::memory_order_relaxed);
    ready_.notify_one();
  }
  // After each event added: hands on a full batch.
  void Added() {
    if (filling_->events.size() >= kBatch) HandOn();
  }
  // Hands on what is left and waits until all is counted; rethrows what
  // the counter threw.
  void Finish() {
    HandOn();
    Join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Closes the pipe and waits for the thread, which counts what is left.
  void Join() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }
  static constexpr std::size_t kBatch = 512;
  std::unique_ptr<FindBatch> Fresh() {
    std::unique_ptr<FindBatch> b;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!spare_.empty()) {
        b = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!b) {
      b = std::make_unique<FindBatch>();
      b->events.reserve(kBatch);
    }
    b->events.clear();
    b->copies.clear();
    return b;
  }
  void HandOn() {
    if (filling_->events.empty()) return;
    if (!thread_.joinable()) {
      counter_.Take(*filling_);
      filling_->events.clear();
      filling_->copies.clear();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      full_.push_back(std::move(filling_));
      ++handed_;
    }
    ready_.notify_one();
    filling_ = Fresh();
  }
  void Count() {
    bool idle = false;  // far help found nothing to do since the last wake-up
    for (;;) {
      std::unique_ptr<FindBatch> b;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
          if (!full_.empty()) break;
          if (closed_) return;
          // Far help while the lines to number are few: with many the
          // counter has no time to spare, and searching would only put it
          // behind.
          if (scan_ && !idle && handed_ * kPiecesABatch <= pieces_read_.load(std::memory_order_relaxed)) {
            hold.unlock();
            idle = !scan_->HelpFar();
            hold.lock();
            continue;
          }
          ready_.wait(hold);
          idle = false;
        }
        b = std::move(full_.front());
        full_.pop_front();
      }
      if (!failure_) {
        try {
          counter_.Take(*b);
        } catch (...) {
          failure_ = std::current_exception();  // read after the join
        }
      }
      std::lock_guard<std::mutex> hold(mutex_);
      spare_.push_back(std::move(b));
    }
  }

  LineCounter& counter_;
  PlaceScan* scan_ = nullptr;
  // Far help goes on while a batch comes no more often than every so many
  // pieces read (a needle on a line in a few hundred).
  static constexpr std::size_t kPiecesABatch = 16;
  std::size_t handed_ = 0;  // batches handed on (under the mutex)
  std::atomic<std::size_t> pieces_read_{0};
  std::unique_ptr<FindBatch> filling_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<FindBatch>> full_;
  std::vector<std::unique_ptr<FindBatch>> spare_;
  bool closed_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// A registering read of the whole text at once that also finds `finder`
// (when not null): only the lines that may mark a report or hold a match
// are read as lines; the line numbers are counted where a match is.
void FindPass(std::string_view bytes, const SplitTrim* trim, const ReportSplit* split,
              std::vector<std::string>& registry, const TextFinder* finder, const FoundLine& found,
              const std::function<void()>& registered) {
  constexpr std::size_t kSample = 16 * 1024;
  const NeedlePair pair = finder ? finder->RarestPair(bytes.substr(0, kSample)) : NeedlePair{};
  const NeedlePair* const wanted_pair = finder ? &pair : nullptr;
  constexpr std::size_t kExpected = 1024;  // a day's reports, for room made at once
  registry.reserve(kExpected);
  FindNames names(registry, kExpected);
  std::vector<std::uint8_t> trimmed_of;  // by registry index: 1 shortened, 2 not, 0 not known yet
  trimmed_of.reserve(kExpected);
  std::optional<std::size_t> at;
  std::string copy;
  std::size_t next_line = 0;  // the places before it lie in lines already read
  const unsigned cores = os::UsableCores();
  const unsigned helpers = PlaceScan::HelpersFor(bytes.size(), cores);
  LineCounter counter(bytes, trim, found);
  // The scan outlives the pipe, whose thread may search it far ahead.
  PlaceScan scan(bytes, wanted_pair, helpers);
  const bool far = helpers == 0 && PlaceScan::WorthHelping(bytes.size());
  CountingPipe pipe(counter, finder && cores >= 2, far ? &scan : nullptr);

  // One place of the text: its line read when it may mark a report or hold
  // a match. False when the line ends the text.
  using Place = std::vector<std::size_t>::const_iterator;
  // `later`: the places of the piece from this one on, up to `last`; the
  // piece ends at `piece_end`.
  auto visit = [&](Place later, Place last, std::size_t piece_end) {
    const std::size_t place = *later;
    if (place < next_line) return true;
    int raw = -1;  // 1: the needle stands in the bytes at the place, 0: it plainly does not
    if (finder) {
      // A pair's place whose bytes plainly do not hold the needle: no line
      // to read for it.
      if (!IsMarkByte(bytes[place]) && place >= pair.offset &&
          (raw = finder->RawMatchAt(bytes, place - pair.offset)) == 0)
        return true;
    }
    const auto [start, end] = LineAround(bytes, place, next_line);
    next_line = end + 1;
    std::string_view line;
    if (!LineAsRead(bytes.substr(start, end - start), copy, line)) return false;
    // A line read as its own bytes holds the needle where the bytes do, if
    // that is before its end (a 0x1A cuts it): no search of the line then.
    const std::size_t hit_end = raw == 1 && line.data() == bytes.data() + start
                                    ? place - pair.offset - start + finder->size()
                                    : std::string_view::npos;
    const auto matches = [&](std::string_view l) { return hit_end <= l.size() || finder->Matches(l); };
    // Only a line that holds a form feed or an STX can mark a report, and
    // those bytes are places: the line's places tell, unless it goes on
    // past the piece.
    bool may_mark = end >= piece_end;
    for (; !may_mark && later != last && *later < end; ++later) {
      const char c = bytes[*later];
      may_mark = c == '\x0C' || c == '\x02';
    }
    if (std::string name = may_mark ? MarkerName(line) : std::string(); !name.empty()) {
      bool seen = false;
      std::optional<std::size_t> next = names.Find(name, seen);
      // A text split from elsewhere may sit in the folder under a report's
      // name: that name stays an ordinary line, as in the split.
      if (next && !seen && split && split->TextUnderName(name)) next.reset();
      if (next && !seen) {
        names.Add(std::move(name));
        trimmed_of.push_back(0);
      }
      if (next && next != at) {
        at = next;
        pipe.batch().events.push_back(FindEvent{static_cast<std::uint32_t>(*at), false, false, false, start, 0, 0, 0});
        pipe.Added();
      }
    }
    // A line without a match leaves the count to the next one with a match.
    if (!at || !finder || !matches(line)) return true;
    if (trimmed_of[*at] == 0) trimmed_of[*at] = trim && trim->wanted && trim->wanted(registry[*at]) ? 1 : 2;
    const bool trimmed = trimmed_of[*at] == 1;
    const std::string_view kept = trimmed ? PerformanceLimit::Cut(line) : line;
    if (trimmed && !matches(kept)) return true;
    FindBatch& batch = pipe.batch();
    // The line as read is the text's own bytes unless it had to be copied.
    const bool copied = kept.data() != bytes.data() + start;
    std::size_t kept_at = start;
    if (copied) {
      kept_at = batch.copies.size();
      batch.copies.append(kept);
    }
    batch.events.push_back(
        FindEvent{static_cast<std::uint32_t>(*at), true, trimmed, copied, start, end, kept_at, kept.size()});
    pipe.Added();
    return true;
  };

  // The text a piece at a time, each piece's lines read while its bytes
  // are still at hand; on a long day the pieces ahead are searched on the
  // other cores meanwhile.
  const auto read = [&] {
    for (std::size_t piece = 0; piece < scan.pieces(); ++piece) {
      const std::vector<std::size_t>& places = scan.Piece(piece);
      if (piece % 4 == 0) pipe.Nudge(piece);
      const std::size_t piece_end = scan.PieceEnd(piece);
      for (auto it = places.begin(); it != places.end(); ++it) {
        // A line read passes over the other places in it at once.
        if (*it < next_line && (it = std::lower_bound(it, places.end(), next_line)) == places.end()) break;
        if (!visit(it, places.cend(), piece_end)) return;
      }
    }
  };
  read();
  if (registered) registered();
  pipe.Finish();
}

}  // namespace

void ScanAndFind(const ReportSplit& split, std::string_view text, std::vector<std::string>& registry,
                 const TextFinder& finder, const FoundLine& found, const std::function<void()>& registered) {
  registry.clear();
  FindPass(text, split.Trim(), &split, registry, finder.empty() || !finder.CanMatchInLines() ? nullptr : &finder, found,
           registered);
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
