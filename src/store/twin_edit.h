// Carrying a hand edit of a shortened E report into its twin file. The
// report file of an E report is its twin with performance lines left out
// (and every line cut to 127 characters); the join and every new shortening
// read the twin, so an edit made in the report file alone would be lost at
// the next of them. The edit is told as the difference between the report
// file before and after it, and that difference is made in the twin: the
// lines the shortening left out stay where they stood, the lines kept keep
// their full length.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pm {

// For each line of `a`, the index of the line of `b` it is paired with in a
// longest common run of lines (as a line diff finds it), or -1. An edit of
// more than a couple of thousand lines pairs only the lines alike at both
// ends.
std::vector<long> CommonLines(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The twin's lines after the edit that turned the report's lines `before`
// into `after`, given the twin's lines `twin` from which `before` was
// shortened. Lines of the twin that `before` does not show stay; lines the
// edit removed or changed go; lines it added come in right after the last
// line before them that it kept.
std::vector<std::string> CarryEditIntoTwin(const std::vector<std::string>& before,
                                           const std::vector<std::string>& after, const std::vector<std::string>& twin);

// The lines of a text file (the house line rules). Throws FileError.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);

// Rewrites `twin` (through a temporary file) with the edit from `before` to
// the lines `report` holds now. Returns the twin's new size in bytes. Throws
// FileError, leaving the twin as it was.
std::uint64_t CarryEditIntoTwinFile(const std::filesystem::path& twin, const std::vector<std::string>& before,
                                    const std::filesystem::path& report);

}  // namespace pm
