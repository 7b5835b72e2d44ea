// Cutting the report text into report files and joining them back.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// What the main window keeps of the split: the report names in text order
// and the lines of the schedule list (positions 1.. of the table are
// schedule[0..]).
struct ReportStore {
  std::vector<std::string> registry;  // CP437 names, at most 15 characters each, no two alike
  std::vector<std::string> schedule;  // CP437 lines, at most 63 characters each
};

// The report name with "~" as its third character.
std::string TwinName(std::string_view name);
// The file of a report name in the working folder (the CP437 name written as
// UTF-8, matched ignoring case).
std::filesystem::path ReportPath(const std::filesystem::path& folder, std::string_view name);
// The name of the report a line starts, cut to 15 characters, or "" when it
// is no marker line or names a report that must not become a file.
std::string MarkerName(std::string_view line);

// The lines of a schedule list file, each cut to 63 characters. Throws FileError.
std::vector<std::string> ReadScheduleList(const std::filesystem::path& file);
// Reads folder/"DuzaDump.LST" into store.schedule. Throws FileError.
void ReadScheduleTable(const std::filesystem::path& folder, ReportStore& store);
// Cuts the report text `text` into report and twin files in `folder`,
// filling `registry`. A later report of a name already seen is appended to
// its files; a name whose twin would be another report's twin stays an
// ordinary line. Throws FileError, having removed the files it wrote and
// emptied the registry.
void SplitReportFile(const std::filesystem::path& text, const std::filesystem::path& folder,
                     std::vector<std::string>& registry);
// Reads the schedule list, then splits folder/"Pacemark.TXT" as above.
void SplitReportText(const std::filesystem::path& folder, ReportStore& store);
// Rebuilds folder/"Pacemark.TXT" from the report files in registry order
// (E reports from their twins) through a temporary file, then deletes the
// report and twin files. Does nothing when "Pacemark.TXT" is missing. A
// failure before the rename changes no file. When a report's file is gone
// it changes no file either: FileError with MissingReportsMessage(). Run it
// only after a split that ran to its end: it writes what the registry
// names, nothing else.
void JoinReportText(const std::filesystem::path& folder, const ReportStore& store);
// The message that names the reports whose files are gone (CP437 names).
std::string MissingReportsMessage(const std::vector<std::string>& names);

}  // namespace pm
