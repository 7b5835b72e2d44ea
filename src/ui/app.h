// The application object, with the top-level error handler: a file or
// printer failure that leaves an event handler is shown in the message box,
// and the program goes on with whatever state the command had reached.
#pragma once
#include <QApplication>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
