// The day's data file read ahead on threads of its own while the window
// starts: its stored bytes scanned in pieces for the report names and where
// each report lies (nothing is written; only the marker lines are decoded).
// The start-up takes it at its decoding step when it is still the day's
// file, and so lists the day and shows its first report without reading the
// whole text first; the text and the report files are written after.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/report_split.h"
#include "store/settings.h"

namespace pm {

struct PrefetchedDay {
  std::filesystem::path dat;  // the data file as the start-up names it
  // What tells the file read from another: its size and time as they were
  // before and after the read, and its header.
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  DecodeResult header;  // blocks_found: of this read
  std::string user_id;  // stamped into the identifier fields
  std::uint64_t text_size = 0;
  std::vector<std::string> registry;
  std::vector<ReportSegment> segments;
  // The list built from the registry with the settings file as it stood
  // (the types and groups are what the list depends on); the start-up takes
  // it when its own settings have the same.
  bool listed = false;
  Settings settings;
  Catalogue catalogue;
};

class DayPrefetch {
 public:
  // Starts reading `working_folder`'s data file at once, in `pieces` read
  // side by side (0: as many as its size and the machine's cores call for).
  explicit DayPrefetch(const std::filesystem::path& working_folder, std::size_t pieces = 0);
  ~DayPrefetch();  // waits for the thread
  DayPrefetch(const DayPrefetch&) = delete;
  DayPrefetch& operator=(const DayPrefetch&) = delete;

  // Waits for the read; the day when the file was read whole and did not
  // change while it was read, else nullptr (then the start-up does all the
  // work itself). The thread reads through the core's file layer; whatever
  // fails there only means no day read ahead.
  PrefetchedDay* Take();

 private:
  void Run(const std::filesystem::path& working_folder);
  std::size_t pieces_;
  std::unique_ptr<PrefetchedDay> day_;
  std::thread thread_;  // last: it starts once the rest is in place
};

// Whether `day` is the data file `dat` as it stands now (size, time, header)
// read with `user_id`.
bool StillTheDay(const PrefetchedDay& day, const std::filesystem::path& dat, const DecodeResult& header,
                 const std::string& user_id);

}  // namespace pm
