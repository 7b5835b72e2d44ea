// The desktop program. It takes no arguments: whatever is on the command
// line is ignored, Qt's own options included.
#include <filesystem>

#include "app/session.h"
#include "platform/posix/cups_spooler.h"
#include "platform/posix/desktop_shortcut.h"
#include "platform/instance_guard.h"
#include "platform/profile.h"
#include "platform/qt/qt_printers.h"
#include "ui/app.h"
#include "ui/main_form.h"
#include "ui/message_box.h"
#include "ui/splash.h"

int main(int, char** argv) {
  // The environment is read before anything else.
  pm::SessionEnv env;
  env.profile = pm::ProfileFolder();
  env.program_path = pm::ProgramPath();

  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  TApplication app(qt_argc, qt_argv);

  // Held, and so kept locked, until the program ends.
  pm::InstanceGuard guard("!Pacemark@@@");
  if (!guard.Acquire(std::chrono::milliseconds(2000))) {
    ShowMessage(nullptr, QStringLiteral("Whoa!  Only one instance of Pacemark.EXE at a time."));
    return 0;
  }

  TSplash splash;
  splash.showAndPaint();

  pm::FreedesktopShortcut shortcut;
  pm::QtPrinters printers;
  pm::CupsSpooler spooler;
  env.services = {&shortcut, &printers, &spooler};
  pm::Session session(std::move(env));

  // The start-up sequence runs while the main window is made, before any
  // dialog exists.
  // dialog exists; the report files follow once the first report is painted.
  TMainForm form(
      session, printers, [&printers] { return printers.DriverPrinter(); }, /*first_view_early=*/true);
  form.createDialogs();
  splash.hide();
  form.show();
  app.exec();
  return 0;
}
