/*
 * Builds the dialog on the stack and blocks in its own event loop until the user answers, then
 * reads the field while the dialog still exists.
 */
#include "ui/input_box.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString InputBox(QWidget* parent, const QString& caption, const QString& prompt, bool* ok) {
  QDialog box(parent);
  box.setObjectName("InputBox");
  box.setWindowTitle(caption);

  auto* label = new QLabel(prompt, &box);
  auto* edit = new QLineEdit(&box);
  edit->setObjectName("InputEdit");
  // An ampersand in the prompt now marks a shortcut key that moves the focus to the field.
  label->setBuddy(edit);
  auto* okButton = new QPushButton(QCoreApplication::translate("InputBox", "OK"), &box);
  okButton->setObjectName("OK");
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton(QCoreApplication::translate("InputBox", "Cancel"), &box);
  cancelButton->setObjectName("Cancel");
  QObject::connect(okButton, &QPushButton::clicked, &box, &QDialog::accept);
  QObject::connect(cancelButton, &QPushButton::clicked, &box, &QDialog::reject);

  // Made without a parent; addLayout below hands it to the column, which the box owns.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* column = new QVBoxLayout(&box);
  column->addWidget(label);
  column->addWidget(edit);
  column->addLayout(buttons);
  box.setMinimumWidth(320);
  edit->setFocus();

  const bool accepted = box.exec() == QDialog::Accepted;
  if (ok) *ok = accepted;
  // OK on an untouched field gives empty text too, so only ok tells that from Cancel.
  return accepted ? edit->text() : QString();
}
