#include "ui/app.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

#include "ui/accessible.h"
#include "ui/message_box.h"

#ifdef _WIN32
#include <QStyle>

#include "platform/windows/design_style.h"
#endif

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The desktop entry is example.pacemark.Pacemark.desktop (the program's
  // reverse-DNS id) and its StartupWMClass "pacemark": the window's class and
  // desktop file name say the same, so the launcher and the window group.
  setApplicationName(QStringLiteral("pacemark"));
  setDesktopFileName(QStringLiteral("example.pacemark.Pacemark"));
  setWindowIcon(PacemarkIcon());
  LoadQtTranslations(*this, QLocale::system());
  InstallAccessibleControls();
#ifdef _WIN32
  setStyle(pm::NewDesignStyle(style()->name()));
#endif
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // FileError, PrinterError and SpoolError all carry the user's text.
    ShowMessage(activeWindow(), QString::fromStdString(e.what()));
  }
  return false;
}

QIcon PacemarkIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/pacemark-%1.png").arg(size), QSize(size, size));
  return icon;
}

bool LoadQtTranslations(QCoreApplication& app, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  app.installTranslator(translator);
  return true;
}
