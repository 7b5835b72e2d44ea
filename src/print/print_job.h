// Assembling the print file of a job.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue.h"

namespace pm {

struct JobStamp {
  int weekday = 1;  // 1 = Monday .. 7 = Sunday
  int hour = 0, minute = 0, second = 0;
};

// The job stamp of the local time now.
JobStamp StampNow();
// Parses "D HH:MM:SS"; false when it is not of that form.
bool ParseStamp(std::string_view text, JobStamp& out);

// The line with the job stamp after its identifier, when its first "ID: "
// begins at position 17 or later; otherwise the line unchanged.
std::string ApplyIdStamp(std::string_view line, const JobStamp& stamp);

// Writes the checked items' report files of `folder`, stamped, to `prn`.
void WriteStampedPrintFile(const std::filesystem::path& prn, const std::filesystem::path& folder,
                           const std::vector<ListItem>& items, const JobStamp& stamp);
// Copies `source` unchanged to `prn` (an empty print file when it is missing).
void WriteViewPrintFile(const std::filesystem::path& prn, const std::filesystem::path& source);

}  // namespace pm
