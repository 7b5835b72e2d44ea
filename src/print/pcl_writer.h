// The PCL 5 page writer.
#pragma once
#include <cstddef>
#include <filesystem>

namespace pm {

// The font's stroke weight when no darkness is chosen.
inline constexpr int kDefaultStrokeWeight = 2;

// The stroke weight of a darkness choice: Light, Medium, Dark and ExtraDark
// (0 to 3) give 0, 2, 4 and 6, the doubled level on the PCL weight scale;
// no choice (-1, or anything else) gives the default weight.
int StrokeWeightOf(int darkness);

// Writes the PCL stream of print file `prn` to `pcl` in layout G, H, I or J
// (I as J); any other letter writes nothing. The font selection carries
// `stroke_weight` (0 to 6). Throws FileError.
void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex, int stroke_weight = kDefaultStrokeWeight);

// The same into a file of the user's: the stream is written beside
// `target` and renamed over it once whole, so a failure, a full disk or a
// kill keeps the old file as it was. It does not wait for the disk: the
// stream can be made again, and a sync of a large one costs more than its
// writing.
void PclWriteFile(const std::filesystem::path& prn, const std::filesystem::path& target, char layout, bool legal,
                  bool duplex);

// How the writer shares the work out: the print file is cut, where pages
// end, into pieces of about `piece_bytes`, which `workers` threads lay out
// while the calling thread writes their streams in order (0 workers: the
// calling thread does all). The stream is the same however it is shared.
struct PclWork {
  std::size_t piece_bytes;
  int workers;
};
// Pieces of half a megabyte, and a worker for each core the process may use
// beside the writing thread, up to three.
PclWork DefaultPclWork();
void PclPrintFile(const std::filesystem::path& prn, const std::filesystem::path& pcl, char layout, bool legal,
                  bool duplex, int stroke_weight, const PclWork& work);

}  // namespace pm
