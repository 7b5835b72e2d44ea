// The places of a whole text (see FindTextPlaces), a piece at a time in
// order, searched ahead by threads on the other cores the process may use
// while the caller reads the lines of the pieces it has. A long day's find
// is bound by that search; the reading of its lines stays on one thread,
// since the registering of reports goes in text order.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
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
  // Whether a text of `size` bytes is worth any help at all.
  static bool WorthHelping(std::size_t size);

  // For a scan without helper threads, a thread of the caller's that has
  // time to spare between its other work may search pieces well ahead of
  // the reader, where the reader will not be for a while: it never waits
  // on them. Searches one such piece if there is one; false when none is
  // due. Call FarHelpWanted before the first Piece.
  void FarHelpWanted() { far_ = true; }
  bool HelpFar();

 private:
  struct Slot {
    std::vector<std::size_t> places;
    std::atomic<std::uint32_t> ready{0};  // the piece + 1 whose places it holds
    std::atomic<std::uint32_t> taken{0};  // the piece + 1 last taken to be searched into it (far help)
  };
  void ScanPiece(std::size_t piece, std::vector<std::size_t>& out) const;  // its places, in place of out's
  void ScanInto(std::size_t piece);
  void Help();

  std::string_view bytes_;
  const NeedlePair* pair_;
  std::size_t pieces_;
  std::unique_ptr<Slot[]> slots_;        // a ring of the pieces ahead
  std::atomic<std::size_t> claimed_{0};  // the pieces taken by someone
  std::atomic<std::size_t> reading_{0};  // the piece the caller reads
  std::atomic<bool> stop_{false};
  bool far_ = false;
  std::vector<std::size_t> own_;  // the places of a piece the reader searched beside the far helper
  std::size_t far_next_ = 0;      // the far helper's next piece
  std::vector<std::thread> threads_;
};

}  // namespace pm
