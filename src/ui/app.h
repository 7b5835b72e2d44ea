// The application object, with the top-level error handler: a file or
// printer failure that leaves an event handler is shown in the message box,
// and the program goes on with whatever state the command had reached.
// It also gives the program its desktop identity: the name the desktop entry
// and the window manager know it by, its icon, and the toolkit's own texts
// in the user's language.
#pragma once
#include <QApplication>
#include <QIcon>
#include <QLocale>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon in every size it is drawn in, compiled in.
QIcon PacemarkIcon();

// Installs the toolkit's own translations (standard dialogs and buttons) for
// `locale` when they are installed; false when there are none for it.
bool LoadQtTranslations(QCoreApplication& app, const QLocale& locale);
