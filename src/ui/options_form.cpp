/*
 * Shows the session's list settings as two lists of check boxes and a counter, and hands the
 * choice back once the dialog is accepted. Run fills the controls through Load, waits in the modal
 * loop, then reads them through Chosen and gives the result to the session. Two things do not wait
 * for OK: an arrow click and a new identifier go to the session at once. Rows are matched to
 * settings by position alone, so Load and Chosen must keep the same order.
 */
#include "ui/options_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <exception>

#include "platform/qt/qt_text.h"
#include "store/track_groups.h"
#include "ui/accessible.h"
#include "ui/check_rows.h"
#include "ui/describe.h"
#include "ui/design_fonts.h"
#include "ui/dialog_keys.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/up_down.h"

using pm::FromCp437;
using pm::ToCp437;

namespace {

// Row i stands for types[i] in the session's options, so the order carries meaning. The macro only
// marks the texts for translation; Load translates them when it fills the list.
constexpr const char* kReportTypes[4] = {
    QT_TRANSLATE_NOOP("TOptionsForm", "(A)  Pacemark-A"), QT_TRANSLATE_NOOP("TOptionsForm", "(X)  Main Track"),
    QT_TRANSLATE_NOOP("TOptionsForm", "(E)  Performances"), QT_TRANSLATE_NOOP("TOptionsForm", "(B)  Pacemark-B")};

QListWidget* CheckList(QWidget* parent, const char* name, const QRect& place, const QFont& font) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setGeometry(place);
  list->setFont(font);
  // The view measures one row and takes its size for the rest. This holds because Load gives the
  // rows of a list one height, 23 or 15 pixels.
  list->setUniformItemSizes(true);
  // A whole row at the top, whatever was scrolled before; a scroll bar once
  // the rows are more than the box holds.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MakeCheckListAccessible(list);
  return list;
}

void AddCheckItem(QListWidget* list, const QString& text, int row_height, bool checked) {
  // Creating the item with the list as its parent appends it and makes the list its owner.
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  // Only the height matters; with a width of 0 no row asks for a horizontal scroll bar.
  item->setSizeHint(QSize(0, row_height));
}

// The fonts standing in for the designed ones run wider: a caption's font
// shrinks until the caption fits its place.
void FitCaption(QLabel* label) {
  QFont f = label->font();
  const QString text = label->text().trimmed();
  // Shrinks one pixel at a time and stops at 8 even if the caption is still too wide. The label's
  // text, width and font must be set before. A font sized in points reports a pixel size of -1, so
  // it would be left as it is. Blanks at the ends do not count towards the width.
  while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(text) > label->width())
    f.setPixelSize(f.pixelSize() - 1);
  label->setFont(f);
}

// Changes the boxes only; the session learns of it when the dialog is accepted.
void CheckEvery(QListWidget* list, bool on) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// Builds the controls but puts no rows in the lists; that is left to Load.
TOptionsForm::TOptionsForm(pm::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("OptionsForm");
  setWindowTitle(tr("Options"));
  // Escape does not cancel: only OK or the close box end the dialog.
  SetDialogKeys(this);
  setFont(MsSansSerif(11));
  setFixedSize(566, 432);  // fits the controls

  TrackOptions = CheckList(this, "TrackOptions", QRect(0, 0, 240, 394), CourierNew(12));
  QPalette black = TrackOptions->palette();
  black.setColor(QPalette::Text, Qt::black);
  TrackOptions->setPalette(black);
  ReportOptions = CheckList(this, "ReportOptions", QRect(255, 15, 300, 100), CourierNew(21));
  FitCheckBoxesToRows(TrackOptions, 15);
  FitCheckBoxesToRows(ReportOptions, 23);
  FrameFocus(TrackOptions);
  FrameFocus(ReportOptions);

  emaxlabel = new QLabel(tr("Maximum performance lines =  "), this);
  emaxlabel->setObjectName("emaxlabel");
  emaxlabel->setGeometry(255, 189, 216, 18);
  emaxlabel->setFont(LucidaSans(16));
  FitCaption(emaxlabel);

  emaxpanel = new QLabel(this);
  emaxpanel->setObjectName("emaxpanel");
  emaxpanel->setGeometry(489, 180, 30, 40);
  emaxpanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  emaxpanel->setAlignment(Qt::AlignCenter);
  emaxpanel->setFont(CourierNew(19));
  emaxpanel->setAutoFillBackground(true);
  emaxpanel->setBackgroundRole(QPalette::Base);

  emaxupdown = new TUpDown(this, 1, 14);
  emaxupdown->setObjectName("emaxupdown");
  emaxupdown->setGeometry(522, 181, 30, 40);

  CheckAllTracks = new QPushButton(tr("Chec&k All"), this);
  CheckAllTracks->setObjectName("CheckAllTracks");
  CheckAllTracks->setGeometry(8, 400, 105, 24);
  CheckAllTracks->setFont(LucidaSans(16));

  ClearAllTracks = new QPushButton(tr("Clea&r All"), this);
  ClearAllTracks->setObjectName("ClearAllTracks");
  ClearAllTracks->setGeometry(122, 400, 105, 24);
  ClearAllTracks->setFont(MsSansSerif(16));

  OptionsOk = new QPushButton(tr("OK"), this);
  OptionsOk->setObjectName("OptionsOk");
  OptionsOk->setGeometry(450, 360, 108, 54);
  OptionsOk->setFont(LucidaSans(24));

  // Entered once and kept: the identifier is stored as soon as it is typed,
  // whatever becomes of the dialog.
  Identifier = new QPushButton(tr("&Identifier..."), this);
  Identifier->setObjectName("Identifier");
  Identifier->setGeometry(255, 400, 150, 24);
  Identifier->setFont(LucidaSans(16));

  // The dialog has no default button: Enter presses nothing.
  for (QPushButton* b : {CheckAllTracks, ClearAllTracks, OptionsOk, Identifier}) b->setAutoDefault(false);

  connect(emaxupdown, &TUpDown::clicked, this, &TOptionsForm::emaxupdownClick);
  connect(CheckAllTracks, &QPushButton::clicked, this, &TOptionsForm::CheckAllTracksClick);
  connect(ClearAllTracks, &QPushButton::clicked, this, &TOptionsForm::ClearAllTracksClick);
  // OK only ends the modal loop; Run reads and applies the choices after exec has returned.
  connect(OptionsOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Identifier, &QPushButton::clicked, this, &TOptionsForm::IdentifierClick);

  Describe(TrackOptions, tr("Track groups"), tr("The racetrack groups whose reports the list shows"));
  Describe(ReportOptions, tr("Report types"), tr("The report types the list shows"));
  Describe(emaxlabel, tr("Maximum performance lines"), tr("How many performance lines per horse the E reports keep"));
  Describe(emaxpanel, tr("Performance lines"), tr("The performance lines kept per horse"));
  Describe(emaxupdown, tr("Change the performance lines"), tr("Keep more or fewer performance lines, 1 to 14"));
  Describe(CheckAllTracks, tr("Check all"), tr("Check every track group"));
  Describe(ClearAllTracks, tr("Clear all"), tr("Clear every track group"));
  Describe(OptionsOk, tr("OK"), tr("Apply these choices and rebuild the list"));
  Describe(Identifier, tr("Identifier"), tr("Set your four-character identifier, stamped into the reports"));
}

void TOptionsForm::Load() {
  const pm::OptionsView view = session_.OptionsOpen();

  // Both lists are emptied first, so Load can run again and drops any boxes left changed by a
  // dialog closed without OK.
  ReportOptions->clear();
  for (int i = 0; i < 4; ++i) AddCheckItem(ReportOptions, tr(kReportTypes[i]), 23, view.types[i]);

  TrackOptions->clear();
  const auto& rows = pm::TrackGroupRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The session may hold fewer values than there are groups, and a group without one comes up
    // unchecked: with 3 values for 5 groups, rows 3 and 4 are clear.
    const bool on = i < view.track_checked.size() && view.track_checked[i];
    AddCheckItem(TrackOptions, FromCp437(rows[i]), 15, on);
  }

  for (QListWidget* list : {ReportOptions, TrackOptions}) list->scrollToTop();

  emaxupdown->setPosition(view.limit);
  emaxpanel->setText(QString::number(view.limit));
  // Arrow clicks change the session's limit while the dialog is open, so the value at opening is
  // kept here for OptionsApply.
  opening_limit_ = view.limit;
}

// Reads the rows back by position, the reverse of Load, and needs Load to have run: without it
// ReportOptions has no items and item(i) is null.
pm::OptionsView TOptionsForm::Chosen() const {
  pm::OptionsView chosen{};
  for (int i = 0; i < 4; ++i) chosen.types[i] = ReportOptions->item(i)->checkState() == Qt::Checked;
  for (int i = 0; i < TrackOptions->count(); ++i)
    chosen.track_checked.push_back(TrackOptions->item(i)->checkState() == Qt::Checked);
  chosen.limit = emaxupdown->position();
  return chosen;
}

bool TOptionsForm::Run() {
  Load();
  if (exec() != QDialog::Accepted) return false;
  // Applied after the dialog's own event loop has ended, so a file error
  // reaches the caller and not the toolkit's event dispatch.
  session_.OptionsApply(Chosen(), opening_limit_);
  return true;
}

void TOptionsForm::emaxupdownClick() {
  session_.SetLimit(emaxupdown->position());
  // The panel is a plain label, so it follows the arrows only because it is set here.
  emaxpanel->setText(QString::number(emaxupdown->position()));
}

void TOptionsForm::CheckAllTracksClick() { CheckEvery(TrackOptions, true); }
void TOptionsForm::ClearAllTracksClick() { CheckEvery(TrackOptions, false); }

void TOptionsForm::IdentifierClick() {
  const QString prompt = tr("Your identifier, four characters (now %1):").arg(FromCp437(session_.user_id()));
  // Asks again after an answer the session refuses. The ways out are a cancelled or empty answer,
  // an accepted identifier, and an exception, which is shown and not retried.
  for (;;) {
    bool ok = false;
    const QString answer = InputBox(this, tr("Identifier"), prompt, &ok);
    if (!ok || answer.isEmpty()) return;
    // Caught here because this slot runs inside the dialog's event loop, where an exception must
    // not pass through Qt's code.
    try {
      if (session_.SetUserId(ToCp437(answer))) return;
    } catch (const std::exception& e) {
      ShowMessage(this, QString::fromStdString(e.what()));
      return;
    }
    ShowMessage(this, tr("The identifier is four characters: letters, digits or signs, without blanks."));
  }
}
