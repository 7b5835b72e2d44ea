// The session's watch list: the names kept from day to day and where they
// stand in the day.
#include "app/session.h"

#include "app/matched_lines.h"
#include "app/working_folder.h"
#include "store/files.h"
#include "store/settings.h"

namespace pm {
namespace fs = std::filesystem;

const std::vector<WatchEntry>& Session::watch_entries() {
  if (!watch_) {
    const fs::path file = Path(kWatchListFile);
    WatchList list = ReadWatchList(file);
    watch_message_ = DamagedWatchLinesMessage(file, list.damaged);
    watch_ = std::move(list.entries);
    ++watch_version_;
  }
  return *watch_;
}

std::string Session::TakeWatchMessage() {
  watch_entries();
  return std::exchange(watch_message_, std::string());
}

void Session::WriteWatch() {
  EnsureWorkingFolder(folder_);
  WriteWatchList(Path(kWatchListFile), *watch_);
  ++watch_version_;
}

bool Session::WatchPut(const std::string& name, const std::string& note) {
  std::vector<WatchEntry> entries = watch_entries();
  if (!PutWatchEntry(entries, name, note)) return false;
  // The list in memory changes only with the file.
  std::swap(*watch_, entries);
  try {
    WriteWatch();
  } catch (...) {
    std::swap(*watch_, entries);
    throw;
  }
  return true;
}

bool Session::WatchRemove(const std::string& name) {
  std::vector<WatchEntry> entries = watch_entries();
  const auto at = FindWatchEntry(entries, name);
  if (!at) return false;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*at));
  std::swap(*watch_, entries);
  try {
    WriteWatch();
  } catch (...) {
    std::swap(*watch_, entries);
    throw;
  }
  return true;
}

WatchMatcher Session::MakeWatchMatcher() {
  std::vector<std::string> names;
  for (const WatchEntry& e : watch_entries()) names.push_back(e.name);
  return WatchMatcher(names);
}

namespace {

// The places of one line, handed on.
void PlacesInLine(const WatchMatcher& matcher, int item, int line, std::string_view text,
                  const Session::WatchPlaceFn& place) {
  if (!matcher.MayMatch(text)) return;
  matcher.Scan(text, [&](std::size_t entry, std::size_t column) { place({item, line, column, entry, text}); });
}

}  // namespace

void Session::WatchInDay(const WatchPlaceFn& place) {
  const WatchMatcher matcher = MakeWatchMatcher();
  if (matcher.empty()) return;
  const auto emit = [&](int item, int line, std::string_view text) { PlacesInLine(matcher, item, line, text, place); };
  if (!pending_split_) {
    ForEachReportLine(folder_, items_, emit);
    return;
  }
  MatchedLines found([&matcher](std::string_view line) { return matcher.MayMatch(line); });
  pending_split_->Visit(store_.registry, [&](std::size_t report, std::string_view line) { found.Visit(report, line); });
  found.Emit(store_.registry, items_, emit);
}

bool Session::WatchWithoutStartUp(const WatchPlaceFn& place) {
  if (FileExists(Path("Data/Pacemark.DAT"))) return false;
  const WatchMatcher matcher = MakeWatchMatcher();
  const fs::path opt = Path("Exec/Pacemark.OPT");
  std::error_code ec;
  if (FileExists(opt) || fs::exists(fs::symlink_status(opt, ec))) ReadSettings(opt, settings_);
  items_.clear();
  store_.registry.clear();
  if (!FileExists(Path("Pacemark.TXT")) || matcher.empty()) return true;
  const SplitTrim trim = TrimForBuild(settings_);
  ReportSplit split(ResolveName(folder_, "Pacemark.TXT"), folder_, &trim);
  split.Scan(store_.registry, nullptr);
  refresh_e_ = true;
  RebuildList(/*e_trimmed=*/true);
  MatchedLines found([&matcher](std::string_view line) { return matcher.MayMatch(line); });
  split.Visit(store_.registry, [&](std::size_t report, std::string_view line) { found.Visit(report, line); });
  found.Emit(store_.registry, items_,
             [&](int item, int line, std::string_view text) { PlacesInLine(matcher, item, line, text, place); });
  return true;
}

}  // namespace pm
