/*
 * Lets the user pick the PCL modes' printer and set Legal, Duplex and the stroke weight, all on
 * state the caller owns. The two kinds of setting commit differently: a check box or darkness
 * button writes to options_ as soon as it is toggled, while a printer button changes nothing until
 * SelectOKClick() passes its index to printers_. remembered_ holds the index to fall back on, and
 * done() checks that button again on the way out. Run() reads both stores afresh before showing.
 */
#include "ui/printerx_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/describe.h"
#include "ui/dialog_keys.h"

TPrinterXForm::TPrinterXForm(pm::Printers& printers, pm::PclOptions& options, QWidget* parent)
    : QDialog(parent), printers_(printers), options_(options) {
  setObjectName("PrinterXForm");
  setWindowTitle(tr("PCL Printer Options"));
  // As in the other dialogs, only OK and the close box end it.
  SetDialogKeys(this);
  setFixedSize(500, 300);

  PrinterList = new QGroupBox(tr("Available Printers"), this);
  PrinterList->setObjectName("PrinterList");
  PrinterList->setGeometry(8, 32, 289, 137);
  auto* outer = new QVBoxLayout(PrinterList);
  printer_buttons_ = new QButtonGroup(this);
  // The buttons are built from this one reading and not rebuilt, so their ids fit printers_ as
  // long as its order does not change.
  const std::vector<std::string> names = printers_.Names();
  if (names.empty()) {
    auto* none = new QLabel(QString::fromStdString(printers_.NoPrinterMessage()), PrinterList);
    none->setObjectName("NoPrinters");
    outer->addWidget(none);
  } else {
    // A long list scrolls inside the group instead of squeezing its items.
    auto* scroll = new QScrollArea(PrinterList);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const QString name = QString::fromStdString(names[i]);
      // A raw queue is the PCL modes' own kind; the driver modes refuse it.
      const bool raw = printers_.KindOf(names[i]) == pm::QueueKind::kRaw;
      auto* radio = new QRadioButton(raw ? tr("%1  (raw PCL)").arg(name) : name, inner);
      Describe(radio, name,
               raw ? tr("Send the PCL jobs to %1 (raw PCL only: no WIN mode or schedule prints here)").arg(name)
                   : tr("Send the PCL jobs to %1").arg(name));
      // The id is the index in Names(), used as the same number CurrentIndex() gives and
      // SetCurrent() takes: the third printer has id 2.
      printer_buttons_->addButton(radio, static_cast<int>(i));
      column->addWidget(radio);
    }
    column->addStretch();
    scroll->setWidget(inner);
    outer->addWidget(scroll);
  }
  remembered_ = printers_.CurrentIndex();
  SelectRemembered();

  SelectOK = new QPushButton(tr("OK"), this);
  SelectOK->setObjectName("SelectOK");
  SelectOK->setGeometry(24, 224, 75, 25);
  SelectOK->setAutoDefault(false);
  connect(SelectOK, &QPushButton::clicked, this, &TPrinterXForm::SelectOKClick);

  DuplexBox = new QCheckBox(tr("Duplex"), this);
  DuplexBox->setObjectName("DuplexBox");
  DuplexBox->setGeometry(336, 40, 97, 17);
  LegalBox = new QCheckBox(tr("Legal"), this);
  LegalBox->setObjectName("LegalBox");
  LegalBox->setGeometry(336, 64, 97, 17);
  DuplexBox->setChecked(options_.duplex);
  LegalBox->setChecked(options_.legal);
  connect(DuplexBox, &QCheckBox::toggled, this, [this](bool on) { options_.duplex = on; });
  connect(LegalBox, &QCheckBox::toggled, this, [this](bool on) { options_.legal = on; });

  Darkness = new QGroupBox(this);
  Darkness->setObjectName("Darkness");
  Darkness->setGeometry(328, 88, 120, 105);
  auto* levels = new QVBoxLayout(Darkness);
  darkness_buttons_ = new QButtonGroup(this);
  int id = 0;
  // Ids run from 0 to 3 in this order and are what options_.darkness stores; the hint shows twice
  // the id, so Dark, id 2, reads as weight 4. The object name is the untranslated word, the same
  // in any language.
  for (const char* level : {QT_TR_NOOP("Light"), QT_TR_NOOP("Medium"), QT_TR_NOOP("Dark"), QT_TR_NOOP("ExtraDark")}) {
    auto* radio = new QRadioButton(tr(level), Darkness);
    radio->setObjectName(QString::fromLatin1(level));
    Describe(radio, radio->text(), tr("PCL stroke weight %1").arg(2 * id));
    darkness_buttons_->addButton(radio, id++);
    levels->addWidget(radio);
  }
  connect(darkness_buttons_, &QButtonGroup::idToggled, this, [this](int level, bool on) {
    // Choosing another level toggles two buttons, the old one off and the new one on; without the
    // test the id going off could be stored.
    if (on) options_.darkness = level;
  });

  Describe(PrinterList, tr("Available printers"), tr("The printer the PCL modes print on"));
  Describe(SelectOK, tr("OK"), tr("Print on the chosen printer"));
  Describe(DuplexBox, tr("Duplex"), tr("Print on both sides of the sheet"));
  Describe(LegalBox, tr("Legal"), tr("Print on Legal (long) paper"));
  Describe(Darkness, tr("Darkness"),
           tr("How dark the PCL printer prints: the stroke weight of its font (none chosen: the usual weight)"));
}

void TPrinterXForm::Run() {
  // Shows the values as they stand, whoever set them last: the driver
  // modes' printer dialog changes the printer PRINT uses as well.
  DuplexBox->setChecked(options_.duplex);
  LegalBox->setChecked(options_.legal);
  if (QAbstractButton* level = darkness_buttons_->button(options_.darkness)) level->setChecked(true);
  remembered_ = printers_.CurrentIndex();
  SelectRemembered();
  exec();
}

bool TPrinterXForm::legalBox() const { return options_.legal; }
bool TPrinterXForm::duplexBox() const { return options_.duplex; }
// Writes options_ itself instead of leaving it to the toggled handler: setChecked() emits nothing
// when the box already shows `on`, which can be so while options_ holds another value set
// elsewhere.
void TPrinterXForm::setLegalBox(bool on) {
  options_.legal = on;
  LegalBox->setChecked(on);
}
void TPrinterXForm::setDuplexBox(bool on) {
  options_.duplex = on;
  DuplexBox->setChecked(on);
}

// remembered_ is set before accept(), because accept() runs done(), which checks the remembered
// button: in the other order the old printer would be selected again.
void TPrinterXForm::SelectOKClick() {
  // With no printer, or none selected, there is nothing to switch to.
  const int index = printer_buttons_->checkedId();
  if (index >= 0) {
    remembered_ = index;
    printers_.SetCurrent(index);
  }
  accept();
}

// OK and the close box both end here, so an abandoned choice is undone in one place: with printer
// 0 current, choosing 2 and closing the box checks 0 again and leaves printers_ untouched.
void TPrinterXForm::done(int result) {
  SelectRemembered();
  QDialog::done(result);
}

void TPrinterXForm::SelectRemembered() {
  if (QAbstractButton* b = printer_buttons_->button(remembered_)) {
    b->setChecked(true);
    return;
  }
  // No remembered printer: no item selected (an exclusive group cannot
  // uncheck its last button).
  printer_buttons_->setExclusive(false);
  for (QAbstractButton* b : printer_buttons_->buttons()) b->setChecked(false);
  // Exclusive again, or later clicks could leave several printers checked.
  printer_buttons_->setExclusive(true);
}
