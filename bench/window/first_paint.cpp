// Launch to the first report painted: the program's own start (the same
// steps as src/ui/main.cpp), ended at once when the text view has painted
// for the first time (PACEMARK_BENCH_UNTIL=files: and the report files are
// written; =watch: and the watched reports are marked; =click: and a click
// on another report, made as the first paint ends, has shown it, the time
// from the click to its report painted printed in ms, and added to the file
// named by PACEMARK_BENCH_CLICK_LOG when set). Timed as a whole process by
// bench/run, with a full day and with an empty working folder. The close is
// skipped on purpose: the time of interest ends at the paint.
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/day_prefetch.h"
#include "app/session.h"
#include "app/working_folder.h"
#include "platform/instance_guard.h"
#include "platform/posix/cups_spooler.h"
#include "platform/posix/desktop_shortcut.h"
#include "platform/profile.h"
#include "platform/qt/qt_printers.h"
#include "platform/working_folder_lock.h"
#include "ui/app.h"
#include "ui/main_form.h"
#include "ui/splash.h"

namespace {

// Ends the process right after the first paint of the watched widget, or,
// with `until_files`, once the start-up has written the report files too.
class FirstPaint : public QObject {
 public:
  FirstPaint(const pm::Session& session, const TMainForm& form, std::string until)
      : session_(session), form_(form), until_(std::move(until)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [this] { Check(); });
    }
    return false;
  }

 private:
  void Check() {
    const bool files = until_ == "files" || until_ == "watch";
    if ((files && session_.report_files_pending()) || (until_ == "watch" && !form_.watchMarksCurrent())) {
      QTimer::singleShot(0, [this] { Check(); });
      return;
    }
    std::fflush(stdout);
    ::_exit(0);
  }

  const pm::Session& session_;
  const TMainForm& form_;
  std::string until_;
  bool seen_ = false;
};

// Once the text view has first painted, clicks another report of the list
// box (the first listed one after the report on view), as a user would at
// once; ends the process when the view has painted that report.
class ClickShown : public QObject {
 public:
  ClickShown(const pm::Session& session, QListWidget* list) : session_(session), list_(list) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (row_ < 0 && !posted_) {
      posted_ = true;
      QTimer::singleShot(0, [this] { Click(); });
    } else if (row_ >= 0 && session_.selected() == row_ && session_.view_version() != clicked_view_ &&
               session_.current_view_file().filename() == session_.items()[static_cast<std::size_t>(row_)].name) {
      // This paint is the clicked report's: the view is past its change.
      QTimer::singleShot(0, [this] { Done(); });
    }
    return false;
  }

 private:
  void Click() {
    const auto& items = session_.items();
    for (int i = std::max(session_.selected(), 0) + 1; i < list_->count(); ++i)
      if (!items[static_cast<std::size_t>(i)].name.empty()) {
        row_ = i;
        break;
      }
    if (row_ < 0) ::_exit(1);
    clicked_view_ = session_.view_version();
    QWidget* viewport = list_->viewport();
    const QPoint at = list_->visualItemRect(list_->item(row_)).center();
    clicked_ = std::chrono::steady_clock::now();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          viewport, new QMouseEvent(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  }
  void Done() {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked_).count();
    std::printf("%.2f\n", ms);
    std::fflush(stdout);
    // bench/run keeps every run's figure.
    if (const char* log = std::getenv("PACEMARK_BENCH_CLICK_LOG")) {
      if (std::FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%.3f\n", ms);
        std::fclose(f);
      }
    }
    ::_exit(0);
  }

  const pm::Session& session_;
  QListWidget* list_;
  bool posted_ = false;
  int row_ = -1;
  std::uint64_t clicked_view_ = 0;
  std::chrono::steady_clock::time_point clicked_;
};

}  // namespace

int main(int, char** argv) {
  pm::SessionEnv env;
  env.profile = pm::ProfileFolder();
  env.program_path = pm::ProgramPath();
  // The day's data file is read on a thread of its own while the toolkit,
  // the guard and the windows start; the decoding step takes what it found.
  std::optional<pm::DayPrefetch> prefetch;
  if (!env.profile.empty()) {
    prefetch.emplace(pm::WorkingFolderOf(env.profile));
    env.prefetch = &*prefetch;
  }

  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  TApplication app(qt_argc, qt_argv);

  pm::InstanceGuard guard("!Pacemark@@@");
  if (!guard.Acquire(std::chrono::milliseconds(2000))) return 1;
  std::unique_ptr<pm::FolderLock> folder_lock;
  try {
    folder_lock = pm::LockWorkingFolder(pm::WorkingFolderOf(env.profile), std::chrono::milliseconds(2000));
    if (!folder_lock) return 1;
  } catch (const std::exception&) {
    return 1;
  }

  TSplash splash;
  splash.showAndPaint();

  pm::FreedesktopShortcut shortcut;
  pm::QtPrinters printers;
  pm::CupsSpooler spooler;
  env.services = {&shortcut, &printers, &spooler};
  pm::Session session(std::move(env));

  TMainForm form(
      session, printers, [&printers] { return printers.DriverPrinter(); }, /*first_view_early=*/true);
  form.createDialogs();
  form.closeOnEndRequests();
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("MainMemo"));
  if (!memo) return 1;
  auto* list = form.findChild<QListWidget*>(QStringLiteral("ReportListBox"));
  if (!list) return 1;
  const std::string until = std::getenv("PACEMARK_BENCH_UNTIL") ? std::getenv("PACEMARK_BENCH_UNTIL") : "";
  FirstPaint watch(session, form, until);
  ClickShown click(session, list);
  memo->viewport()->installEventFilter(until == "click" ? static_cast<QObject*>(&click) : &watch);
  splash.hide();
  form.show();
  app.exec();
  return 1;  // never painted
}
