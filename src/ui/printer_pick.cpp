#include "ui/printer_pick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace {

// The output file's field is narrow; a path is only of use seen whole.
void FitToText(QLineEdit* edit) {
  const int wanted = edit->fontMetrics().horizontalAdvance(edit->text()) + 4 * edit->fontMetrics().averageCharWidth();
  edit->setMinimumWidth(qMax(edit->sizeHint().width(), wanted));
}

}  // namespace

void PickDriverPrinter(QPrinter* printer, const QStringList& raw_queues, QWidget* parent) {
  QPrintDialog dialog(printer, parent);
  dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    if (edit->objectName() != QLatin1String("filename")) continue;
    FitToText(edit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { FitToText(edit); });
  }
  // The dialog chooses a printer by its item's text, so the mark is an icon,
  // a hint and a line under the list (as "(raw PCL)" in the PCL dialog),
  // never a change of the name.
  if (QComboBox* list = dialog.findChild<QComboBox*>(QStringLiteral("printers"))) {
    const QIcon mark = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QString why = QObject::tr("Raw PCL only: the WIN modes and the schedule cannot print here");
    // Marked again once the dialog shows: its opening may fill the list anew.
    const auto mark_raw = [list, raw_queues, mark, why] {
      for (int i = 0; i < list->count(); ++i) {
        if (!raw_queues.contains(list->itemText(i))) continue;
        list->setItemIcon(i, mark);
        list->setItemData(i, why, Qt::ToolTipRole);
      }
    };
    mark_raw();
    QTimer::singleShot(0, list, mark_raw);
    auto* note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("RawQueueNote"));
    note->setWordWrap(true);
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, QColor(160, 0, 0));
    note->setPalette(red);
    const auto tell = [note, list, raw_queues, why] {
      const QString name = list->currentText();
      note->setText(QObject::tr("%1  (raw PCL): %2").arg(name, why));
      note->setVisible(raw_queues.contains(name));
    };
    if (auto* column = qobject_cast<QBoxLayout*>(dialog.layout()))
      column->insertWidget(std::max(0, column->count() - 1), note);
    else if (QWidget* group = list->parentWidget(); group && group->layout())
      group->layout()->addWidget(note);
    QObject::connect(list, &QComboBox::currentTextChanged, note, tell);
    tell();
  }
  // Pages count from 1 (the native dialog shows "from 0" to a printer that
  // was never given a range); the range chosen is not used.
  dialog.setMinMax(1, 9999);
  if (printer->fromPage() < 1) printer->setFromTo(1, 1);
  // The answer is not used: what the dialog sets stays on the printer.
  dialog.exec();
}
