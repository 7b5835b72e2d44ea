#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

void ShowMessage(QWidget* parent, const QString& text, const QString& title) {
  QPointer<QWidget> owner = parent ? parent->window() : QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  box.setObjectName("MessageBox");
  box.button(QMessageBox::Ok)->setObjectName("OK");
  box.exec();
  // The window the message interrupted takes the keys again (Ctrl+P among
  // them). Windows gives an owner window back its activation; elsewhere that
  // is left to a window manager, and without one the keys went nowhere until
  // a click.
  if (owner && owner->isVisible()) owner->activateWindow();
}
