// The session's find in the day: matches in list order, from the report
// files once written, else from one read of the report text.
#include "app/session.h"

#include <memory>
#include <system_error>
#include <thread>

#include "app/matched_lines.h"
#include "find/day_find.h"
#include "store/files.h"
#include "store/report_split.h"

namespace pm {
namespace fs = std::filesystem;

void Session::FindInDay(const TextFinder& finder, const TextMatchFn& match) {
  if (finder.empty()) return;
  // Files on their way are waited for; a split not begun is read as text.
  if (writing_ || deferred_text_) SettleReportFiles();
  if (!pending_split_) {
    FindInReports(folder_, items_, finder, match);
    return;
  }
  // The text is in registry order, the matches go out in list order.
  MatchedLines found([&finder](std::string_view line) { return finder.Matches(line); });
  pending_split_->Visit(store_.registry, [&](std::size_t report, std::string_view line) { found.Visit(report, line); });
  found.Emit(store_.registry, items_,
             [&](int item, int line, std::string_view text) { FindInLine(finder, item, line, text, match); });
}

bool Session::FindWithoutStartUp(const TextFinder& finder, const TextMatchFn& match) {
  if (FileExists(Path("Data/Pacemark.DAT"))) return false;
  // Settings that are there but cannot be read fail the find, as they fail
  // a start-up; none at all are the defaults.
  const fs::path opt = Path("Exec/Pacemark.OPT");
  std::error_code ec;
  if (FileExists(opt) || fs::exists(fs::symlink_status(opt, ec))) ReadSettings(opt, settings_);
  items_.clear();
  store_.registry.clear();
  if (!FileExists(Path("Pacemark.TXT"))) return true;
  const SplitTrim trim = TrimForBuild(settings_);
  ReportSplit split(ResolveName(folder_, "Pacemark.TXT"), folder_, &trim);
  auto text = std::make_unique<MappedFile>(split.Text());
  MatchedLines found;
  // The list is made while the lines are still being numbered.
  ScanAndFind(
      split, text->bytes(), store_.registry, finder,
      [&](std::size_t report, int line, std::string_view text) { found.Add(report, line, text); },
      [&] {
        refresh_e_ = true;
        RebuildList(/*e_trimmed=*/true);
      });
  // The lines are copies: a long text is let go of on the side meanwhile,
  // since unmapping it takes a while (joined however the output ends).
  std::jthread let_go;
  try {
    let_go = std::jthread([text = std::move(text)]() mutable { text.reset(); });
  } catch (const std::system_error&) {
    text.reset();
  }
  found.Emit(store_.registry, items_,
             [&](int item, int line, std::string_view text) { FindInLine(finder, item, line, text, match); });
  return true;
}

}  // namespace pm
