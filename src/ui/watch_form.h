// The watch list's dialog: the names kept from day to day with their notes,
// where each stands in the day on view and in which archived days it was
// seen last; a name is added, given a new note or removed here. It only
// shows and asks: the window keeps the list through the session.
#pragma once
#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

class TWatchForm : public QDialog {
  Q_OBJECT
 public:
  struct Row {
    QString name, note;
    QString day;       // the places in the day on view ("A1xAqu01 line 2, ...")
    QString archives;  // the archives it was seen in, the newest first
  };
  struct Hooks {
    // The list as it stands now, one row per name.
    std::function<std::vector<Row>()> rows;
    // Adds the name or gives it the new note; the text of what went wrong,
    // empty when done.
    std::function<QString(const QString& name, const QString& note)> put;
    std::function<QString(const QString& name)> remove;
  };

  TWatchForm(QWidget* parent, Hooks hooks);
  // Shows the list as it stands and runs the dialog modally.
  void Run();

 private:
  void Reload();
  void PutClick();
  void RemoveClick();
  void RowChosen();

  Hooks hooks_;
  QTableWidget* WatchTable;
  QLineEdit* WatchName;
  QLineEdit* WatchNote;
  QPushButton* WatchPut;
  QPushButton* WatchRemove;
  QPushButton* WatchClose;
};
