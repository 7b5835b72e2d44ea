#include "ui/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, "Pacemark", text, QMessageBox::Ok, parent);
  box.setObjectName("MessageBox");
  box.button(QMessageBox::Ok)->setObjectName("OK");
  box.exec();
}
