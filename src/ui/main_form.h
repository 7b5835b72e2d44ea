// The main window: the report list, the text view, the print and schedule
// controls and the menu bar. Every handler reads its widgets, runs one
// session command and copies the session's state back with refresh(); the
// window holds no rules of its own and touches no file.
#pragma once
#include <QMainWindow>
#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "ui/find_bar.h"

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
class TDuzaOpts;
class TEditForm;
class TFindBar;
class TOptionsForm;
class TPrinterXForm;
class TUpDown;
namespace pm {
class CloseSignals;
}

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // The printer the standard printer dialog works on in the driver modes;
  // it may return nullptr when the system has no printer.
  using DriverPrinterFn = std::function<QPrinter*()>;

  // Lays out the window and runs the start-up sequence (DirtyUp), showing
  // its messages. The dialogs do not exist yet: createDialogs() follows.
  // With `first_view_early` (the program) the first report is painted
  // before the report files are written: they follow right after the first
  // paint, or before the first command, whichever comes first.
  TMainForm(pm::Session& session, pm::Printers& printers, DriverPrinterFn driver_printer = {},
            bool first_view_early = false);
  ~TMainForm() override;

  // Creates the four dialogs, in the order the program has always made them.
  void createDialogs();

  // Copies the session's state into the widgets.
  void refresh();

  // The close sequence also runs, once, when the system asks the program to
  // end: SIGTERM or SIGHUP, or the desktop session ending.
  void closeOnEndRequests();
  // Runs the close sequence (unless it ran already), then ends the event
  // loop and every dialog's loop with it.
  void CloseNow();
  // True once the close sequence has run; no command runs after it.
  bool closed() const { return closed_; }

  pm::Session& session() { return session_; }
  TOptionsForm* optionsForm() const { return optionsForm_; }
  TEditForm* editForm() const { return editForm_; }
  TPrinterXForm* printerXForm() const { return printerXForm_; }
  TDuzaOpts* duzaOpts() const { return duzaOpts_; }

  // ---- handlers, named as the window design names them
  void ReportBoxClick(int row);
  void CheckAllClick();
  void ClearAllClick();
  void FontSelectClick();
  void SpinFontDblClick();
  void PrintButtonClick();
  void Quickie();
  // "Pre&view": the preview of what PRINT would print now; printing from it
  // is PRINT.
  void PreviewClick();
  void PrintDuzaClick();
  void optionsClick();
  void OptionsMenuClick();
  void SaveButtonClick();
  void LoadButtonClick();
  void MenuEditClick();
  void WTFClick();
  void WTFClickA();
  void WTFClickE();
  // Find in the day: Ctrl+F opens the bar; F3 and Shift+F3 step through
  // the matches of every listed report.
  void FindClick();
  // The text view's zoom, kept for the next start: a step in or out, or
  // back to the designed size.
  void ZoomView(int steps);
  void ZoomViewReset();
  TFindBar* findBar() const { return FindBar; }
  // The watch list: its dialog ("Watch list..." in the Archive menu); Ctrl+W
  // watches the text selected in the view (or the find bar's text); F4 and
  // Shift+F4 step through the watched places of the day as F3 steps
  // through a find.
  void WatchListClick();
  void WatchAddClick();
  void WatchStep(int direction);
  // The marks of the reports that hold a watched name are put on after the
  // first paint of every new list: true while they are still to come.
  bool watchMarksPending() const { return watchMarksWanted_; }
  // The marks stand for the list and the watch list as they are now.
  bool watchMarksCurrent() const {
    return !watchMarksWanted_ && watchedList_ == session_.list_version() && watchedVersion_ == session_.watch_version();
  }
  // F6 and Shift+F6: the focus to the next or the previous pane of the
  // list, the text view and the find bar (when it is open), round; from any
  // other control to the list.
  void MovePane(int direction);
  // "?", "Keyboard": the keys of the window, in a message.
  void KeyboardClick();

 protected:
  void closeEvent(QCloseEvent* event) override;  // CleanUp
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  // The start-up's report files: begun on their own thread after the first
  // paint; taken (waited for when still being written) by every command
  // that needs them.
  void BeginWritingReportFiles();
  void FinishStartUp();
  void createListAndView();
  void createPrintControls();
  void createScheduleControls();
  void createHiddenButtons();
  void createMenu();
  void createKeys();
  void createStatusLine();
  void createFindAndZoom();
  void createWatch();
  // The find bar's search: the day's matches, then with `all_days` every
  // archive's, the newest first.
  std::vector<TFindBar::Match> FindMatches(const std::string& text, bool all_days);
  // Looks for the watched names in the day when the list or the watch list
  // changed, once the view has painted; then marks the list's items.
  void scheduleWatchMarks();
  void refreshWatchMarks();
  void markWatchedRows(int from, int to);
  void describeControls();
  void setTabOrder();
  void centreOnScreen();
  // Fits the window into the screen's `area` with a frame of `frame`: when
  // the designed client does not fit, the design is drawn smaller, every
  // control in proportion, so that all of it is in sight; only a screen too
  // small even for that scrolls the client area.
  void fitOnScreen(const QRect& area, const QMargins& frame);
  // Lays the client's controls out at `scale` times their designed places
  // and font sizes (the text view keeps its zoom).
  void ScaleDesign(double scale);
  // Hides empty menu-bar entries, from the right, while the commands do
  // not all fit in the bar.
  void fitMenuBar();
  // Moves the window's frame inside `area` (its top left when too big).
  void PlaceOnScreen(const QRect& area);

  void DirtyUp();
  void CleanUp();
  void ReportListBoxKeyPress();
  void ReportListBoxCheck(QListWidgetItem* item);
  void ListBox1MouseDown();
  void ListBox1MouseUp();

  // Runs a session command and refreshes the widgets whatever its outcome;
  // a failure's text is shown and the program goes on. Returns that text
  // (empty when the command succeeded).
  std::string Command(const std::function<void()>& command);
  // The same for a command that needs no report file (selection, marks,
  // zoom, help): it runs while the start-up's files are being written.
  std::string Browse(const std::function<void()>& command);
  // Tells a print job's progress and outcome in the status bar, repainted at
  // once because the job runs before the event loop gets back.
  void ShowPrintOutcome(const QString& text);
  void ShowMessages(const std::vector<std::string>& messages);
  // Asks for an archive name until it is empty or keeps the name rule;
  // false for an empty answer.
  bool AskArchiveName(const QString& caption, const QString& prompt, std::string& name);

  // The text view's keys: it is read-only, so the arrows, PageUp and
  // PageDown, Home and End (with Ctrl: the top and the foot) scroll it, and
  // Escape gives the focus back to the list. True when `key` was one.
  bool ViewKey(const QKeyEvent* key);

  void refreshList();
  // Puts the shown list's items up to `rows` in the list box.
  void addListRows(int rows);
  // The shown list's items not yet in the list box, a slice at a time
  // between events, until all are there.
  void AddListRowsLater();
  void refreshView();

  pm::Session& session_;
  pm::Printers& printers_;
  DriverPrinterFn driverPrinter_;
  bool firstViewEarly_ = false;
  bool updating_ = false;  // refresh() is writing the widgets: no handler runs
  bool closed_ = false;    // the close sequence ran: the reports are folded back
  bool placed_ = false;    // fitted to the screen with its real frame
  int wheelZoom_ = 0;      // Ctrl+wheel turn not yet a whole zoom step
  std::unique_ptr<pm::CloseSignals> closeSignals_;
  // The session's change counters as last drawn (none drawn yet).
  std::uint64_t shownView_ = UINT64_MAX;
  std::uint64_t shownList_ = UINT64_MAX;
  int listedRows_ = 0;         // of the shown list, the items in the list box
  bool painted_ = false;       // the text view has painted once
  bool writingBegun_ = false;  // the start-up's files were handed to their thread
  bool rowsLater_ = false;     // AddListRowsLater is putting the list box's rows in
  // The watched places of the day as last looked for, by the list and
  // watch-list versions they were found for.
  struct WatchPlace {
    int item, line, column, length;
    std::size_t entry;
  };
  std::vector<WatchPlace> watchPlaces_;
  std::vector<std::vector<std::size_t>> watchedEntries_;  // by list item: the entries it holds
  std::uint64_t watchedList_ = UINT64_MAX, watchedVersion_ = UINT64_MAX;
  bool watchMarksWanted_ = false;
  int watchCurrent_ = -1;                      // the place F4 showed last, -1 none
  std::string shownWatchMessage_;              // what the last trouble with the watch list said
  std::vector<pm::ArchiveFile> findArchives_;  // the archives of the last All days search
  double scale_ = 1.0;                         // of the design, to fit a small or scaled screen

  TOptionsForm* optionsForm_ = nullptr;
  TEditForm* editForm_ = nullptr;
  TPrinterXForm* printerXForm_ = nullptr;
  TDuzaOpts* duzaOpts_ = nullptr;

  // ---- controls, named as the window design names them
  QLabel* RaceDate = nullptr;
  QListWidget* ReportListBox = nullptr;
  QPushButton* checkALL = nullptr;
  QPushButton* clearALL = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* PrintButton = nullptr;
  QLabel* PrintStatus = nullptr;
  QLabel* SpinFont = nullptr;
  TUpDown* FontSelect = nullptr;
  QLabel* IDlabel = nullptr;
  QLabel* PrintStatusLine = nullptr;  // the status bar's line for print jobs
  QFrame* PrintBevel = nullptr;
  QPushButton* PrintDuza = nullptr;
  QPushButton* options = nullptr;
  QPlainTextEdit* MainMemo = nullptr;
  QPushButton* UpdateButton = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* LoadButton = nullptr;

  QMenu* ArchiveMenu = nullptr;
  QAction* Save1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* ScratchX = nullptr;
  QAction* Options1 = nullptr;
  QMenu* WTF = nullptr;
  QAction* AReport = nullptr;
  QAction* EReport = nullptr;
  QAction* test1 = nullptr;
  QAction* Preview1 = nullptr;
  QAction* PrintKey = nullptr;          // Ctrl+P
  QAction* QuitKey = nullptr;           // Ctrl+Q
  QAction* HelpKey = nullptr;           // F1
  QScrollArea* ClientScroll = nullptr;  // only on a screen the window does not fit
  TFindBar* FindBar = nullptr;
  QAction* Find1 = nullptr;  // Ctrl+F, in the Archive menu
  QAction* FindNextKey = nullptr;
  QAction* FindPreviousKey = nullptr;
  QAction* ZoomInKey = nullptr;
  QAction* ZoomOutKey = nullptr;
  QAction* ZoomResetKey = nullptr;
  QAction* WatchList1 = nullptr;  // in the Archive menu
  QAction* WatchAddKey = nullptr;
  QAction* WatchNextKey = nullptr;
  QAction* WatchPreviousKey = nullptr;
  QLabel* WatchStatus = nullptr;       // "Watched: N names in M reports"
  QAction* NextPaneKey = nullptr;      // F6
  QAction* PreviousPaneKey = nullptr;  // Shift+F6
  QAction* Keyboard1 = nullptr;        // "?", "Keyboard"
};
