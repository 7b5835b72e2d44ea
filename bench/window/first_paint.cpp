// Launch to the first report painted: the program's own start (the same
// steps as src/ui/main.cpp), ended at once when the text view has painted
// for the first time (PACEMARK_BENCH_UNTIL=files: and the report files are
// written; =watch: and the watched reports are marked). Timed as a whole process by bench/run, with a full day and with
// an empty working folder. The close is skipped on purpose: the time of
// interest ends at the paint.
#include <QEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>

#include <unistd.h>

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
  const char* until = std::getenv("PACEMARK_BENCH_UNTIL");
  FirstPaint watch(session, form, until ? until : "");
  memo->viewport()->installEventFilter(&watch);
  splash.hide();
  form.show();
  app.exec();
  return 1;  // never painted
}
