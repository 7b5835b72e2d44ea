/*
 * Turns the registry's report names into a flat list of fixed-height columns and finds the report
 * files its checked items stand for. A build filters the names by type and track, sorts the B, E
 * and A groups, lays them out one after another, and then sets check marks and the selected row.
 * TrimForBuild and FirstItemView hand the same selection and order to a report split, so a change
 * to the build's filter or order must be made there too.
 */
#include "store/catalogue.h"

#include <algorithm>
#include <unordered_map>

#include "store/files.h"
#include "store/performance_limit.h"
#include "store/report_split.h"
#include "store/track_groups.h"

namespace pm {
namespace {

constexpr std::size_t kRows = kRowsPerColumn;
// Adds nothing when the list already ends on a column boundary, so an empty list stays empty.
void PadColumn(std::vector<ListItem>& items) {
  while (items.size() % kRows != 0) items.push_back({});
}

// Appends `names` (sorted) so that every racetrack starts a new column.
void LayOutByTrack(const std::vector<std::string>& names, std::vector<ListItem>& items) {
  if (names.empty()) return;
  std::string_view current = TrackCode(names.front());
  for (const std::string& name : names) {
    // Only neighbouring names are compared, hence the need for sorted input. Sixteen names of one
    // track get 14 spacers, and the next track starts 30 rows after the first.
    if (TrackCode(name) != current) {
      PadColumn(items);
      current = TrackCode(name);
    }
    items.push_back({name, false});
  }
  PadColumn(items);
}

// Appends the A reports a column at a time, each column followed by one that
// holds, beside every A report, the last X report of its racetrack.
void LayOutAWithX(std::vector<std::string> a, const std::vector<std::string>& x, std::vector<ListItem>& items) {
  // X reports are placed only beside A reports, so without an A report none is listed.
  if (a.empty()) return;
  std::unordered_map<std::string_view, const std::string*> last_x;  // by track code
  // x is not sorted by the build: a later name replaces an earlier one, so the last in registry
  // order wins. The map points into x, which must stay unchanged meanwhile.
  for (const std::string& name : x) last_x[TrackCode(name)] = &name;
  while (a.size() % kRows != 0) a.emplace_back();
  for (std::size_t column = 0; column < a.size(); column += kRows) {
    for (std::size_t row = 0; row < kRows; ++row) items.push_back({a[column + row], false});
    for (std::size_t row = 0; row < kRows; ++row) {
      const std::string& name = a[column + row];
      // Padding rows and tracks without an X report get a spacer, which keeps each X report
      // exactly kRows items after its A report.
      auto it = name.empty() ? last_x.end() : last_x.find(TrackCode(name));
      items.push_back({it == last_x.end() ? std::string() : *it->second, false});
    }
  }
}

}  // namespace

// Overwrites every existing check mark, so marks set by hand are lost.
void ApplyStandardCheckState(std::vector<ListItem>& items) {
  for (ListItem& item : items) item.checked = !item.name.empty() && item.name[0] != 'X';
}

Catalogue BuildReportList(const std::filesystem::path& folder, const std::vector<std::string>& registry,
                          const Settings& s, bool refresh_e) {
  std::vector<std::string> a, x, e, b;
  // A day has thousands of reports on a few dozen racetracks: each track is
  // looked up in the group table once.
  std::unordered_map<std::string_view, bool> track_wanted;
  for (const std::string& name : registry) {
    if (name.empty() || s.types.find(name[0]) == std::string::npos) continue;
    const std::string_view track = TrackCode(name);
    auto [known, added] = track_wanted.try_emplace(track, false);
    if (added) known->second = TrackWanted(track, s.groups);
    if (!known->second) continue;
    switch (name[0]) {
      case 'A': a.push_back(name); break;
      case 'B': b.push_back(name); break;
      case 'X': x.push_back(name); break;
      case 'E':
        e.push_back(name);
        // Done after the type and track tests, so the files of unlisted E reports are not
        // rewritten.
        if (refresh_e) LimitPerformances(folder, name, s.limit);
        break;
      default: break;
    }
  }
  // std::string compares its bytes as unsigned characters.
  std::sort(b.begin(), b.end());
  std::sort(e.begin(), e.end());
  std::sort(a.begin(), a.end());

  Catalogue c;
  // FirstItemView ranks the types in this same order; the two must agree.
  LayOutByTrack(b, c.items);
  LayOutByTrack(e, c.items);
  LayOutAWithX(std::move(a), x, c.items);
  ApplyStandardCheckState(c.items);

  if (!c.items.empty()) {
    // Selects the first item that is not a spacer; an empty list keeps selected at -1.
    auto first = std::find_if(c.items.begin(), c.items.end(), [](const ListItem& i) { return !i.name.empty(); });
    c.selected =
        first == c.items.end() ? static_cast<int>(c.items.size()) - 1 : static_cast<int>(first - c.items.begin());
  }
  return c;
}

void LimitPerformances(const std::filesystem::path& folder, std::string_view name, int limit) {
  PerformanceLimit rule(limit);
  LineReader twin(ReportPath(folder, TwinName(name)));
  OutFile report(ReportPath(folder, name));
  std::string_view line;
  while (twin.Next(line)) {
    // The shortened line is both what the rule judges and what is written.
    line = PerformanceLimit::Cut(line);
    if (rule.Keep(line)) report.WriteLine(line);
  }
  report.Close();
}

bool ListedByBuild(std::string_view name, const Settings& s) {
  return !name.empty() && s.types.find(name[0]) != std::string::npos && TrackWanted(TrackCode(name), s.groups);
}

SplitTrim TrimForBuild(const Settings& s) {
  // The lambda holds its own copy of the settings, so it may outlive s.
  return SplitTrim{[s](std::string_view name) { return name[0] == 'E' && ListedByBuild(name, s); }, s.limit};
}

SplitView FirstItemView(const Settings& s) {
  // The layout puts the B reports first, then the E reports, then the A
  // reports, each sorted.
  auto rank = [](char type) { return type == 'B' ? 0 : type == 'E' ? 1 : 2; };
  SplitView view;
  // X names are refused because the list never starts with one.
  view.candidate = [s](std::string_view name) {
    return ListedByBuild(name, s) && (name[0] == 'B' || name[0] == 'E' || name[0] == 'A');
  };
  // Reads the first character of both names, so neither may be empty; candidate admits only
  // non-empty ones.
  view.before = [rank](std::string_view a, std::string_view b) {
    return rank(a[0]) != rank(b[0]) ? rank(a[0]) < rank(b[0]) : a < b;
  };
  return view;
}

std::vector<std::filesystem::path> CheckedReportFiles(const std::filesystem::path& folder,
                                                      const std::vector<ListItem>& items) {
  std::vector<std::filesystem::path> files;
  // An X report shown beside several A reports yields its file once for each checked row.
  for (const ListItem& item : items) {
    if (!item.checked || item.name.empty()) continue;
    std::filesystem::path report = ReportPath(folder, item.name);
    if (FileExists(report)) files.push_back(std::move(report));
  }
  return files;
}

}  // namespace pm
