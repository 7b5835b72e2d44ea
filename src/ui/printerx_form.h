// The PCL printer options: the choice of printer, Legal, Duplex and the
// darkness choice (the PCL stroke weight).
#pragma once
#include <QDialog>

#include "app/platform_services.h"
#include "app/session.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TPrinterXForm : public QDialog {
  Q_OBJECT
 public:
  // Lists the printers as they are now (the list is kept for the run) and
  // remembers the current one. The check boxes show and set `options` (the
  // session's), which outlive the dialog.
  TPrinterXForm(pm::Printers& printers, pm::PclOptions& options, QWidget* parent);

  // Shows the dialog modally, with the printer PRINT will use selected
  // (whichever dialog chose it). OK makes the selected printer current; any
  // close shows that printer selected again. The check boxes and the
  // darkness keep whatever the user left in them.
  void Run();

  bool legalBox() const;
  bool duplexBox() const;
  void setLegalBox(bool on);
  void setDuplexBox(bool on);

  void done(int result) override;  // the close handler, for every way out

 private:
  void SelectOKClick();
  void SelectRemembered();

  pm::Printers& printers_;
  pm::PclOptions& options_;
  int remembered_ = -1;
  QGroupBox* PrinterList;
  QButtonGroup* printer_buttons_;
  QPushButton* SelectOK;
  QCheckBox* DuplexBox;
  QCheckBox* LegalBox;
  QGroupBox* Darkness;
  QButtonGroup* darkness_buttons_;
};
