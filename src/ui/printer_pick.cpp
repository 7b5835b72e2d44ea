#include "ui/printer_pick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyle>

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
  // The dialog chooses a printer by its item's text, so the mark is an icon
  // and a hint, never a change of the name.
  if (QComboBox* list = dialog.findChild<QComboBox*>(QStringLiteral("printers"))) {
    const QIcon mark = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < list->count(); ++i) {
      if (!raw_queues.contains(list->itemText(i))) continue;
      list->setItemIcon(i, mark);
      list->setItemData(i, QObject::tr("Raw PCL only: the WIN modes and the schedule cannot print here"),
                        Qt::ToolTipRole);
    }
  }
  // The answer is not used: what the dialog sets stays on the printer.
  dialog.exec();
}
