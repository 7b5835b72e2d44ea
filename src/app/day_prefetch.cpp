#include "app/day_prefetch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/session.h"
#include "app/working_folder.h"
#include "store/files.h"
#include "store/os_file.h"
#include "store/user_id.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

constexpr unsigned char kStoredMark = 0xEF;  // the stored byte of the field mark 0x01

// Stored bytes of the text (the data file past its header), by their
// offsets in the text: [from, end) and the (up to) three before `from`,
// which tell whether a byte is a field's.
struct Window {
  std::vector<unsigned char> bytes;
  std::uint64_t begin = 0, from = 0, end = 0;  // bytes[0] is the byte at `begin`

  void Fill(InFile& dat, std::uint64_t at, std::uint64_t to) {
    from = at;
    begin = at - std::min<std::uint64_t>(at, 3);
    bytes.resize(static_cast<std::size_t>(to - begin));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t n = dat.ReadAt(bytes.data() + got, bytes.size() - got, kDataBlockSize + begin + got);
      if (n == 0) break;
      got += n;
    }
    end = std::max(from, begin + got);
  }
  unsigned char operator[](std::uint64_t at) const { return bytes[static_cast<std::size_t>(at - begin)]; }
  const unsigned char* at(std::uint64_t offset) const { return bytes.data() + (offset - begin); }
  // Whether the byte at `offset` (from <= offset < end) stands in an
  // identifier field: a mark among the three bytes before it starts one.
  bool InField(std::uint64_t offset) const {
    for (std::uint64_t k = 1; k <= 3 && k <= offset; ++k)
      if ((*this)[offset - k] == kStoredMark) return true;
    return false;
  }
  bool LineEndAt(std::uint64_t offset) const { return (*this)[offset] == TransformByte('\n') && !InField(offset); }
  // The first of `stored` in [offset, end), or `end`.
  std::uint64_t Find(unsigned char stored, std::uint64_t offset) const {
    if (offset >= end) return end;
    const void* hit = std::memchr(at(offset), stored, static_cast<std::size_t>(end - offset));
    return hit ? begin + static_cast<std::uint64_t>(static_cast<const unsigned char*>(hit) - bytes.data()) : end;
  }
};

constexpr std::size_t kWindowBytes = 256 * 1024;
constexpr std::size_t kSideBytes = 16 * 1024;

// The start of the line that holds `offset`: just past the last line end
// before it, but not before `floor` (a line's start).
std::uint64_t LineStartOf(InFile& dat, const Window& w, Window& side, std::uint64_t floor, std::uint64_t offset) {
  const auto last_end_in = [](const Window& in, std::uint64_t lo, std::uint64_t hi) -> std::optional<std::uint64_t> {
    for (std::uint64_t i = hi; i > lo; --i)
      if (in.LineEndAt(i - 1)) return i - 1;
    return std::nullopt;
  };
  const std::uint64_t lo = std::max(floor, w.from);
  if (const auto lf = last_end_in(w, lo, offset)) return *lf + 1;
  for (std::uint64_t hi = lo; hi > floor;) {
    // A line longer than the window: read back for its start.
    const std::uint64_t from = std::max<std::uint64_t>(floor, hi - std::min<std::uint64_t>(hi, kSideBytes));
    side.Fill(dat, from, hi);
    if (side.end < hi) throw std::runtime_error("unread");
    if (const auto lf = last_end_in(side, from, hi)) return *lf + 1;
    hi = from;
  }
  return floor;
}

// Where the line that holds `offset` ends: its line end, or `limit` (the end
// of the text's piece, or less where the file ends).
std::uint64_t LineEndOf(InFile& dat, const Window& w, Window& side, std::uint64_t offset, std::uint64_t limit) {
  const auto first_end_in = [](const Window& in, std::uint64_t lo) -> std::optional<std::uint64_t> {
    for (std::uint64_t i = in.Find(TransformByte('\n'), lo); i < in.end; i = in.Find(TransformByte('\n'), i + 1))
      if (!in.InField(i)) return i;
    return std::nullopt;
  };
  if (const auto lf = first_end_in(w, offset)) return *lf;
  for (std::uint64_t lo = w.end; lo < limit;) {
    side.Fill(dat, lo, std::min<std::uint64_t>(limit, lo + kSideBytes));
    if (const auto lf = first_end_in(side, lo)) return *lf;
    if (side.end == lo) return lo;  // the file ends
    lo = side.end;
  }
  return std::min(limit, w.end);
}

// The marker lines of a piece of the text, [begin, end), that starts at a
// line's start, found in the stored bytes: a marker line holds a 0x0C or a
// 0x02 outside the identifier fields, and only such lines (and a 0x1A, which
// may end the text) are decoded, as a split reads them. Throws what `dat`
// throws.
MarkerLines ScanPiece(InFile& dat, const std::string& user_id, std::uint64_t begin, std::uint64_t end) {
  MarkerLines piece{{}, end, false};
  const unsigned char wanted[] = {TransformByte(0x0C), TransformByte(0x02), TransformByte(0x1A)};
  Window w, side;
  std::uint64_t floor = begin;  // a line's start; no line starts between it and the next candidate
  std::uint64_t at = begin;
  std::optional<std::uint64_t> file_end;  // where the file ends short of the piece
  while (at < end && !file_end) {
    const std::uint64_t to = std::min<std::uint64_t>(end, at + kWindowBytes);
    w.Fill(dat, at, to);
    if (w.end < to) file_end = w.end;
    std::uint64_t next[3];
    for (std::size_t k = 0; k < 3; ++k) next[k] = w.Find(wanted[k], at);
    std::uint64_t scan = at;
    for (;;) {
      for (std::size_t k = 0; k < 3; ++k)
        if (next[k] < scan) next[k] = w.Find(wanted[k], scan);
      const std::uint64_t c = *std::min_element(std::begin(next), std::end(next));
      if (c >= w.end) break;
      if (w.InField(c)) {
        scan = c + 1;
        continue;
      }
      const std::uint64_t line_start = LineStartOf(dat, w, side, floor, c);
      if (line_start == c && w[c] == TransformByte(0x1A)) {  // a 0x1A that starts a line ends the text
        piece.end = c;
        piece.ended = true;
        return piece;
      }
      const std::uint64_t line_end = LineEndOf(dat, w, side, c, end);
      std::string line;
      if (line_start >= w.begin && line_end <= w.end) {
        line.assign(reinterpret_cast<const char*>(w.at(line_start)), static_cast<std::size_t>(line_end - line_start));
      } else {
        side.Fill(dat, line_start, line_end);
        line.assign(reinterpret_cast<const char*>(side.at(line_start)),
                    static_cast<std::size_t>(side.end - line_start));
      }
      // The line as a reader gives it: decoded from outside any field, its
      // CRs dropped, and a 0x1A within it dropping the rest.
      DataDecoder(user_id).Decode(reinterpret_cast<unsigned char*>(line.data()), line.size());
      if (const std::size_t sub = line.find('\x1A'); sub != std::string::npos) line.resize(sub);
      std::erase(line, '\r');
      if (std::string name = MarkerName(line); !name.empty()) piece.markers.emplace_back(line_start, std::move(name));
      floor = scan = line_end + 1;
    }
    at = std::max(w.end, scan);
  }
  // The piece lies within the size the file had: one that ends short of it
  // was cut while it was read, and what was read is not the day.
  if (file_end) throw std::runtime_error("unread");
  return piece;
}

// The first line's start at or after `from` (an offset in the text): just
// past a LF that is no identifier character. `text_size` when there is none.
std::uint64_t LineStartFrom(InFile& dat, std::uint64_t from, std::uint64_t text_size) {
  Window w;
  for (std::uint64_t at = from; at < text_size; at = w.end) {
    w.Fill(dat, at, std::min<std::uint64_t>(text_size, at + 64 * 1024));
    if (w.end == at) break;
    for (std::uint64_t i = w.Find(TransformByte('\n'), at); i < w.end; i = w.Find(TransformByte('\n'), i + 1))
      if (!w.InField(i)) return i + 1;
  }
  return text_size;
}

// The marker lines of the text in pieces, each read on a thread of its own
// (every line starts outside a field, so a piece that starts at a line's
// start reads as the whole text would there).
std::vector<MarkerLines> FindMarkerLinesInPieces(InFile& dat, const std::string& user_id, std::uint64_t text_size,
                                                 std::size_t piece_count) {
  constexpr std::uint64_t kPieceBytes = 8u << 20;
  const unsigned threads = std::max(1u, std::min(8u, os::UsableCores()));
  const auto count = piece_count > 0
                         ? piece_count
                         : static_cast<std::size_t>(std::clamp<std::uint64_t>(text_size / kPieceBytes, 1, threads));
  std::vector<std::uint64_t> starts{0};
  for (std::size_t i = 1; i < count; ++i)
    starts.push_back(std::max(starts.back(), LineStartFrom(dat, text_size * i / count, text_size)));
  starts.push_back(text_size);

  std::vector<MarkerLines> pieces(count);
  std::vector<char> failed(count, 0);
  const auto read_piece = [&](std::size_t i) {
    try {
      pieces[i] = ScanPiece(dat, user_id, starts[i], starts[i + 1]);
    } catch (const std::exception&) {
      failed[i] = 1;
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count; ++i) helpers.emplace_back(read_piece, i);
  read_piece(0);
  for (std::thread& t : helpers) t.join();
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) throw std::runtime_error("unread");
  return pieces;
}

bool SizeAndTime(const fs::path& file, std::uintmax_t& size, fs::file_time_type& modified) {
  std::error_code ec, ec2;
  size = fs::file_size(file, ec);
  modified = fs::last_write_time(file, ec2);
  return !ec && !ec2;
}

}  // namespace

DayPrefetch::DayPrefetch(const fs::path& working_folder, std::size_t pieces)
    : pieces_(pieces), thread_([this, working_folder] { Run(working_folder); }) {}

DayPrefetch::~DayPrefetch() {
  if (thread_.joinable()) thread_.join();
}

PrefetchedDay* DayPrefetch::Take() {
  if (thread_.joinable()) thread_.join();
  return day_.get();
}

void DayPrefetch::Run(const fs::path& folder) {
  try {
    auto day = std::make_unique<PrefetchedDay>();
    day->dat = InFolder(folder, "Data/Pacemark.DAT");
    if (!FileExists(day->dat) || !SizeAndTime(day->dat, day->size, day->modified)) return;
    if (day->size < kDataBlockSize) return;  // the start-up reports it
    // The identifier the start-up will stamp: the stored one, else the default.
    day->user_id = ReadUserId(InFolder(folder, kUserIdFile));
    if (day->user_id.empty()) day->user_id = kDefaultUserId;
    // Read rather than mapped: a data file cut short by another program while
    // it is read must fail the read-ahead, not end the program.
    InFile dat(day->dat);
    std::array<unsigned char, kDataBlockSize> block{};
    if (dat.ReadAt(block.data(), block.size(), 0) != block.size()) return;
    day->header.blocks_expected = static_cast<std::uint32_t>(block[0] | (block[1] << 8));
    day->header.day_number = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
    // The text is as long as the blocks the file holds.
    day->text_size = std::min<std::uint64_t>(static_cast<std::uint64_t>(day->header.blocks_expected) * kDataBlockSize,
                                             day->size - kDataBlockSize);
    day->header.blocks_found = static_cast<std::uint32_t>(day->text_size / kDataBlockSize);
    RegisterReports(FindMarkerLinesInPieces(dat, day->user_id, day->text_size, pieces_), day->registry, day->segments);
    try {
      const fs::path opt = InFolder(folder, "Exec/Pacemark.OPT");
      if (FileExists(opt)) ReadSettings(opt, day->settings);
      day->catalogue = BuildReportList(folder, day->registry, day->settings, /*refresh_e=*/false);
      day->listed = true;
    } catch (const std::exception&) {
      // The start-up builds the list.
    }
    std::uintmax_t size = 0;
    fs::file_time_type modified;
    if (!SizeAndTime(day->dat, size, modified) || size != day->size || modified != day->modified) return;
    day_ = std::move(day);
  } catch (const std::exception&) {
    // No day read ahead: the start-up reads it itself and reports what fails.
  }
}

bool StillTheDay(const PrefetchedDay& day, const fs::path& dat, const DecodeResult& header,
                 const std::string& user_id) {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  return dat == day.dat && user_id == day.user_id && header.blocks_expected == day.header.blocks_expected &&
         header.day_number == day.header.day_number && SizeAndTime(dat, size, modified) && size == day.size &&
         modified == day.modified;
}

}  // namespace pm
