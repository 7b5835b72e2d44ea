// The search of the archived days: every archive in the archive folder, the
// newest first, each read as the report text it is (its reports in the
// order they first stand in it), without loading any of them.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "find/text_find.h"
#include "find/watch_match.h"

namespace pm {

struct ArchiveFile {
  std::filesystem::path path;
  std::string name;  // CP437, as Archive Load takes it
};

// The archives of `folder`: its regular files whose names keep the archive
// name rule, newest first by the file's time, then by name. None when there
// is no such folder. Throws FileError when it cannot be listed.
std::vector<ArchiveFile> ListArchives(const std::filesystem::path& folder);

// A line of an archive's report that holds what was looked for.
struct ArchiveLine {
  std::size_t report;  // the archive's registry index
  int line;            // from 0, in that report
  std::string text;    // CP437
};
// What one archive gave: its report names and the lines found, in report
// order and then line order; or why it could not be read.
struct ArchiveFound {
  std::vector<std::string> registry;
  std::vector<ArchiveLine> lines;
  std::string failure;  // the FileError's text; the archive is passed over
};
using ArchiveTake = std::function<void(std::size_t archive, const ArchiveFound& found)>;

// The lines of each archive that hold `finder`, handed to `take` archive by
// archive in the list's order. Several archives are read at once, and only
// a few are held at a time, however many there are.
void FindInArchives(const std::vector<ArchiveFile>& archives, const TextFinder& finder, const ArchiveTake& take);
// The same for the lines that hold a watched name as a whole word.
void WatchInArchives(const std::vector<ArchiveFile>& archives, const WatchMatcher& matcher, const ArchiveTake& take);

// The lines of report `report` as the archive holds them (as a view keeps
// them); empty when it holds no such report. Throws FileError.
std::vector<std::string> ArchiveReportLines(const std::filesystem::path& archive, std::string_view report);

}  // namespace pm
