#include "find/place_scan.h"

#include <algorithm>
#include <system_error>

namespace pm {

namespace {

constexpr std::size_t kPiece = 128 * 1024;
// The pieces searched ahead of the reader at most: enough that a helper
// never waits on a reader slowed by a run of matching lines, few enough
// that their places stay in the cache.
constexpr std::size_t kRing = 32;
// A helper that found the ring full is woken once the reader has freed
// this many pieces, not at every piece: each wake-up is a system call.
constexpr std::size_t kWake = kRing / 4;
// Below this a helper's wake-up and the pages it maps cost more than its
// half of the search saves (measured on a 1,000-report day of 8 MB).
constexpr std::size_t kHelpedSize = 24u << 20;
constexpr unsigned kMostHelpers = 3;
// How far ahead of the reader far help begins: the reader takes a while to
// get there, and the pieces between are its own.
constexpr std::size_t kFar = 8;

}  // namespace

unsigned PlaceScan::HelpersFor(std::size_t size, unsigned cores) {
  // With one other core a helper of its own only takes turns with the
  // reader (measured slower than the reader alone at 10,000 reports): far
  // help from a thread with time to spare does better there.
  if (!WorthHelping(size) || cores < 4) return 0;
  return std::min(cores - 1, kMostHelpers);
}

bool PlaceScan::WorthHelping(std::size_t size) { return size >= kHelpedSize; }

bool PlaceScan::HelpFar() {
  const std::size_t reading = reading_.load();
  far_next_ = std::max(far_next_, reading + kFar);
  // The slot of a piece is free once the reader is past the piece before it
  // in the same slot.
  for (; far_next_ < pieces_ && far_next_ < reading + kRing; ++far_next_) {
    Slot& slot = slots_[far_next_ % kRing];
    const auto mine = static_cast<std::uint32_t>(far_next_ + 1);
    std::uint32_t before = slot.taken.load();
    if (before >= mine || !slot.taken.compare_exchange_strong(before, mine)) continue;  // the reader's already
    ScanInto(far_next_++);
    return true;
  }
  return false;
}

PlaceScan::PlaceScan(std::string_view bytes, const NeedlePair* pair, unsigned helpers)
    : bytes_(bytes), pair_(pair), pieces_((bytes.size() + kPiece - 1) / kPiece), slots_(new Slot[kRing]) {
  helpers = static_cast<unsigned>(std::min<std::size_t>(helpers, pieces_ / 2));
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the reader searches what they would have
    }
  }
}

std::size_t PlaceScan::PieceEnd(std::size_t i) const { return std::min((i + 1) * kPiece, bytes_.size()); }

PlaceScan::~PlaceScan() {
  stop_.store(true);
  reading_.store(pieces_ + kRing);  // wakes a helper that waits for room
  reading_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PlaceScan::ScanPiece(std::size_t piece, std::vector<std::size_t>& out) const {
  out.clear();
  FindTextPlaces(bytes_, piece * kPiece, PieceEnd(piece), pair_, out);
}

void PlaceScan::ScanInto(std::size_t piece) {
  Slot& slot = slots_[piece % kRing];
  ScanPiece(piece, slot.places);
  slot.ready.store(static_cast<std::uint32_t>(piece + 1), std::memory_order_release);
  slot.ready.notify_all();
}

void PlaceScan::Help() {
  while (!stop_.load(std::memory_order_relaxed)) {
    std::size_t piece = claimed_.load();
    if (piece >= pieces_) return;
    const std::size_t reading = reading_.load();
    // The piece's slot is free once the reader is past the piece before
    // it in the same slot.
    if (piece >= reading + kRing) {
      reading_.wait(reading);  // until the reader frees kWake pieces
      continue;
    }
    if (claimed_.compare_exchange_weak(piece, piece + 1)) ScanInto(piece);
  }
}

const std::vector<std::size_t>& PlaceScan::Piece(std::size_t i) {
  reading_.store(i);
  if (!threads_.empty() && i % kWake == 0) reading_.notify_all();
  Slot& slot = slots_[i % kRing];
  const auto want = static_cast<std::uint32_t>(i + 1);
  if (far_) {
    // Not taken by the far helper: the reader searches it itself, into the
    // slot if the helper's last search into it is over.
    std::uint32_t before = slot.taken.load();
    if (before < want && slot.ready.load(std::memory_order_acquire) == before &&
        slot.taken.compare_exchange_strong(before, want)) {
      ScanInto(i);
      return slot.places;
    }
    // Taken: the reader never waits on a thread that may be held up by
    // its other work, or not running at all; it searches the piece itself
    // if the places are not there yet.
    if (before == want && slot.ready.load(std::memory_order_acquire) == want) return slot.places;
    ScanPiece(i, own_);
    return own_;
  }
  // Not taken yet: the reader searches it itself rather than wait.
  std::size_t next = i;
  if (claimed_.load() == i && claimed_.compare_exchange_strong(next, i + 1)) {
    ScanInto(i);
    return slot.places;
  }
  for (std::uint32_t ready; (ready = slot.ready.load(std::memory_order_acquire)) != want;) slot.ready.wait(ready);
  return slot.places;
}

}  // namespace pm
