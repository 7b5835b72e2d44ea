// The catalogue build: report names to the two-column list layout.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/report_split.h"
#include "store/settings.h"

namespace pm {

struct ListItem {
  std::string name;  // CP437 report name, "" for a spacer
  bool checked = false;
};

struct Catalogue {
  std::vector<ListItem> items;
  int selected = -1;
};

constexpr int kRowsPerColumn = 15;

// Checked when the name is not empty and does not begin with "X".
void ApplyStandardCheckState(std::vector<ListItem>& items);

// The report files of the checked items that exist, in list order (what
// PRINT and the archive save take; a missing file is skipped silently).
std::vector<std::filesystem::path> CheckedReportFiles(const std::filesystem::path& folder,
                                                      const std::vector<ListItem>& items);

// Selects and lays out the registry's names by s.types, s.groups; trims every
// listed E report to s.limit when `refresh_e` is set. Throws FileError.
Catalogue BuildReportList(const std::filesystem::path& folder, const std::vector<std::string>& registry,
                          const Settings& s, bool refresh_e);

// Whether the build lists `name` under the selections of `s`.
bool ListedByBuild(std::string_view name, const Settings& s);
// What a build with the refresh flag would trim, for a split that trims on
// its way (the build then runs without the flag and lists the same).
SplitTrim TrimForBuild(const Settings& s);

// The split's view of the report the list shows first (the first B report
// by name, else the first E, else the first A among those listed).
SplitView FirstItemView(const Settings& s);

// Rewrites the report file of E report `name` from its twin file, keeping at
// most `limit` (brought into 1..14) performance lines per graph box.
void LimitPerformances(const std::filesystem::path& folder, std::string_view name, int limit);

}  // namespace pm
