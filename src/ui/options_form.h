// The options dialog: racetrack groups, report types and the performance-line
// limit, and the user identifier. It only shows and collects; the session
// applies the choice.
#pragma once
#include <QDialog>

#include "app/session.h"

class QLabel;
class QListWidget;
class QPushButton;
class TUpDown;

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  TOptionsForm(pm::Session& session, QWidget* parent);

  // Fills the lists from the session's settings and shows the dialog
  // modally. On OK applies the choice (the list is rebuilt and shown) and
  // returns true; closing otherwise returns false and applies nothing, but
  // an arrow click has stored its limit at once either way. Throws what
  // Session::OptionsApply throws (after the dialog has closed).
  // A stored limit outside 1..14 is shown as it is, while the up-down takes
  // the nearest end of its range; OK without arrow clicks stores that end,
  // the value the E trimming used for it anyway.
  bool Run();

 private:
  void Load();
  pm::OptionsView Chosen() const;
  void emaxupdownClick();
  void CheckAllTracksClick();
  void ClearAllTracksClick();
  void IdentifierClick();

  pm::Session& session_;
  int opening_limit_ = 0;
  QListWidget* TrackOptions;
  QListWidget* ReportOptions;
  QLabel* emaxlabel;
  QLabel* emaxpanel;
  TUpDown* emaxupdown;
  QPushButton* CheckAllTracks;
  QPushButton* ClearAllTracks;
  QPushButton* OptionsOk;
  QPushButton* Identifier;
};
