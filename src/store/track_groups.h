// The fixed table that groups the racetracks under the letters A to Y.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The 25 rows of 24 characters, in table order.
const std::vector<std::string>& TrackGroupRows();
inline char GroupLetter(const std::string& row) { return row[1]; }

// Characters 4 to 6 of a report name (fewer when it is shorter).
std::string_view TrackCode(std::string_view report_name);

// True when some row contains `code` (exact substring) and that row's group
// letter occurs in `groups` ("@" in `groups` counts as "G").
bool TrackWanted(std::string_view code, std::string_view groups);

}  // namespace pm
