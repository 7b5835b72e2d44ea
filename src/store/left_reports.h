// Report and twin files that an earlier run left in the working folder: a
// close that refused to fold them back (one was changed or gone), or a run
// that was killed. The next split writes files of the same names, so those
// that hold anything the report text does not are set apart first.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pm {

struct KeptReportFiles {
  std::vector<std::string> names;  // the files set apart (UTF-8 names), in folder order
  std::filesystem::path where;     // the folder they are in now; empty when none
};

// The name of the folders that take them: "Kept reports 1", "Kept reports
// 2", and so on (no report name holds a space, so none can be one of these).
inline constexpr const char* kKeptReportsFolder = "Kept reports";

// Finds in `folder` the files an earlier split left (a file whose first line
// is a marker line naming it, or naming the report it is the twin of) and
// moves those that differ from what a split of `text` writes under their
// names, or that it would not write at all, into a new folder beside the
// text. An E report's file is the split's when it is its report whole or
// shortened to `limit` performance lines per box (as listed or not). A file
// the same as the split's is left: the split writes it again. Throws
// FileError; what was moved by then stays moved.
KeptReportFiles KeepChangedReportFiles(const std::filesystem::path& folder, const std::filesystem::path& text,
                                       int limit);

// What the user is told of them.
std::string KeptReportsMessage(const KeptReportFiles& kept);

}  // namespace pm
