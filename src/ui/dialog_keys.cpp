#include "ui/dialog_keys.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Sees the key presses that reach the dialog itself (those its controls left
// alone): swallows Escape before the dialog would cancel, and gives Enter to
// the focused button, which ignores it when it is not a default button.
class DialogKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
      auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
      auto* dialog = qobject_cast<QWidget*>(watched);
      if (button && dialog && button->window() == dialog && button->isEnabled()) {
        event->accept();
        button->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void SetDialogKeys(QDialog* dialog) { dialog->installEventFilter(new DialogKeyFilter(dialog)); }
