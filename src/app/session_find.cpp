// The session's find in the day: matches in list order, from the report
// files once written, else from one read of the report text.
#include "app/session.h"

#include <unordered_map>
#include <utility>

#include "find/day_find.h"
#include "store/files.h"
#include "store/report_split.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

// The matching lines of the day by registry index, handed out in list order.
class MatchedLines {
 public:
  explicit MatchedLines(const TextFinder& finder) : finder_(finder) {}
  void Visit(std::size_t report, std::string_view line) {
    if (report >= line_number_.size()) {
      line_number_.resize(report + 1, 0);
      lines_.resize(report + 1);
    }
    const int n = line_number_[report]++;
    if (finder_.Matches(line)) Keep(report, n, line);
  }
  // A matching line already numbered.
  void Add(std::size_t report, int line, std::string_view text) {
    if (report >= lines_.size()) lines_.resize(report + 1);
    Keep(report, line, text);
  }
  // A report listed in more than one place (an X report beside each A
  // report of its track) shows its matches at its last place.
  void Emit(const std::vector<std::string>& registry, const std::vector<ListItem>& items, const TextMatchFn& match) {
    // A hash of its own: with the library's string hash a table of a few
    // reports is searched key by key, for each of the day's items.
    struct NameHash {
      std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string_view, std::size_t, NameHash> index;
    for (std::size_t i = 0; i < registry.size() && i < lines_.size(); ++i)
      if (!lines_[i].empty()) index.emplace(registry[i], i);
    std::vector<int> last(lines_.size(), -1);
    std::vector<std::size_t> report_at(items.size(), lines_.size());  // none
    for (std::size_t i = 0; i < items.size() && !index.empty(); ++i) {
      if (items[i].name.empty()) continue;
      if (auto it = index.find(items[i].name); it != index.end()) {
        report_at[i] = it->second;
        last[it->second] = static_cast<int>(i);
      }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t r = report_at[i];
      if (r == lines_.size() || last[r] != static_cast<int>(i)) continue;
      for (const Kept& k : lines_[r])
        FindInLine(finder_, static_cast<int>(i), k.line, std::string_view(bytes_).substr(k.at, k.size), match);
    }
  }

 private:
  const TextFinder& finder_;
  std::vector<int> line_number_;
  // A matching line's number and where its bytes are in bytes_: one buffer
  // for all, since a common needle matches tens of thousands of lines.
  struct Kept {
    int line;
    std::size_t at, size;
  };
  void Keep(std::size_t report, int line, std::string_view text) {
    lines_[report].push_back(Kept{line, bytes_.size(), text.size()});
    bytes_.append(text);
  }
  std::vector<std::vector<Kept>> lines_;
  std::string bytes_;
};

}  // namespace

void Session::FindInDay(const TextFinder& finder, const TextMatchFn& match) {
  if (finder.empty()) return;
  // Files on their way are waited for; a split not begun is read as text.
  if (writing_ || deferred_text_) SettleReportFiles();
  if (!pending_split_) {
    FindInReports(folder_, items_, finder, match);
    return;
  }
  // The text is in registry order, the matches go out in list order.
  MatchedLines found(finder);
  pending_split_->Visit(store_.registry, [&](std::size_t report, std::string_view line) { found.Visit(report, line); });
  found.Emit(store_.registry, items_, match);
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
  MatchedLines found(finder);
  ScanAndFind(split, store_.registry, finder,
              [&](std::size_t report, int line, std::string_view text) { found.Add(report, line, text); });
  refresh_e_ = true;
  RebuildList(/*e_trimmed=*/true);
  found.Emit(store_.registry, items_, match);
  return true;
}

}  // namespace pm
