// A realistic sample day for the run command, the tests and the benchmarks:
// reports of all four types across the tracks of the track-group table, in
// the layouts the program reads (marker lines, E graph boxes, A odds tables,
// identifier fields), and the data file that carries them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pm {

struct SampleOptions {
  int reports = 40;           // number of reports (marker lines)
  std::uint16_t day = 19000;  // day number of the header
  unsigned seed = 1;          // same options, same bytes
};

// The report text as the data file carries it, padded to whole 4096-byte
// blocks: each identifier field is the byte 0x01 and three placeholders.
std::string SampleSourceText(const SampleOptions& options);

// The report text that decoding the sample data file gives for `user_id`
// (4 characters): the source text with every identifier field replaced.
std::string SampleReportText(const SampleOptions& options, std::string_view user_id = "0000");

// Writes the data file: a header block (N little-endian at 0, the day number
// at 2, zeros) and the encoded source text. Throws FileError.
void WriteSampleDataFile(const std::filesystem::path& file, const SampleOptions& options);

// Creates `working_folder` with Exec, Data, Help and Archive (existing folders
// are matched ignoring case) and writes Data/Pacemark.DAT. Throws FileError.
void LayOutSampleFolder(const std::filesystem::path& working_folder, const SampleOptions& options);

}  // namespace pm
