#include "app/day_prefetch.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "app/session.h"
#include "app/working_folder.h"
#include "store/files.h"
#include "store/user_id.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

// The first line's start at or after `from` (an offset in the text): just
// past a LF that is no identifier character, that is one with no field mark
// among the three stored bytes before it. `text_size` when there is none.
std::uint64_t LineStartFrom(InFile& dat, std::uint64_t from, std::uint64_t text_size) {
  constexpr unsigned char kStoredMark = 0xEF;
  const unsigned char stored_lf = TransformByte('\n');
  constexpr std::size_t kLook = 64 * 1024;
  std::vector<unsigned char> bytes(kLook + 3);
  std::uint64_t at = from;
  while (at < text_size) {
    const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(at, 3));
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kLook, text_size - at)) + back;
    const std::size_t got = dat.ReadAt(bytes.data(), want, kDataBlockSize + at - back);
    if (got <= back) break;
    for (std::size_t i = back; i < got; ++i) {
      if (bytes[i] != stored_lf) continue;
      const std::size_t first = i >= 3 ? i - 3 : 0;
      if (std::find(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                    kStoredMark) == bytes.begin() + static_cast<std::ptrdiff_t>(i))
        return at + (i - back) + 1;
    }
    at += got - back;
  }
  return text_size;
}

// The marker lines of the text in pieces, each read on a thread of its own
// (the decoding is byte by byte and every line starts outside a field, so a
// piece that starts at a line's start reads as the whole text would there).
std::vector<MarkerLines> FindMarkerLinesInPieces(InFile& dat, const std::string& user_id, std::uint64_t text_size,
                                                 std::size_t piece_count) {
  constexpr std::uint64_t kPieceBytes = 8u << 20;
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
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
      DecodedText text(
          [&dat](void* buffer, std::size_t n, std::uint64_t offset) { return dat.ReadAt(buffer, n, offset); }, user_id,
          starts[i], starts[i + 1]);
      pieces[i] = FindMarkerLines(text, starts[i], starts[i + 1]);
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

const PrefetchedDay* DayPrefetch::Take() {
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
