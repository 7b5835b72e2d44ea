// The session's own records of the day's files still to write: shared by
// the start-up (session.cpp) and the writing on its own thread
// (session_files.cpp) only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/files_writer.h"
#include "app/session.h"
#include "store/data_file.h"
#include "store/files.h"

namespace pm {

// The decoding step taken from a day read ahead: the data file open as the
// step opened it, the report text created, and what is known of the day.
struct Session::DeferredText {
  std::unique_ptr<InFile> dat;  // just past its header
  std::unique_ptr<ReplaceFile> text;
  DecodeResult header;
  std::uint32_t blocks_told = 0;  // the data blocks the start-up's message counted
  PrefetchedDay* day;
  bool listed = false;    // the list was built from it: the report files follow the text
  bool complete = false;  // the start-up ran to its end
};

// The files being written on their own thread. The thread fills `registry`,
// `written` and `split` and touches nothing else; they are read once it has
// ended.
struct Session::Writing {
  std::vector<std::string> registry;  // of the written split
  std::vector<WrittenSizes> written;
  bool split = false;   // the report files were written
  std::string warning;  // the data file was cut short since it was read ahead
  // A day read ahead: its text is decoded from the data file first, and
  // the reports selected meanwhile are read from it.
  bool from_data_file = false;
  PrefetchedDay* day = nullptr;
  bool listed = false, complete = false;
  std::unique_ptr<InFile> view_dat;     // opened on the session's thread when a report is shown
  std::unique_ptr<FilesWriter> writer;  // last: its thread ends before the rest goes
};

}  // namespace pm
