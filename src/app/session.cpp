#include "app/session.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/day_prefetch.h"
#include "app/resources.h"
#include "app/working_folder.h"
#include "print/job_control.h"
#include "print/pcl_writer.h"
#include "print/print_mode.h"
#include "schedule/schedule_layout.h"
#include "store/archive.h"
#include "store/cp437.h"
#include "store/data_file.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/kept_printer.h"
#include "store/reprice.h"
#include "store/track_groups.h"
#include "store/user_id.h"
#include "store/utf8_path.h"
#include "store/view_zoom.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

// A file's lines as the view keeps them.
std::vector<std::string> ReadLines(const fs::path& file) {
  ViewLines lines;
  LineReader reader(file);
  std::string_view line;
  while (reader.Next(line)) lines.Add(line);
  return lines.Take();
}

constexpr const char* kTypeLetters = "AXEB";

}  // namespace

std::string RawQueueText(const std::string& printer) {
  return "Printer \"" + printer +
         "\" takes raw PCL only: choose a printer with a driver for the WIN modes and the schedule.";
}

Session::Session(SessionEnv env) : env_(std::move(env)) {
  folder_ = env_.working_folder.empty() ? WorkingFolderOf(env_.profile) : env_.working_folder;
  user_id_ = env_.user_id;
  user_id_.resize(4, '0');
}

// The decoding step taken from a day read ahead: the data file open as the
// step opened it, the report text created, and what is known of the day.
struct Session::DeferredText {
  std::unique_ptr<InFile> dat;  // just past its header
  std::unique_ptr<ReplaceFile> text;
  DecodeResult header;
  PrefetchedDay* day;
  bool listed = false;    // the list was built from it: the report files follow the text
  bool complete = false;  // the start-up ran to its end
};

Session::~Session() = default;

fs::path Session::Path(std::string_view relative) const { return InFolder(folder_, relative); }

std::string Session::Caption() const { return env_.program_path.string() + "        Build :  " + kBuildNumber; }

// ------------------------------------------------------------------ life cycle

std::vector<std::string> Session::StartUp(bool first_view_early) {
  std::vector<std::string> messages;
  try {
    // Where no installer runs, the program makes its own folders.
    EnsureWorkingFolder(folder_);
    // A kill in the middle of a write leaves our temporary copies behind;
    // whoever starts here holds the folder, so none of them is in use. The
    // archives are the user's alone: nothing there is looked at.
    for (const char* dir : {"", "Exec", "Help"}) RemoveOwnTemporaryFiles(*dir ? Path(dir) : folder_);
    // Without a profile (a working folder given outright) there is nothing to clean.
    if (!env_.profile.empty()) DeleteLeftovers(env_.profile);

    fs::path opt = Path("Exec/Pacemark.OPT");
    if (FileExists(opt))
      ReadSettings(opt, settings_);
    else
      WriteSettings(opt, settings_);
    settings_loaded_ = true;
    // The identifier the user set, kept beside the settings; "0000" until then.
    const std::string stored_id = ReadUserId(Path(kUserIdFile));
    if (!stored_id.empty()) user_id_ = stored_id;
    view_pixels_ = ReadViewPixels(Path(kViewZoomFile));
    RestorePrinter();

    // The launcher starts the program installed in the working folder
    // (Exec/pacemark); a program installed by the package has none there, so
    // the launcher then starts the program that is running.
    if (env_.services.shortcut) {
      const fs::path in_folder = Path("Exec/pacemark");
      const bool use_running = !FileExists(in_folder) && !env_.program_path.empty();
      env_.services.shortcut->Make(use_running ? env_.program_path : in_folder, kShortcutTitle);
    }

    ApplyPrintWord();
    archive_buttons_enabled_ = FileExists(Path("Pacemark.TXT"));

    WriteResourceFiles(messages);

    fs::path dat = Path("Data/Pacemark.DAT");
    if (FileExists(dat)) {
      DecodeResult r;
      if (!(first_view_early && env_.prefetch && DecodeLater(dat, r)))
        r = DecodeDataFile(dat, Path("Pacemark.TXT"), user_id_,
                           [this](const std::string& label) { race_date_ = label; });
      std::string warning = ShortDataFileMessage(r);
      if (!warning.empty()) messages.push_back(warning);
    }

    no_day_ = !FileExists(dat) && !FileExists(Path("Pacemark.TXT"));
    if (deferred_text_)
      ListPrefetchedDay();
    else if (FileExists(Path("Pacemark.TXT"))) {
      if (first_view_early)
        ScanAndList();
      else
        SplitAndList();
    }
    ApplyStandardCheckState(items_);
    if (deferred_text_) {
      ViewPrefetchedDay();
      deferred_text_->complete = true;
      return messages;  // the text, the files and the end of the sequence follow in FinishStartUp
    }
    if (pending_split_) {
      // The split kept the first report's lines as its file will hold them.
      if (!items_.empty() && pending_view_.name == items_.front().name) {
        view_file_ = pending_view_.file;
        SetView(pending_view_.lines.Take());
      }
      return messages;  // the files and the end of the sequence follow in FinishStartUp
    }
    if (!items_.empty()) ShowReport(0);
    startup_complete_ = true;
  } catch (const std::exception& e) {
    messages.push_back(e.what());
  }
  return messages;
}

std::vector<std::string> Session::Close() {
  std::vector<std::string> messages;
  pending_split_.reset();  // its files were never written: the report text is whole
  try {
    // A window closed before its first paint: the decoded text is still
    // written, as the start-up would have; the files are not needed.
    if (deferred_text_) WriteDeferredDay(/*split=*/false);
  } catch (const std::exception& e) {
    messages.push_back(e.what());
  }
  try {
    // Only a completed split has report files to fold back; joining after a
    // failed one would replace the whole report text with part of it.
    if (split_done_) {
      JoinReportText(folder_, store_);
      split_done_ = false;
    }
  } catch (const std::exception& e) {
    messages.push_back(e.what());
  }
  try {
    // Values that never came from the file are the defaults: writing them
    // over a file the start-up failed to reach would lose the user's choices.
    const fs::path opt = Path("Exec/Pacemark.OPT");
    if (settings_loaded_ || !FileExists(opt)) WriteSettings(opt, settings_);
  } catch (const std::exception& e) {
    messages.push_back(e.what());
  }
  return messages;
}

std::string Session::NoDayText() const {
  if (!no_day_) return {};
  const std::u8string where = Path("Data/Pacemark.DAT").u8string();
  return "No reports yet: put the day's data file at " + std::string(where.begin(), where.end()) +
         "; it is read at the next start.";
}

void Session::WriteResourceFiles(std::vector<std::string>& messages) {
  // A help text or the schedule list that cannot be written costs only
  // itself: it is reported and the day goes on without it.
  schedule_written_ = false;
  bool help_reported = false;
  for (const auto& [letter, name] : {std::pair{'A', "Help/A-Report.HLP"},
                                     {'X', "Help/X-Report.HLP"},
                                     {'E', "Help/E-Report.HLP"},
                                     {'B', "Help/B-Report.HLP"},
                                     {'Z', "DuzaDump.LST"}}) {
    try {
      ExtractResource(letter, Path(name));
      if (letter == 'Z') schedule_written_ = true;
    } catch (const FileError& e) {
      const bool help = letter != 'Z';
      // A Help that is no folder fails every help text alike: once is enough.
      if (help && help_reported) continue;
      std::error_code ec;
      if (help && !fs::is_directory(Path("Help"), ec)) help_reported = true;
      messages.push_back(e.what());
    }
  }
}

void Session::ReadSchedule() {
  // A schedule list the start-up could not write was reported then; the
  // day is listed without a schedule.
  if (!schedule_written_) {
    store_.schedule.clear();
    return;
  }
  ReadScheduleTable(folder_, store_);
}

bool Session::SetUserId(const std::string& id) {
  if (!UserIdOk(id)) return false;
  WriteUserId(Path(kUserIdFile), id);
  user_id_ = id;
  return true;
}

void Session::SetViewPixels(int pixels) {
  const int kept = std::clamp(pixels, kViewPixelsMin, kViewPixelsMax);
  if (kept == view_pixels_) return;
  view_pixels_ = kept;  // the view zooms even when the file cannot be written
  WriteViewPixels(Path(kViewZoomFile), kept);
}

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
    if (finder_.Matches(line)) lines_[report].emplace_back(n, std::string(line));
  }
  // A matching line already numbered.
  void Add(std::size_t report, int line, std::string_view text) {
    if (report >= lines_.size()) lines_.resize(report + 1);
    lines_[report].emplace_back(line, std::string(text));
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
      for (const auto& [n, text] : lines_[r]) FindInLine(finder_, static_cast<int>(i), n, text, match);
    }
  }

 private:
  const TextFinder& finder_;
  std::vector<int> line_number_;
  std::vector<std::vector<std::pair<int, std::string>>> lines_;
};

}  // namespace

void Session::FindInDay(const TextFinder& finder, const TextMatchFn& match) {
  if (finder.empty()) return;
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
  split.ScanAndFind(store_.registry, finder,
                    [&](std::size_t report, int line, std::string_view text) { found.Add(report, line, text); });
  refresh_e_ = true;
  RebuildList(/*e_trimmed=*/true);
  found.Emit(store_.registry, items_, match);
  return true;
}

void Session::BeginListing() {
  split_done_ = false;
  store_.registry.clear();
  ReadSchedule();
  pending_trim_ = TrimForBuild(settings_);
}

void Session::ScanAndList() {
  BeginListing();
  pending_view_ = FirstItemView(settings_);
  auto split = std::make_unique<ReportSplit>(ResolveName(folder_, "Pacemark.TXT"), folder_, &pending_trim_);
  try {
    split->Scan(store_.registry, &pending_view_);
  } catch (...) {
    store_.registry.clear();
    throw;
  }
  pending_split_ = std::move(split);
  refresh_e_ = true;
  RebuildList(/*e_trimmed=*/true);
}

bool Session::DecodeLater(const fs::path& dat, DecodeResult& r) {
  // Taken once: a later start-up reads the day itself.
  PrefetchedDay* day = std::exchange(env_.prefetch, nullptr)->Take();
  if (!day) return false;
  // Opened and read as the decoding opens and reads it, so that a file that
  // cannot be read fails here as it would there.
  auto in = std::make_unique<InFile>(dat);
  DecodeResult header = ReadDataHeader(*in);
  if (!StillTheDay(*day, dat, header, user_id_)) return false;
  race_date_ = header.race_date;
  auto text = std::make_unique<ReplaceFile>(Path("Pacemark.TXT"));  // "Cannot create" stops the start-up here
  header.blocks_found = day->header.blocks_found;
  r = header;
  header.blocks_found = 0;  // counted again as the text is written
  deferred_text_ = std::make_unique<DeferredText>(DeferredText{std::move(in), std::move(text), header, day});
  return true;
}

void Session::ListPrefetchedDay() {
  BeginListing();
  PrefetchedDay& day = *deferred_text_->day;
  store_.registry = std::move(day.registry);
  refresh_e_ = true;
  if (day.listed && day.settings.types == settings_.types && day.settings.groups == settings_.groups) {
    items_.clear();
    ++list_version_;
    SetList(std::move(day.catalogue));
  } else {
    RebuildList(/*e_trimmed=*/true);
  }
  deferred_text_->listed = true;
}

void Session::ViewPrefetchedDay() {
  if (items_.empty() || items_.front().name.empty()) return;
  const std::string& name = items_.front().name;
  const auto at = std::find(store_.registry.begin(), store_.registry.end(), name);
  if (at == store_.registry.end()) return;
  InFile& dat = *deferred_text_->dat;
  const auto read_at = [&dat](void* buffer, std::size_t n, std::uint64_t offset) {
    return dat.ReadAt(buffer, n, offset);
  };
  std::vector<std::string> lines =
      SegmentLines(static_cast<std::size_t>(at - store_.registry.begin()), name, deferred_text_->day->segments,
                   &pending_trim_, [&](const ReportSegment& segment) {
                     return std::make_unique<DecodedText>(read_at, user_id_, segment.begin, segment.end);
                   });
  view_file_ = ReportPath(folder_, name);
  SetView(std::move(lines));
}

void Session::WriteDeferredDay(bool split) {
  const std::unique_ptr<DeferredText> deferred = std::move(deferred_text_);
  DecodeDataBlocks(*deferred->dat, *deferred->text, user_id_, deferred->header);
  deferred->text->Commit();
  deferred->dat.reset();
  if (!split || !deferred->listed) return;
  std::vector<std::string> registry;
  SplitReportFile(ResolveName(folder_, "Pacemark.TXT"), folder_, registry, &pending_trim_, &store_.written);
  split_done_ = true;
  if (registry != store_.registry) {
    // The data file changed after it was read ahead: the day is the one
    // now written.
    store_.registry = std::move(registry);
    RebuildList(/*e_trimmed=*/true);
    ApplyStandardCheckState(items_);
    view_file_.clear();
    SetView({kRulerLine});
    if (!items_.empty()) ShowReport(0);
  } else if (!view_file_.empty() && FileExists(view_file_)) {
    if (std::vector<std::string> lines = ReadLines(view_file_); lines != view_lines_) SetView(std::move(lines));
  }
  startup_complete_ = deferred->complete;
}

std::vector<std::string> Session::FinishStartUp() {
  std::vector<std::string> messages;
  if (deferred_text_) {
    try {
      WriteDeferredDay(/*split=*/true);
    } catch (const std::exception& e) {
      // As after a split that failed. A text not written leaves the old one
      // (if any) as it was, and no report of the day stands anywhere.
      store_.registry.clear();
      ShowNoReports();
      messages.push_back(e.what());
    }
    return messages;
  }
  if (!pending_split_) return messages;
  auto split = std::move(pending_split_);
  try {
    split->Write(store_.registry, &store_.written);
    split_done_ = true;
    if (!items_.empty() && view_file_.empty()) ShowReport(0);
    startup_complete_ = true;
  } catch (const std::exception& e) {
    ShowNoReports();
    messages.push_back(e.what());
  }
  return messages;
}

void Session::ShowNoReports() {
  items_.clear();
  ++list_version_;
  selected_ = -1;
  view_file_.clear();
  SetView({kRulerLine});
}

void Session::SplitAndList() {
  split_done_ = false;
  // The split shortens the E reports the build would trim, as it writes
  // them; the build then has no twin to read again.
  const SplitTrim trim = TrimForBuild(settings_);
  store_.registry.clear();
  ReadSchedule();
  SplitReportFile(ResolveName(folder_, "Pacemark.TXT"), folder_, store_.registry, &trim, &store_.written);
  split_done_ = true;
  refresh_e_ = true;
  RebuildList(/*e_trimmed=*/true);
}

void Session::RebuildList(bool e_trimmed) {
  // A failing build leaves the list empty, as the build clears it first.
  items_.clear();
  ++list_version_;
  selected_ = -1;
  SetList(BuildReportList(folder_, store_.registry, settings_, refresh_e_ && !e_trimmed));
}

void Session::SetList(Catalogue c) {
  items_ = std::move(c.items);
  ++list_version_;
  selected_ = c.selected;
}

// ------------------------------------------------------------------ list and viewing

bool Session::ShowFile(const fs::path& path) {
  if (!FileExists(path)) return false;
  view_file_ = path;
  std::vector<std::string> lines = ReadLines(path);
  SetView(std::move(lines));
  return true;
}

bool Session::ShowReport(int position) {
  if (position < 0 || position >= static_cast<int>(items_.size())) return false;
  const std::string& name = items_[static_cast<std::size_t>(position)].name;
  if (name.empty()) return false;
  return ShowFile(ReportPath(folder_, name));
}

void Session::SelectItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  selected_ = index;
  ShowReport(index);
}

void Session::SetChecked(int index, bool on) {
  if (index >= 0 && index < static_cast<int>(items_.size())) items_[static_cast<std::size_t>(index)].checked = on;
}

void Session::ToggleCheck(int index) {
  if (index >= 0 && index < static_cast<int>(items_.size()))
    items_[static_cast<std::size_t>(index)].checked = !items_[static_cast<std::size_t>(index)].checked;
}

void Session::CheckAll() {
  for (auto& item : items_) item.checked = !item.name.empty();
}

void Session::ClearAll() {
  for (auto& item : items_) item.checked = false;
}

void Session::Backspace() {
  bs_earlier_ = bs_later_;
  bs_later_ = selected_;
  // A remembered position beyond a list rebuilt shorter names no item:
  // the selection and the view stay as they are.
  if (bs_earlier_ >= 0 && bs_earlier_ < static_cast<int>(items_.size())) {
    selected_ = bs_earlier_;
    ShowReport(selected_);
  }
}

void Session::RemakeShortcut() {
  if (env_.services.shortcut) env_.services.shortcut->Make(env_.program_path, kShortcutTitle);
}

// ------------------------------------------------------------------ options

OptionsView Session::OptionsOpen() const {
  OptionsView v{};
  for (int i = 0; i < 4; ++i) v.types[i] = settings_.types.find(kTypeLetters[i]) != std::string::npos;
  for (const std::string& row : TrackGroupRows())
    v.track_checked.push_back(settings_.groups.find(GroupLetter(row)) != std::string::npos);
  v.limit = settings_.limit;
  return v;
}

void Session::OptionsApply(const OptionsView& chosen, int opening_limit) {
  std::string selected_text = selected_ >= 0 && selected_ < static_cast<int>(items_.size())
                                  ? items_[static_cast<std::size_t>(selected_)].name
                                  : std::string();
  std::string types;
  for (int i = 0; i < 4; ++i)
    if (chosen.types[i]) types.push_back(kTypeLetters[i]);
  settings_.types = types;
  std::string groups;
  const auto& rows = TrackGroupRows();
  for (std::size_t i = 0; i < rows.size() && i < chosen.track_checked.size(); ++i)
    if (chosen.track_checked[i]) groups.push_back(GroupLetter(rows[i]));
  if (groups.size() > 31) groups.resize(31);
  settings_.groups = groups;
  settings_.limit = static_cast<std::uint16_t>(chosen.limit);
  refresh_e_ = chosen.limit != opening_limit;

  // Every item's mark is remembered; the last occurrence of a text wins.
  std::unordered_map<std::string, bool> marks;
  for (const auto& item : items_) marks[item.name] = item.checked;

  RebuildList();

  for (auto& item : items_) {
    auto it = marks.find(item.name);
    if (it != marks.end()) item.checked = it->second;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].name == selected_text) selected_ = static_cast<int>(i);
  if (selected_ >= 0) ShowReport(selected_);
}

// ------------------------------------------------------------------ archive

// The name becomes a path: whatever the caller asked, a name outside the
// rule never reaches the file system.
static void CheckArchiveName(const std::string& name) {
  if (!ArchiveNameOk(name)) throw FileError("\"" + Cp437ToUtf8(name) + "\" is not a valid archive name.");
}

void Session::ArchiveSave(const std::string& name) {
  CheckArchiveName(name);
  fs::path dir = Path("Archive");
  EnsureWorkingFolder(folder_);
  SaveArchive(ResolveName(dir, Cp437ToUtf8(name)), folder_, items_);
}

void Session::ArchiveLoad(const std::string& name) {
  CheckArchiveName(name);
  fs::path archive = ResolveName(Path("Archive"), Cp437ToUtf8(name));
  if (!FileExists(archive)) return;
  if (split_done_) {
    JoinReportText(folder_, store_);
    split_done_ = false;
  }
  CopyTextFile(archive, Path("Pacemark.TXT"));
  if (FileExists(Path("Pacemark.TXT"))) SplitAndList();
  ApplyStandardCheckState(items_);
  archive_buttons_enabled_ = true;
  if (!items_.empty()) ShowReport(0);
}

// ------------------------------------------------------------------ scratch editor

std::string Session::ScratchLoad(fs::path& file_out) const {
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size()) ||
      items_[static_cast<std::size_t>(selected_)].name.empty())
    throw FileError("Select a report in the list first.");
  file_out = ReportPath(folder_, items_[static_cast<std::size_t>(selected_)].name);
  InFile in(file_out);
  std::string bytes;
  char buffer[16384];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

void Session::ScratchCommit(const fs::path& file, const std::string& bytes) {
  {
    ReplaceFile out(file);
    out.Write(bytes);
    out.Commit();
  }
  RepriceReportFile(file, Path("Pacemark.TMP"));
  // The join measures the file against its new size from now on.
  const std::string file_name = Utf8Name(file.filename());
  for (std::size_t i = 0; i < store_.registry.size() && i < store_.written.size(); ++i) {
    std::error_code ec;
    if (SameNameIgnoringCase(Cp437ToUtf8(store_.registry[i]), file_name)) {
      const std::uintmax_t size = fs::file_size(file, ec);
      if (!ec) store_.written[i].report = size;
    }
  }
  SetView(ReadLines(file));
}

// ------------------------------------------------------------------ help

void Session::HelpOpened() { ShowFile(Path("Help/@-Report.HLP")); }
void Session::HelpA() { ShowFile(Path("Help/A-Report.HLP")); }
void Session::HelpE() { ShowFile(Path("Help/E-Report.HLP")); }

// ------------------------------------------------------------------ print modes

void Session::ApplyPrintWord() {
  print_mode_ = settings_.print_word & 7;
  legal_flag_ = (settings_.print_word & 8) != 0;
  duplex_flag_ = (settings_.print_word & 16) != 0;
  print_enabled_ = true;
}

void Session::ChangePrintMode(int position) {
  print_mode_ = 7 - (position & 7);
  print_enabled_ = true;
  settings_.print_word =
      static_cast<std::uint16_t>(print_mode_ | (pcl_options_.legal ? 8 : 0) | (pcl_options_.duplex ? 16 : 0));
  legal_flag_ = pcl_options_.legal;
  duplex_flag_ = pcl_options_.duplex;
}

// ------------------------------------------------------------------ printing

Session::PrintingNeed Session::JobPrintingNeed() const {
  if (!IsPclMode(print_mode_)) return PrintingNeed::kDriver;
  return pcl_output_.empty() ? PrintingNeed::kSpooler : PrintingNeed::kNone;
}

void Session::SetPrinting(Printers* printers, RawSpooler* spooler) {
  env_.services.printers = printers;
  env_.services.spooler = spooler;
  RestorePrinter();
}

void Session::RestorePrinter() {
  printer_note_.clear();
  Printers* printers = env_.services.printers;
  if (printers == nullptr) return;
  kept_printer_ = ReadKeptPrinter(Path(kPrinterFile));
  if (kept_printer_.empty()) return;
  const std::vector<std::string> names = printers->Names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == kept_printer_) {
      printers->SetCurrent(static_cast<int>(i));
      return;
    }
  const std::string fallback = printers->CurrentName();
  printer_note_ = "Printer \"" + kept_printer_ + "\" is gone: " +
                  (fallback.empty() ? std::string("there is no printer to print on.")
                                    : "printing goes to the default printer, " + fallback + ".");
}

void Session::KeepPrinterChoice() {
  if (env_.services.printers == nullptr) return;
  const std::string name = env_.services.printers->CurrentName();
  if (name.empty() || name == kept_printer_) return;
  WriteKeptPrinter(Path(kPrinterFile), name);
  kept_printer_ = name;
  printer_note_.clear();
}

void Session::RefuseRawQueue() const {
  Printers* printers = env_.services.printers;
  if (printers == nullptr || driver_to_file_) return;
  const std::string name = printers->CurrentName();
  if (!name.empty() && printers->KindOf(name) == QueueKind::kRaw) throw PrinterError(RawQueueText(name));
}

template <typename Write>
PrintedJob Session::RunJob(const std::string& name, Write&& write) {
  // A driver job on a raw queue would print its page description as text:
  // it is not even begun.
  if (!IsPclMode(print_mode_)) RefuseRawQueue();
  print_enabled_ = false;
  PrintedJob printed;
  try {
    JobFiles files(folder_);
    write(files.prn());
    PrintJob job{print_mode_, legal_flag_, duplex_flag_, {}, name, StrokeWeightOf(pcl_options_.darkness)};
    UnavailableCanvas no_printer(kNoPrinterText);
    UnavailableSpooler no_spooler(kNoPrinterText);
    FileSpooler to_file(pcl_output_);
    // The driver canvas only for a driver job: a PCL job must not need the
    // driver printer (the CLI loads only what the job needs).
    const PrintingNeed need = JobPrintingNeed();
    Canvas& canvas =
        env_.services.printers && need == PrintingNeed::kDriver ? env_.services.printers->DriverCanvas() : no_printer;
    RawSpooler& spooler = !pcl_output_.empty() ? to_file : env_.services.spooler ? *env_.services.spooler : no_spooler;
    // A PCL job into a file goes to no printer: none is looked up for it.
    if (need == PrintingNeed::kSpooler && env_.services.printers) job.printer = env_.services.printers->CurrentName();
    JobResult result = DispatchJob(job, files, canvas, spooler);
    if (result.long_paper) legal_flag_ = *result.long_paper;
    files.Remove();
    if (env_.services.printers && need != PrintingNeed::kNone) {
      printed.printer = env_.services.printers->CurrentName();
      printed.job_id = result.job_id;
    }
    printed.sent = true;
  } catch (...) {
    // A failed job leaves PRINT usable (and no temporary file behind).
    print_enabled_ = true;
    throw;
  }
  print_enabled_ = true;
  return printed;
}

PrintedJob Session::PrintCheckedReports(const JobStamp& stamp) {
  if (!AnyChecked()) return {};
  // Named by the reports it holds: a checked report whose file is gone is skipped.
  PrintedJob printed = RunJob(ReportsJobName(CheckedReportCount()), [&](const fs::path& prn) {
    WriteStampedPrintFile(prn, folder_, items_, stamp);
    print_status_ = "----";
    if (status_listener_) status_listener_();
    legal_flag_ = pcl_options_.legal;
    duplex_flag_ = pcl_options_.duplex;
  });
  print_status_ = "-OK-";
  return printed;
}

int Session::CheckedReportCount() const { return static_cast<int>(CheckedReportFiles(folder_, items_).size()); }

bool Session::AnyChecked() const {
  for (const auto& item : items_)
    if (item.checked) return true;
  return false;
}

std::unique_ptr<JobPreview> Session::PreviewCheckedReports(const JobStamp& stamp) const {
  if (!AnyChecked()) return nullptr;
  auto files = std::make_unique<JobFiles>(folder_);
  WriteStampedPrintFile(files->prn(), folder_, items_, stamp);
  PrintJob job{print_mode_, pcl_options_.legal, pcl_options_.duplex, {}, {}, StrokeWeightOf(pcl_options_.darkness)};
  return std::make_unique<JobPreview>(job, std::move(files));
}

bool Session::HasViewToPrint() const { return !view_file_.empty() && FileExists(view_file_); }

PrintedJob Session::PrintCurrentView() {
  // An empty job would still go out, a blank sheet named after no file.
  if (!HasViewToPrint()) return {};
  return RunJob(FileJobName(view_file_.filename().string()),
                [&](const fs::path& prn) { WriteViewPrintFile(prn, view_file_); });
}

PrintedJob Session::PrintSchedule(bool two_up) {
  std::vector<std::string> lines = FilterSchedule(store_.schedule, items_);
  if (!lines.empty()) RefuseRawQueue();
  PrintedJob printed;
  {
    ReplaceFile out(Path("DuzaDump.LST"));
    for (const auto& line : lines) out.WriteLine(line);
    out.Commit();
  }
  if (!lines.empty()) {
    if (!env_.services.printers) throw PrinterError(kNoPrinterText);
    ScheduleLayout layout =
        ChooseScheduleLayout(schedule_options_.optimum, schedule_options_.maximum, static_cast<int>(lines.size()));
    Canvas& canvas = env_.services.printers->DriverCanvas();
    canvas.SetJobName(ScheduleJobName());
    pm::PrintSchedule(lines, layout, race_date_, two_up, canvas);
    printed = {env_.services.printers->CurrentName(), canvas.LastJobId(), true};
  }
  // The view shows the current view file again, as it was before.
  if (!view_file_.empty() && FileExists(view_file_)) SetView(ReadLines(view_file_));
  return printed;
}

}  // namespace pm
