// The schedule page options: optimum and maximum lines per page and two-up.
#pragma once
#include <QDialog>

#include "schedule/schedule_print.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TUpDown;

class TDuzaOpts : public QDialog {
  Q_OBJECT
 public:
  // `options` are the committed settings; only OK changes them.
  TDuzaOpts(pm::ScheduleOptions& options, QWidget* parent);

  // Loads the committed settings and shows the dialog modally.
  void Run();
  // The check box as it stands: the schedule print reads it, not the
  // committed value, so a state left by a cancelled opening still counts.
  bool x2Checked() const;

 private:
  void Load();
  void OptimumLinesClick();
  void MaximumLinesClick();
  void x2Click();
  void OKClick();

  pm::ScheduleOptions& committed_;
  pm::ScheduleOptions working_;
  QLabel* OPTIMUMlabel;
  TUpDown* OptimumLines;
  QLabel* OptimumPanel;
  QLabel* MAXIMUMlabel;
  TUpDown* MaximumLines;
  QLabel* MaximumPanel;
  QCheckBox* x2;
  QPushButton* OK;
};
