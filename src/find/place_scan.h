// The places of a whole text (see FindTextPlaces), a piece at a time in
// order, searched ahead by threads on the other cores the process may use
// while the caller reads the lines of the pieces it has. A long day's find
// is bound by that search; the reading of its lines stays on one thread,
// since the registering of reports goes in text order.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "find/text_scan.h"

namespace pm {

class PlaceScan {
 public:
  // `pair` (may be null) must outlive the scan. `helpers`: the threads
  // beside the caller's; none below a size where waking them costs more
  // than they save.
  PlaceScan(std::string_view bytes, const NeedlePair* pair, unsigned helpers);
  // Stops and joins the threads, wherever the caller left off.
  ~PlaceScan();
  PlaceScan(const PlaceScan&) = delete;
  PlaceScan& operator=(const PlaceScan&) = delete;

  std::size_t pieces() const { return pieces_; }
  // Where piece `i` of the text ends.
  std::size_t PieceEnd(std::size_t i) const;
  // The places of piece `i`, ascending; asked for in order from 0, each
  // once. Valid until the next call.
  const std::vector<std::size_t>& Piece(std::size_t i);

  // How many helper threads a text of `size` bytes is worth on `cores`.
  static unsigned HelpersFor(std::size_t size, unsigned cores);

 private:
  struct Slot {
    std::vector<std::size_t> places;
    std::atomic<std::size_t> ready{0};  // the piece + 1 whose places it holds
  };
  void ScanInto(std::size_t piece);
  void Help();

  std::string_view bytes_;
  const NeedlePair* pair_;
  std::size_t pieces_;
  std::unique_ptr<Slot[]> slots_;        // a ring of the pieces ahead
  std::atomic<std::size_t> claimed_{0};  // the pieces taken by someone
  std::atomic<std::size_t> reading_{0};  // the piece the caller reads
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace pm
