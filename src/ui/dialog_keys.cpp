#include "ui/dialog_keys.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace {

// Sees the key presses that reach the dialog itself (those its controls left
// alone) and swallows Escape before the dialog would cancel.
class EscapeSwallower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void IgnoreEscape(QDialog* dialog) { dialog->installEventFilter(new EscapeSwallower(dialog)); }
