// The session: what the main window holds and the commands that work on it.
// The Qt window and pacemark-cli both drive this one object, so every
// behaviour is reachable without a window. Commands throw FileError,
// PrinterError or SpoolError; the caller shows the text and goes on.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform_services.h"
#include "find/archive_find.h"
#include "find/text_find.h"
#include "find/watch_list.h"
#include "find/watch_match.h"
#include "print/job_preview.h"
#include "print/print_job.h"
#include "schedule/schedule_print.h"
#include "store/catalogue.h"
#include "store/report_split.h"
#include "store/settings.h"

namespace pm {

class DayPrefetch;
class FilesWriter;
struct DecodeResult;
class InFile;
class ReplaceFile;
struct PrefetchedDay;

// Where a job went: the printer and the print system's job number (0 when
// it cannot be told). No printer when nothing was printed or the job went
// to a file.
struct PrintedJob {
  std::string printer;
  int job_id = 0;
  bool sent = false;                            // something went to the printer or the output file
  PrintRoute route = PrintRoute::kDriverPages;  // how it went
  JobFate fate = JobFate::kPrinted;             // and what became of it
};

// The PCL printer options' check boxes and darkness choice (-1: none, else
// Light, Medium, Dark, ExtraDark as 0 to 3), held for the run only.
struct PclOptions {
  bool legal = false;
  bool duplex = false;
  int darkness = -1;
};

struct SessionEnv {
  std::filesystem::path profile;       // the user's profile folder
  std::filesystem::path program_path;  // the running executable
  std::string user_id = "0000";        // exactly 4 characters; the stored one replaces it at start-up
  PlatformServices services;
  // Overrides the working folder (CLI --workdir, tests); empty: profile's.
  std::filesystem::path working_folder;
  // The day's data file read ahead (a window's start-up); may be null.
  DayPrefetch* prefetch = nullptr;
  // Tests: runs on the thread that writes the report files, before it
  // writes (to hold the writing there while commands are pressed).
  std::function<void()> before_report_files;
};

// What PRINT and its preview say when no report is checked.
inline constexpr const char* kNothingCheckedText = "No report is checked.";
// What PRINT Current View says with no file on view.
inline constexpr const char* kNothingOnViewText = "Nothing is on view to print.";
// The printer chosen last, kept for the next start.
inline constexpr const char* kPrinterFile = "Exec/Pacemark.PRT";

// Why a driver job (a WIN mode, the schedule) is not sent to `printer`, a
// raw queue, and what to do instead.
std::string RawQueueText(const std::string& printer);
inline constexpr const char* kBuildNumber = "1468363032";
inline constexpr const char* kShortcutTitle = "Quillrock PACEMARK";
inline constexpr const char* kNoRaceDate = "Race Date";            // the label until a data file names the day
inline constexpr const char* kUserIdFile = "Exec/Pacemark.UID";    // beside the settings
inline constexpr const char* kViewZoomFile = "Exec/Pacemark.ZOM";  // the view's zoom, beside them
inline constexpr const char* kRulerLine =
    "+-------+-------+-------+-------+-------+-------+-------+-------+-------+-------";

// The report-type options and track rows as the options dialog shows them.
struct OptionsView {
  bool types[4];                    // A, X, E, B
  std::vector<bool> track_checked;  // one per track-group row
  int limit;
};

class Session {
 public:
  explicit Session(SessionEnv env);
  ~Session();

  // ---- life cycle
  // Runs the start-up sequence. Returns the messages to show, in order: a
  // warning that does not stop it (report files of the last run set apart,
  // a short data file), then the error of a failing step, which ends the
  // sequence there. It first removes the temporary files a killed run left:
  // the caller must hold the folder's lock, so that they are nobody's work
  // in progress.
  // With `first_view_early` the report files are not written yet: the
  // first report is shown from the split's one read of the text, and
  // FinishStartUp writes the files (a window calls it once it has painted).
  // With a day read ahead (SessionEnv::prefetch) that is still the data
  // file, the decoding step only creates the report text: the list and the
  // first report come from the read-ahead, and FinishStartUp writes the text
  // before the files.
  std::vector<std::string> StartUp(bool first_view_early = false);
  // The rest of a start-up begun with `first_view_early`: the report text
  // when its writing was put off, then the report and twin files. Returns
  // the messages to show: the short-file warning when the data file was cut
  // short after it was read ahead, then a failure, which leaves the list
  // empty, as a failing split does. Nothing to do when none is pending.
  // When the writing runs on its own thread already
  // (StartWritingReportFiles), waits for it.
  std::vector<std::string> FinishStartUp();
  bool report_files_pending() const {
    return pending_split_ != nullptr || deferred_text_ != nullptr || writing_ != nullptr;
  }
  // Begins what FinishStartUp writes on a thread of its own, so that the
  // window answers meanwhile; nothing when none is pending or it has begun.
  // Until FinishStartUp takes the outcome, a report selected is shown from
  // the text as its file will hold it, and the commands that need the files
  // (printing, archive, scratch, find, options, close) wait for them.
  void StartWritingReportFiles();
  // Called on the writing thread once it has ended: the session's own
  // thread may then call FinishStartUp without waiting. Setting another
  // (or none) means no call to the one before after this returns.
  void SetFilesWrittenListener(std::function<void()> listener);
  // What a command that had to wait for the files was told by their
  // writing (a failure), for the caller to show; emptied by the call.
  std::vector<std::string> TakeLateMessages() { return std::exchange(late_messages_, {}); }
  // Re-joins the reports, then writes the settings; each failure is
  // reported and the other step still runs. A settings file that the
  // start-up never got to read is left as it is rather than overwritten
  // with the defaults.
  std::vector<std::string> Close();
  // True once the start-up sequence has run to its end (a warning does not
  // stop it; a failing step does).
  bool startup_complete() const { return startup_complete_; }
  // What the start-up has to tell about the printer (the kept one is gone),
  // for the status line; empty when nothing.
  const std::string& printer_note() const { return printer_note_; }

  // ---- what the window shows
  const std::filesystem::path& working_folder() const { return folder_; }
  std::string Caption() const;  // program path, 8 spaces, "Build :  ", build number
  const std::string& race_date() const { return race_date_; }
  std::string IdLabel() const { return "  " + user_id_ + "  "; }
  const std::vector<ListItem>& items() const { return items_; }
  int selected() const { return selected_; }
  // The lines on view, CP437 bytes (the ruler line before anything is shown).
  const std::vector<std::string>& view_lines() const { return view_lines_; }
  const std::filesystem::path& current_view_file() const { return view_file_; }
  // Change counters: a window redraws the list names or the view only when
  // these move (check marks and the selection it reads every time).
  std::uint64_t list_version() const { return list_version_; }
  std::uint64_t view_version() const { return view_version_; }
  const std::string& print_status() const { return print_status_; }
  bool print_enabled() const { return print_enabled_; }
  bool archive_buttons_enabled() const { return archive_buttons_enabled_; }
  // After a start-up that found neither the data file nor the report text:
  // where the day's file goes and when it is read (UTF-8); empty otherwise.
  std::string NoDayText() const;
  // What the list holds: "Fri 05-Dec-2025: 25 reports, 20 checked" (the
  // race date only once a data file gave one; the filler items not counted).
  std::string DayCountText() const;
  const ReportStore& store() const { return store_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // ---- list and viewing
  void SelectItem(int index);                          // selection by click or keys: select and show
  void SetSelection(int index) { selected_ = index; }  // no show
  void SetChecked(int index, bool on);
  void ToggleCheck(int index);
  void CheckAll();
  void ClearAll();
  void Backspace();
  // Shows a regular file; returns false (and changes nothing) when none.
  bool ShowFile(const std::filesystem::path& path);
  bool ShowReport(int position);
  // The shortcut gesture on ListBox1 (press) and its release.
  void RemakeShortcut();
  void ClearPrintStatus() { print_status_ = "    "; }

  // ---- options dialog
  OptionsView OptionsOpen() const;
  // Applies OK: the new selections and limit; `opening_limit` is the limit
  // when the dialog opened. Rebuilds keeping marks and selection, shows.
  void OptionsApply(const OptionsView& chosen, int opening_limit);
  // An arrow click stores the limit at once.
  void SetLimit(int limit) { settings_.limit = static_cast<std::uint16_t>(limit); }

  // ---- user identifier
  const std::string& user_id() const { return user_id_; }
  // Keeps a new identifier in its own file beside the settings; the window
  // shows it at once and the next start-up's decoding stamps it. False, and
  // nothing changes, when it is not four characters with codes 33 to 126.
  bool SetUserId(const std::string& id);

  // ---- find in the day
  // Every match of `finder` in the listed reports, in list order, with the
  // lines and columns the view shows. Before the report files are written
  // (a start-up that showed its first report early) the lines come from
  // one more read of the report text, as the files will hold them.
  void FindInDay(const TextFinder& finder, const TextMatchFn& match);
  // The same for a command that only reads: in place of StartUp, the
  // settings are read (the defaults when there are none) and the report
  // text is read once, listing the day and finding as it goes; nothing is
  // written, not even the help texts or the settings. False, having done
  // nothing, when there is a data file: its decoding writes the report
  // text, so only the whole start-up gives that day.
  bool FindWithoutStartUp(const TextFinder& finder, const TextMatchFn& match);

  // ---- find in the archived days
  // The archives of the working folder's "Archive", newest first.
  std::vector<ArchiveFile> Archives() const;
  // Shows report `report` of an archive as the archive holds it, read-only
  // (as a help text is shown): the day, its files and the selection stay as
  // they are, and nothing is on view to print. False, changing nothing,
  // when the archive holds no such report.
  bool ShowArchiveReport(const ArchiveFile& archive, const std::string& report);
  // The name of the archive on view, CP437; empty when none is.
  const std::string& archive_on_view() const { return archive_on_view_; }

  // ---- watch list: names looked for in every day, kept in kWatchListFile
  // and read the first time they are wanted. Its damaged lines are told
  // once, by the first TakeWatchMessage after the read.
  const std::vector<WatchEntry>& watch_entries();
  std::string TakeWatchMessage();
  // Adds `name` (or gives a listed one the new note) and writes the list.
  // False, changing nothing, when the name or note breaks its rule.
  bool WatchPut(const std::string& name, const std::string& note);
  // Removes `name` (ignoring case) and writes the list; false when it is
  // not listed.
  bool WatchRemove(const std::string& name);
  // Moves whenever the list changes.
  std::uint64_t watch_version() const { return watch_version_; }
  // One watched name in the day: where it stands, which entry it is, and
  // the line's CP437 text (valid during the call only).
  struct WatchPlace {
    int item;
    int line;
    std::size_t column;
    std::size_t entry;
    std::string_view text;
  };
  using WatchPlaceFn = std::function<void(const WatchPlace&)>;
  // Every watched place in the listed reports, in list order, then by line
  // and column (as FindInDay gives its matches).
  void WatchInDay(const WatchPlaceFn& place);
  // The same for a command that only reads, as FindWithoutStartUp.
  bool WatchWithoutStartUp(const WatchPlaceFn& place);

  // ---- the view's zoom: the text view's font size in pixels, 8 to 32;
  // 12 until the user zooms. Kept in its own file at once.
  int view_pixels() const { return view_pixels_; }
  void SetViewPixels(int pixels);

  // ---- archive
  void ArchiveSave(const std::string& name);
  void ArchiveLoad(const std::string& name);  // silently nothing without such a file

  // ---- scratch editor
  // The bytes of the selected report file; FileError when none or missing.
  std::string ScratchLoad(std::filesystem::path& file_out) const;
  // Writes the edited bytes back, re-prices, reloads the view (the current
  // view file stays).
  void ScratchCommit(const std::filesystem::path& file, const std::string& bytes);

  // ---- help
  void HelpOpened();  // "?" opened: Help/@-Report.HLP
  void HelpA();
  void HelpE();

  // ---- print state: the mode, the Legal and Duplex flags the jobs read,
  // and the PCL options' check boxes that set them. The session is their one
  // owner; the windows show and set them through it.
  int print_mode() const { return print_mode_; }
  bool legal_flag() const { return legal_flag_; }
  bool duplex_flag() const { return duplex_flag_; }
  int FontSelectPosition() const { return 7 - print_mode_; }
  // LegalBox and DuplexBox as the user left them: the PCL options dialog
  // shows and sets these.
  PclOptions& pcl_options() { return pcl_options_; }
  const PclOptions& pcl_options() const { return pcl_options_; }
  // The mode of one job only (CLI --mode): the saved settings word stays.
  void SetJobPrintMode(int mode) { print_mode_ = mode & 7; }
  // A print-mode change to FontSelect position `position` (0..7): the word
  // and both flags are rewritten from the mode and the check boxes.
  void ChangePrintMode(int position);

  // ---- printing
  // PRINT: the checked reports, stamped; the flags are taken from the check
  // boxes first. `stamp` fixes the job stamp.
  PrintedJob PrintCheckedReports(const JobStamp& stamp);
  // What PRINT would print now, for a preview: the checked reports, stamped,
  // in the current mode with the flags PRINT would take. Changes nothing of
  // the session; the preview's files go with it. nullptr when nothing is
  // checked.
  std::unique_ptr<JobPreview> PreviewCheckedReports(const JobStamp& stamp) const;
  bool AnyChecked() const;
  // PRINT Current View  Only: the flags as they stand. With no file on
  // view nothing is written or sent (HasViewToPrint tells beforehand).
  PrintedJob PrintCurrentView();
  bool HasViewToPrint() const;
  // How many reports PRINT would print now: the checked items whose report
  // files are there.
  int CheckedReportCount() const;
  // Schedule print; `two_up` is the x2 check box as it stands. Nothing is
  // sent when no schedule line matches (the result's `sent` is false).
  PrintedJob PrintSchedule(bool two_up);
  ScheduleOptions& schedule_options() { return schedule_options_; }

  // Called when the print status text changes in the middle of a job, so a
  // window can show "----" while the job runs.
  void SetStatusListener(std::function<void()> listener) { status_listener_ = std::move(listener); }

  // Where the PCL stream goes when not spooled (CLI --output).
  void SetPclOutput(const std::filesystem::path& p) { pcl_output_ = p; }
  // The driver canvas draws into a file, not on the current printer (CLI
  // --output in a WIN mode): no queue is then refused.
  void SetDriverOutputToFile(bool on) { driver_to_file_ = on; }

  // Keeps the current printer for the next start (after a printer dialog's
  // OK); nothing is written when it is the one kept already.
  void KeepPrinterChoice();

  // What the next job needs of the printing system, from the mode in force
  // and where its output goes: nothing for a PCL job into a file, the
  // spooler and the printer list for one to a printer, the driver printer
  // in the other modes. Decided here once, so a caller that loads printing
  // on demand loads what the job will use.
  enum class PrintingNeed { kNone, kSpooler, kDriver };
  PrintingNeed JobPrintingNeed() const;
  // Hands over the printers and the spooler after the start-up, for a
  // caller that loads them only once JobPrintingNeed has spoken (the CLI);
  // the printer kept from the last run is brought back as the start-up does.
  void SetPrinting(Printers* printers, RawSpooler* spooler);

 private:
  // A file's lines as the view keeps them.
  static std::vector<std::string> ReadLines(const std::filesystem::path& file);
  void ApplyPrintWord();
  // The help texts and the schedule list from the built-in resources; each
  // failure is added to `messages` and skipped.
  void WriteResourceFiles(std::vector<std::string>& messages);
  // Sets apart the report files an earlier run left that differ from the
  // report text, adding the message that says where; FileError ends the
  // start-up before anything writes over them.
  void KeepChangedReports(std::vector<std::string>& messages);
  // The schedule table from "DuzaDump.LST" (empty when it was not written).
  void ReadSchedule();
  // Splits "Pacemark.TXT" and builds the list with the E reports trimmed.
  void SplitAndList();
  // After a split that failed: no list, nothing on view.
  void ShowNoReports();
  // What every listing of a new day begins with: no report files yet, no
  // names, the schedule read, this start's trimming.
  void BeginListing();
  // The same up to the files: registry, list and the first report's lines.
  void ScanAndList();
  // The decoding step with the day read ahead: reads the header, and when
  // the read-ahead is still the data file, creates the report text and puts
  // its writing off. Returns false, having set nothing, when it is not.
  bool DecodeLater(const std::filesystem::path& dat, DecodeResult& r);
  // The registry and the list from the day read ahead; then the first
  // report's lines, decoded from the data file.
  void ListPrefetchedDay();
  void ViewPrefetchedDay();
  // Shows report `name` as its file will hold it, decoded from the day read
  // ahead; false, changing nothing, when the day has no such report.
  bool ViewFromDayReadAhead(const std::string& name, InFile& dat, const PrefetchedDay& day);
  struct DeferredText;
  struct Writing;
  // Writes the report text put off (the report files are not needed).
  // Returns the short-file warning when the data file held fewer blocks
  // than when it was read ahead, else "".
  std::string WriteDeferredText();
  // The day's text written from the data file as the decoding writes it;
  // returns that warning.
  static std::string WriteDayText(DeferredText& deferred, const std::string& user_id);
  // What the writing thread left, taken back on the session's thread.
  void TakeWrittenFiles(Writing& done);
  // A report shown before its file is written: from the day read ahead or
  // the report text, as its file will hold it.
  bool ShowReportBeforeFiles(const std::string& name);
  // FinishStartUp for a command that needs the files; its messages are
  // kept for TakeLateMessages.
  void SettleReportFiles();
  void RebuildList(bool e_trimmed = false);
  void SetList(Catalogue c);
  void SetView(std::vector<std::string> lines) {
    view_lines_ = std::move(lines);
    archive_on_view_.clear();
    ++view_version_;
  }
  // Runs a print job with PRINT disabled: `write` fills the print file,
  // then it is printed by the mode; the job's files go in every case.
  template <typename Write>
  PrintedJob RunJob(const std::string& name, Write&& write);
  std::filesystem::path Path(std::string_view relative) const;
  // Makes the kept printer current again; a kept printer that is gone
  // leaves the default one and a note.
  void RestorePrinter();
  // PrinterError with RawQueueText when a driver job would go to a raw queue.
  void RefuseRawQueue() const;
  // The route of a PCL-mode job to the current printer (the raw stream into
  // a file or with no printer).
  PrintRoute PclJobRoute() const;

  SessionEnv env_;
  std::filesystem::path folder_;
  std::string user_id_;
  std::string race_date_ = kNoRaceDate;
  Settings settings_;
  ReportStore store_;
  bool refresh_e_ = false;
  bool startup_complete_ = false;
  std::unique_ptr<ReportSplit> pending_split_;   // files still to write
  std::unique_ptr<DeferredText> deferred_text_;  // the report text still to write, then the files
  std::unique_ptr<Writing> writing_;             // the files being written on their own thread
  std::function<void()> files_listener_;
  std::vector<std::string> late_messages_;
  // Where each report lies in the report text a split is still to cut, and
  // the text opened to show them meanwhile.
  std::vector<ReportSegment> text_segments_;
  std::unique_ptr<InFile> view_text_;
  SplitTrim pending_trim_;
  SplitView pending_view_;
  bool settings_loaded_ = false;  // read from the file, or the defaults written to it
  bool split_done_ = false;       // report files of the last split are in the folder
  bool schedule_written_ = true;  // the start-up wrote "DuzaDump.LST"
  std::vector<ListItem> items_;
  int selected_ = -1;
  std::vector<std::string> view_lines_{kRulerLine};
  std::uint64_t list_version_ = 0, view_version_ = 0;
  std::filesystem::path view_file_;
  int bs_earlier_ = -1, bs_later_ = -1;
  int view_pixels_ = 12;
  int print_mode_ = 2;
  bool legal_flag_ = false, duplex_flag_ = false;
  PclOptions pcl_options_;
  bool print_enabled_ = true;
  bool archive_buttons_enabled_ = false;
  bool no_day_ = false;  // the start-up found no data file and no report text
  std::string print_status_;
  ScheduleOptions schedule_options_;
  std::filesystem::path pcl_output_;
  bool driver_to_file_ = false;
  std::string kept_printer_;  // as the printer file holds it
  std::string printer_note_;
  std::function<void()> status_listener_;
  std::string archive_on_view_;
  std::optional<std::vector<WatchEntry>> watch_;  // not read yet
  std::string watch_message_;
  std::uint64_t watch_version_ = 0;
  void WriteWatch();
  WatchMatcher MakeWatchMatcher();
};

}  // namespace pm
