// Re-pricing the odds tables of a report after scratches.
#pragma once
#include <filesystem>

namespace pm {

// Re-prices `file` in place: writes `temp` ("Pacemark.TMP" of the working
// folder), then replaces `file` by it. Throws FileError.
void RepriceReportFile(const std::filesystem::path& file, const std::filesystem::path& temp);

}  // namespace pm
