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
  std::vector<std::string> registry;  // CP437 names, at most 15 characters each
  std::vector<std::string> schedule;  // CP437 lines, at most 63 characters each
};

// The report name with "~" as its third character.
std::string TwinName(std::string_view name);
// The file of a report name in the working folder (the CP437 name written as
// UTF-8, matched ignoring case).
std::filesystem::path ReportPath(const std::filesystem::path& folder, std::string_view name);
// The name of the report a line starts, or "" when it is no marker line
// (or names a report that must not become a file).
std::string MarkerName(std::string_view line);

// Reads folder/"DuzaDump.LST" into store.schedule. Throws FileError.
void ReadScheduleTable(const std::filesystem::path& folder, ReportStore& store);
// Reads the schedule list, then cuts folder/"Pacemark.TXT" into report and
// twin files, filling store.registry. Throws FileError.
void SplitReportText(const std::filesystem::path& folder, ReportStore& store);
// Rebuilds folder/"Pacemark.TXT" from the report files in registry order
// (E reports from their twins) through a temporary file, then deletes the
// report and twin files. Does nothing when "Pacemark.TXT" is missing.
void JoinReportText(const std::filesystem::path& folder, const ReportStore& store);

}  // namespace pm
