#include "store/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "store/files.h"
#include "store/performance_limit.h"
#include "store/report_split.h"
#include "store/track_groups.h"

namespace pm {
namespace {

constexpr std::size_t kRows = kRowsPerColumn;
void PadColumn(std::vector<ListItem>& items) {
  while (items.size() % kRows != 0) items.push_back({});
}

// Appends `names` (sorted) so that every racetrack starts a new column.
void LayOutByTrack(const std::vector<std::string>& names, std::vector<ListItem>& items) {
  if (names.empty()) return;
  std::string_view current = TrackCode(names.front());
  for (const std::string& name : names) {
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
  if (a.empty()) return;
  std::unordered_map<std::string_view, const std::string*> last_x;  // by track code
  for (const std::string& name : x) last_x[TrackCode(name)] = &name;
  while (a.size() % kRows != 0) a.emplace_back();
  for (std::size_t column = 0; column < a.size(); column += kRows) {
    for (std::size_t row = 0; row < kRows; ++row) items.push_back({a[column + row], false});
    for (std::size_t row = 0; row < kRows; ++row) {
      const std::string& name = a[column + row];
      auto it = name.empty() ? last_x.end() : last_x.find(TrackCode(name));
      items.push_back({it == last_x.end() ? std::string() : *it->second, false});
    }
  }
}

// Sorts names as std::string orders them (bytes unsigned, a name before the
// longer ones it begins). Names of up to 16 bytes without a zero byte, as
// report names are, are sorted by keys of two integers: a comparison is
// then no library call.
void SortNames(std::vector<std::string>& names) {
  const bool packable = std::all_of(names.begin(), names.end(), [](const std::string& n) {
    return n.size() <= 16 && n.find('\0') == std::string::npos;
  });
  if (!packable) {
    std::sort(names.begin(), names.end());
    return;
  }
  struct Keyed {
    std::uint64_t high, low;
    std::uint32_t at;
  };
  std::vector<Keyed> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, names[i].data(), names[i].size());
    std::uint64_t high = 0, low = 0;
    for (int k = 0; k < 8; ++k) {
      high = high << 8 | bytes[k];
      low = low << 8 | bytes[8 + k];
    }
    keys.push_back({high, low, static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(),
            [](const Keyed& x, const Keyed& y) { return x.high != y.high ? x.high < y.high : x.low < y.low; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const Keyed& k : keys) sorted.push_back(std::move(names[k.at]));
  names = std::move(sorted);
}

}  // namespace

void ApplyStandardCheckState(std::vector<ListItem>& items) {
  for (ListItem& item : items) item.checked = !item.name.empty() && item.name[0] != 'X';
}

Catalogue BuildReportList(const std::filesystem::path& folder, const std::vector<std::string>& registry,
                          const Settings& s, bool refresh_e) {
  std::vector<std::string> a, x, e, b;
  // A day has a few dozen racetracks for its hundreds of reports: each
  // track's row test once.
  std::unordered_map<std::string_view, bool> track_wanted;
  auto listed = [&](const std::string& name) {
    if (name.empty() || s.types.find(name[0]) == std::string::npos) return false;
    const std::string_view code = TrackCode(name);
    auto it = track_wanted.find(code);
    if (it == track_wanted.end()) it = track_wanted.emplace(code, TrackWanted(code, s.groups)).first;
    return it->second;
  };
  for (const std::string& name : registry) {
    if (!listed(name)) continue;
    switch (name[0]) {
      case 'A': a.push_back(name); break;
      case 'B': b.push_back(name); break;
      case 'X': x.push_back(name); break;
      case 'E':
        e.push_back(name);
        if (refresh_e) LimitPerformances(folder, name, s.limit);
        break;
      default: break;
    }
  }
  SortNames(b);
  SortNames(e);
  SortNames(a);

  Catalogue c;
  // Each track adds at most one column's padding.
  c.items.reserve(b.size() + e.size() + 2 * a.size() + kRows * (2 + track_wanted.size()) * 2);
  LayOutByTrack(b, c.items);
  LayOutByTrack(e, c.items);
  LayOutAWithX(std::move(a), x, c.items);
  ApplyStandardCheckState(c.items);

  if (!c.items.empty()) {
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
    line = PerformanceLimit::Cut(line);
    if (rule.Keep(line)) report.WriteLine(line);
  }
  report.Close();
}

bool ListedByBuild(std::string_view name, const Settings& s) {
  return !name.empty() && s.types.find(name[0]) != std::string::npos && TrackWanted(TrackCode(name), s.groups);
}

SplitTrim TrimForBuild(const Settings& s) {
  return SplitTrim{[s](std::string_view name) { return name[0] == 'E' && ListedByBuild(name, s); }, s.limit};
}

SplitView FirstItemView(const Settings& s) {
  // The layout puts the B reports first, then the E reports, then the A
  // reports, each sorted.
  auto rank = [](char type) { return type == 'B' ? 0 : type == 'E' ? 1 : 2; };
  SplitView view;
  view.candidate = [s](std::string_view name) {
    return ListedByBuild(name, s) && (name[0] == 'B' || name[0] == 'E' || name[0] == 'A');
  };
  view.before = [rank](std::string_view a, std::string_view b) {
    return rank(a[0]) != rank(b[0]) ? rank(a[0]) < rank(b[0]) : a < b;
  };
  return view;
}

std::vector<std::filesystem::path> CheckedReportFiles(const std::filesystem::path& folder,
                                                      const std::vector<ListItem>& items) {
  std::vector<std::filesystem::path> files;
  for (const ListItem& item : items) {
    if (!item.checked || item.name.empty()) continue;
    std::filesystem::path report = ReportPath(folder, item.name);
    if (FileExists(report)) files.push_back(std::move(report));
  }
  return files;
}

}  // namespace pm
