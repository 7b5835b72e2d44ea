/*
 * Edits the watch list through hooks the caller supplies. Reload() fills the table from
 * hooks_.rows(); choosing a row copies its name and note into the fields, and the Add and Remove
 * buttons act on what the fields hold, not on the selected row. A change goes to its hook at once,
 * and after a success the table is read again, so closing the dialog has nothing left to save.
 */
#include "ui/watch_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "find/watch_list.h"
#include "ui/describe.h"
#include "ui/message_box.h"

TWatchForm::TWatchForm(QWidget* parent, Hooks hooks) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("WatchForm"));
  setWindowTitle(tr("Watch list"));
  auto* layout = new QVBoxLayout(this);
  WatchTable = new QTableWidget(0, 4, this);
  WatchTable->setObjectName(QStringLiteral("WatchTable"));
  WatchTable->setHorizontalHeaderLabels({tr("Name"), tr("Note"), tr("In this day"), tr("Last seen in")});
  WatchTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With whole rows chosen one at a time, the selected items share a row, so RowChosen() can take
  // the row of the first.
  WatchTable->setSelectionMode(QAbstractItemView::SingleSelection);
  WatchTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  WatchTable->verticalHeader()->hide();
  WatchTable->horizontalHeader()->setStretchLastSection(true);
  WatchTable->setMinimumSize(720, 240);
  layout->addWidget(WatchTable);

  auto* form = new QFormLayout;
  WatchName = new QLineEdit(this);
  WatchName->setObjectName(QStringLiteral("WatchName"));
  WatchName->setMaxLength(static_cast<int>(pm::kWatchNameCapacity));
  WatchNote = new QLineEdit(this);
  WatchNote->setObjectName(QStringLiteral("WatchNote"));
  WatchNote->setMaxLength(static_cast<int>(pm::kWatchNoteCapacity));
  form->addRow(tr("&Name:"), WatchName);
  form->addRow(tr("N&ote:"), WatchNote);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  WatchPut = new QPushButton(tr("&Add or change"), this);
  WatchPut->setObjectName(QStringLiteral("WatchPut"));
  WatchRemove = new QPushButton(tr("&Remove"), this);
  WatchRemove->setObjectName(QStringLiteral("WatchRemove"));
  WatchClose = new QPushButton(tr("Close"), this);
  WatchClose->setObjectName(QStringLiteral("WatchClose"));
  buttons->addWidget(WatchPut);
  buttons->addWidget(WatchRemove);
  buttons->addStretch(1);
  buttons->addWidget(WatchClose);
  layout->addLayout(buttons);
  WatchPut->setDefault(true);

  connect(WatchPut, &QPushButton::clicked, this, &TWatchForm::PutClick);
  connect(WatchRemove, &QPushButton::clicked, this, &TWatchForm::RemoveClick);
  connect(WatchClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(WatchTable, &QTableWidget::itemSelectionChanged, this, &TWatchForm::RowChosen);

  Describe(WatchTable, tr("Watched names"),
           tr("Each watched name with its note, where it stands in the day on view and the archived days it was "
              "seen in last"));
  // The 31 here and the 255 below are typed into the texts, while the fields take their limits
  // from the constants; a change to those must be made here too.
  Describe(WatchName, tr("Name to watch"), tr("A horse, trainer or jockey, up to 31 characters"));
  Describe(WatchNote, tr("Note"), tr("What to remember about it, up to 255 characters"));
  Describe(WatchPut, tr("Add or change"), tr("Watch the name, or give a watched name the new note"));
  Describe(WatchRemove, tr("Remove"), tr("Stop watching the name"));
}

void TWatchForm::Run() {
  Reload();
  exec();
}

void TWatchForm::Reload() {
  const std::vector<Row> rows = hooks_.rows();
  WatchTable->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const Row& row = rows[static_cast<std::size_t>(r)];
    // The order must match the header labels, and RowChosen() reads columns 0 and 1 back as name
    // and note.
    const QString cells[] = {row.name, row.note, row.day, row.archives};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setToolTip(cells[c]);
      // The table owns the item and deletes the one it replaces. Sorting stays off, as a sorted
      // table could move the row while its cells are being filled.
      WatchTable->setItem(r, c, item);
    }
  }
  WatchTable->resizeColumnsToContents();
}

void TWatchForm::RowChosen() {
  const QList<QTableWidgetItem*> chosen = WatchTable->selectedItems();
  // A cleared selection leaves the fields alone, so text already in them is kept.
  if (chosen.isEmpty()) return;
  const int row = chosen.front()->row();
  WatchName->setText(WatchTable->item(row, 0)->text());
  WatchNote->setText(WatchTable->item(row, 1)->text());
}

// The hook answers with an empty string on success and the text to show on failure. A failure
// returns before Reload(), and the fields keep the input for correcting.
void TWatchForm::PutClick() {
  const QString failure = hooks_.put(WatchName->text().trimmed(), WatchNote->text());
  if (!failure.isEmpty()) {
    ShowMessage(this, failure);
    return;
  }
  Reload();
}

// Removes the name in the field, which may have been typed without choosing a row. The fields are
// emptied after a success, not after a failure.
void TWatchForm::RemoveClick() {
  const QString failure = hooks_.remove(WatchName->text().trimmed());
  if (!failure.isEmpty()) {
    ShowMessage(this, failure);
    return;
  }
  WatchName->clear();
  WatchNote->clear();
  Reload();
}
