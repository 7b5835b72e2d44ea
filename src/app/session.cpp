#include "app/session.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/day_prefetch.h"
#include "app/resources.h"
#include "app/session_writing.h"
#include "app/working_folder.h"
#include "store/cp437.h"
#include "store/data_file.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/left_reports.h"
#include "store/track_groups.h"
#include "store/user_id.h"
#include "store/utf8_path.h"
#include "store/view_zoom.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTypeLetters = "AXEB";

}  // namespace

std::vector<std::string> Session::ReadLines(const fs::path& file) {
  ViewLines lines;
  LineReader reader(file);
  std::string_view line;
  while (reader.Next(line)) lines.Add(line);
  return lines.Take();
}

Session::Session(SessionEnv env) : env_(std::move(env)) {
  folder_ = env_.working_folder.empty() ? WorkingFolderOf(env_.profile) : env_.working_folder;
  user_id_ = env_.user_id;
  user_id_.resize(4, '0');
}

Session::~Session() {
  // The writing thread works on nothing of the session's, but must not
  // outlive its caller's listener or the read-ahead it reads.
  SetFilesWrittenListener({});
}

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
    KeepChangedReports(messages);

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
  // Files being written are waited for; they are then folded back as any.
  if (writing_)
    for (std::string& m : FinishStartUp()) messages.push_back(std::move(m));
  try {
    // A window closed before its first paint: the decoded text is still
    // written, as the start-up would have; the files are not needed.
    if (deferred_text_)
      if (std::string warning = WriteDeferredText(); !warning.empty()) messages.push_back(warning);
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

std::string Session::DayCountText() const {
  int reports = 0, checked = 0;
  for (const ListItem& item : items_) {
    if (item.name.empty()) continue;
    ++reports;
    checked += item.checked;
  }
  std::string text = reports == 1 ? "1 report" : std::to_string(reports) + " reports";
  text += ", " + std::to_string(checked) + " checked";
  if (race_date_ != kNoRaceDate) text = race_date_ + ": " + text;
  return text;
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

void Session::KeepChangedReports(std::vector<std::string>& messages) {
  // Before anything writes the report text or the report files again: what
  // the last run left of them that the text does not hold goes aside, and
  // the user is told where.
  const KeptReportFiles kept = KeepChangedReportFiles(folder_, ResolveName(folder_, "Pacemark.TXT"), settings_.limit);
  if (!kept.names.empty()) messages.push_back(KeptReportsMessage(kept));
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
    split->Scan(store_.registry, &pending_view_, &text_segments_);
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
  deferred_text_ = std::make_unique<DeferredText>(
      DeferredText{std::move(in), std::move(text), header, day->header.blocks_found, day});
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
  ViewFromDayReadAhead(items_.front().name, *deferred_text_->dat, *deferred_text_->day);
}

bool Session::ViewFromDayReadAhead(const std::string& name, InFile& dat, const PrefetchedDay& day) {
  const auto at = std::find(store_.registry.begin(), store_.registry.end(), name);
  if (at == store_.registry.end()) return false;
  const auto read_at = [&dat](void* buffer, std::size_t n, std::uint64_t offset) {
    return dat.ReadAt(buffer, n, offset);
  };
  std::vector<std::string> lines =
      SegmentLines(static_cast<std::size_t>(at - store_.registry.begin()), name, day.segments, &pending_trim_,
                   [&](const ReportSegment& segment) {
                     return std::make_unique<DecodedText>(read_at, user_id_, segment.begin, segment.end);
                   });
  view_file_ = ReportPath(folder_, name);
  SetView(std::move(lines));
  return true;
}

std::string Session::WriteDayText(DeferredText& deferred, const std::string& user_id) {
  DecodeDataBlocks(*deferred.dat, *deferred.text, user_id, deferred.header);
  deferred.text->Commit();
  deferred.dat.reset();
  // A data file cut short since it was read ahead gives what it still
  // holds, and the warning a short file gives at the decoding step.
  if (deferred.header.blocks_found < deferred.blocks_told) return ShortDataFileMessage(deferred.header);
  return {};
}

std::string Session::WriteDeferredText() {
  const std::unique_ptr<DeferredText> deferred = std::move(deferred_text_);
  return WriteDayText(*deferred, user_id_);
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
  if (report_files_pending()) return ShowReportBeforeFiles(name);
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
  SettleReportFiles();  // the rebuild reads the twins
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

// ------------------------------------------------------------------ help

void Session::HelpOpened() { ShowFile(Path("Help/@-Report.HLP")); }
void Session::HelpA() { ShowFile(Path("Help/A-Report.HLP")); }
void Session::HelpE() { ShowFile(Path("Help/E-Report.HLP")); }

}  // namespace pm
