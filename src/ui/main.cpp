// The desktop program. It takes no arguments of its own beyond --help and
// --version: whatever else is on the command line is ignored, Qt's own
// options included.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/day_prefetch.h"
#include "app/session.h"
#include "app/working_folder.h"
#include "platform/close_signals.h"
#include "platform/instance_guard.h"
#include "platform/profile.h"
#include "platform/qt/qt_printers.h"
#include "platform/working_folder_lock.h"
#ifdef _WIN32
#include "platform/windows/console.h"
#include "platform/windows/shell_link_shortcut.h"
#include "platform/windows/winspool_spooler.h"
#else
#include "platform/posix/cups_spooler.h"
#include "platform/posix/desktop_shortcut.h"
#endif
#include "ui/app.h"
#include "ui/main_form.h"
#include "ui/message_box.h"
#include "ui/splash.h"

namespace {

// Answers --help and --version before any display is needed; -1 when the
// program is to start. On Windows the usage names the program as it is
// installed, and "/?" asks for it as Windows programs are asked.
int AnswerCommandLine(int argc, char** argv) {
#ifdef _WIN32
  constexpr const char* kFiles = "%USERPROFILE%\\QuillrockData\\Pacemark\\";
  constexpr const char* kProgram = "Pacemark.EXE";
#else
  constexpr const char* kFiles = "~/QuillrockData/Pacemark/";
  constexpr const char* kProgram = "pacemark";
#endif
  CLI::App cli{std::string("Pacemark: read, check and print the day's handicapping reports.\n"
                           "It takes no arguments; its files are in ") +
                   kFiles + ".",
               kProgram};
  cli.set_version_flag("--version", std::string("pacemark ") + PACEMARK_VERSION);
  cli.allow_extras();
  std::vector<std::string> args;
  for (int i = argc - 1; i >= 1; --i) {
    std::string arg = argv[i];
#ifdef _WIN32
    if (arg == "/?") arg = "--help";
#endif
    args.push_back(std::move(arg));  // CLI11 takes them last first
  }
  try {
    cli.parse(args);
  } catch (const CLI::Success& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError&) {
    // Nothing but the two flags is read, so nothing else can be wrong.
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // An end request from now on waits for the window's close sequence; until
  // a window is there to close, it is only held.
  pm::HoldCloseSignals();
#ifdef _WIN32
  if (argc > 1) pm::UseParentConsole();  // a window program: --help and --version need one
#endif
  if (int status = AnswerCommandLine(argc, argv); status >= 0) {
    pm::StopHoldingCloseSignals();
    return status;
  }

  // The environment is read before anything else.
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

  const QString whoa = QStringLiteral("Whoa!  Only one instance of Pacemark.EXE at a time.");
  // Held, and so kept locked, until the program ends.
  pm::InstanceGuard guard("!Pacemark@@@");
  if (!guard.Acquire(std::chrono::milliseconds(2000))) {
    pm::StopHoldingCloseSignals();  // nothing of ours to close: a request ends the program
    ShowMessage(nullptr, whoa);
    return 0;
  }
  // The per-user guard depends on the environment; the lock inside the
  // working folder does not. A folder held by another Pacemark (the CLI, or
  // a window started with another XDG_RUNTIME_DIR) is refused as in use; a
  // lock that cannot be taken at all stops the program before it writes
  // anything, since the folder may be another run's.
  std::unique_ptr<pm::FolderLock> folder_lock;
  try {
    const std::filesystem::path folder = pm::WorkingFolderOf(env.profile);
    folder_lock = pm::LockWorkingFolder(folder, std::chrono::milliseconds(2000));
    if (!folder_lock) {
      pm::StopHoldingCloseSignals();
      ShowMessage(nullptr, QString::fromUtf8(pm::FolderInUseText(folder)));
      return 0;
    }
  } catch (const std::exception& e) {
    pm::StopHoldingCloseSignals();
    ShowMessage(nullptr, QString::fromUtf8(e.what()));
    return 1;
  }

  TSplash splash;
  splash.showAndPaint();

#ifdef _WIN32
  pm::ShellLinkShortcut shortcut;
  pm::WinspoolSpooler spooler;
#else
  pm::FreedesktopShortcut shortcut;
  pm::CupsSpooler spooler;
#endif
  pm::QtPrinters printers;
  env.services = {&shortcut, &printers, &spooler};
  pm::Session session(std::move(env));

  // The start-up sequence runs while the main window is made, before any
  // dialog exists; the report files follow once the first report is painted.
  TMainForm form(
      session, printers, [&printers] { return printers.DriverPrinter(); }, /*first_view_early=*/true);
  form.createDialogs();
  form.closeOnEndRequests();
  splash.hide();
  form.show();
  app.exec();
  return 0;
}
