#include "ui/app.h"

#include <exception>

#include "ui/message_box.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // FileError, PrinterError and SpoolError all carry the user's text.
    ShowMessage(activeWindow(), QString::fromStdString(e.what()));
  }
  return false;
}
