/*
 * Edits a copy of the schedule options in a modal dialog and writes it back on OK alone. Load
 * fills the controls and the copy from the caller's options, in the constructor and again at each
 * Run. From then on the click handlers keep the copy, the arrows and the number panels in step and
 * hold the optimum at or below the maximum. The caller's options are held by reference, so they
 * must outlive the dialog.
 */
#include "ui/duza_opts.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ui/describe.h"
#include "ui/dialog_keys.h"
#include "ui/up_down.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

QLabel* Panel(QWidget* parent, const char* name, const QRect& place) {
  QLabel* panel = Label(parent, name, QString(), place);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  return panel;
}

// Both arrow controls get the same numbers, because the click handlers copy one's value into the
// other.
TUpDown* LinesUpDown(QWidget* parent, const char* name, const QRect& place) {
  auto* updown = new TUpDown(parent, 32, 64, 4);
  updown->setObjectName(name);
  updown->setGeometry(place);
  return updown;
}

}  // namespace

TDuzaOpts::TDuzaOpts(pm::ScheduleOptions& options, QWidget* parent)
    : QDialog(parent), committed_(options), working_(options) {
  setObjectName("DuzaOpts");
  setWindowTitle(tr("DuzaOpts"));
  // As in the other dialogs, only OK and the close box end it.
  SetDialogKeys(this);
  // Set before the check box is placed, since the room for its caption is worked out from width():
  // 640 - 120 - 10 = 510.
  setFixedSize(640, 480);

  OPTIMUMlabel = Label(this, "OPTIMUMlabel", tr("OPTIMUM lines per page"), QRect(120, 60, 300, 60));
  OptimumPanel = Panel(this, "OptimumPanel", QRect(420, 60, 60, 60));
  OptimumLines = LinesUpDown(this, "OptimumLines", QRect(480, 60, 60, 60));
  MAXIMUMlabel = Label(this, "MAXIMUMlabel", tr("MAXIMUM lines per page"), QRect(120, 150, 300, 60));
  MaximumPanel = Panel(this, "MaximumPanel", QRect(420, 150, 60, 60));
  MaximumLines = LinesUpDown(this, "MaximumLines", QRect(480, 150, 60, 60));

  x2 = new QCheckBox(tr("Use 2-up format if it fits on a single page"), this);
  x2->setObjectName("x2");
  x2->setGeometry(120, 255, 360, 60);
  x2->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
  // A larger system font makes the caption longer than its place: the box
  // grows to the right as far as the dialog allows, then the font shrinks.
  const int room = width() - x2->x() - 10;
  // The size is read through QFontInfo because a font set in points gives -1 as its own pixel
  // size. The shrinking stops at 8 pixels, whatever the width is then.
  QFont font = x2->font();
  while (x2->sizeHint().width() > room && QFontInfo(font).pixelSize() > 8) {
    font.setPixelSize(QFontInfo(font).pixelSize() - 1);
    x2->setFont(font);
  }
  // A hint of 300 gives the designed 360, 430 stays 430, and 600 is held to 510.
  x2->resize(std::clamp(x2->sizeHint().width(), 360, room), 60);

  OK = new QPushButton(tr("OK"), this);
  OK->setObjectName("OK");
  OK->setGeometry(450, 360, 90, 60);
  // Otherwise Enter could press OK while another control has the focus.
  OK->setAutoDefault(false);

  connect(OptimumLines, &TUpDown::clicked, this, &TDuzaOpts::OptimumLinesClick);
  connect(MaximumLines, &TUpDown::clicked, this, &TDuzaOpts::MaximumLinesClick);
  connect(x2, &QCheckBox::toggled, this, &TDuzaOpts::x2Click);
  connect(OK, &QPushButton::clicked, this, &TDuzaOpts::OKClick);

  Describe(OPTIMUMlabel, tr("Optimum lines per page"), tr("The schedule aims at this many lines per page"));
  Describe(OptimumPanel, tr("Optimum lines"), tr("The optimum lines per page"));
  Describe(OptimumLines, tr("Change the optimum lines"), tr("More or fewer optimum lines per page"));
  Describe(MAXIMUMlabel, tr("Maximum lines per page"), tr("The schedule never puts more lines on a page"));
  Describe(MaximumPanel, tr("Maximum lines"), tr("The maximum lines per page"));
  Describe(MaximumLines, tr("Change the maximum lines"), tr("More or fewer lines per page at most"));
  Describe(x2, tr("Two-up"), tr("Print two schedule pages side by side when they fit on one sheet"));
  Describe(OK, tr("OK"), tr("Keep these schedule options"));
  Load();
}

void TDuzaOpts::Load() {
  OptimumLines->setPosition(committed_.optimum);
  OptimumPanel->setText(QString::number(committed_.optimum));
  MaximumLines->setPosition(committed_.maximum);
  MaximumPanel->setText(QString::number(committed_.maximum));
  x2->setChecked(committed_.two_up);
  // Comes last, so the copy ends equal to the saved options whatever x2Click, run by setChecked,
  // wrote into it.
  working_ = committed_;
}

void TDuzaOpts::Run() {
  // Drops the edits of an opening that was closed without OK.
  Load();
  exec();
}

bool TDuzaOpts::x2Checked() const { return x2->isChecked(); }

// Raising the optimum pushes the maximum up with it.
void TDuzaOpts::OptimumLinesClick() {
  working_.optimum = OptimumLines->position();
  OptimumPanel->setText(QString::number(working_.optimum));
  // With a maximum of 48, an optimum of 52 raises it to 52, while 44 leaves it alone.
  if (working_.optimum > working_.maximum) {
    working_.maximum = working_.optimum;
    MaximumLines->setPosition(working_.maximum);
    MaximumPanel->setText(QString::number(working_.maximum));
  }
}

// Lowering the maximum pulls the optimum down with it.
void TDuzaOpts::MaximumLinesClick() {
  working_.maximum = MaximumLines->position();
  MaximumPanel->setText(QString::number(working_.maximum));
  if (working_.maximum < working_.optimum) {
    working_.optimum = working_.maximum;
    OptimumLines->setPosition(working_.optimum);
    OptimumPanel->setText(QString::number(working_.optimum));
  }
}

void TDuzaOpts::x2Click() { working_.two_up = x2->isChecked(); }

void TDuzaOpts::OKClick() {
  // Writes through the reference into the caller's options; Run returns nothing, so the result
  // gets out this way.
  committed_ = working_;
  accept();
}
