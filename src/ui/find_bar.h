// The find bar under the text view: a text to find in the whole day, the
// next and previous match across every listed report (in list order,
// wrapping round), and how many there are. It only asks and shows; the
// window runs the search in the session and selects what it names.
#pragma once
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TFindBar : public QToolBar {
  Q_OBJECT
 public:
  struct Match {
    int item;            // list position of the report (-1 for an archived day's)
    int line;            // from 0, as the view shows it
    int column;          // from 0
    int archive = -1;    // with All days: which archive the report is in, else -1
    std::string report;  // an archived report's name (CP437)
    QString where;       // for an archived report: "ARCHIVE, REPORT"
  };
  struct Hooks {
    // Every match of the CP437 text in the day, in list order; with
    // `all_days`, then those of every archive, the newest first.
    std::function<std::vector<Match>(const std::string& text, bool all_days)> search;
    // Selects the match's report and shows it scrolled to the match.
    std::function<void(const Match& match, int length)> show;
    // The list position on view now.
    std::function<int()> selected;
    // Moves whenever the day or the view changes from outside the bar, so
    // the matches are looked for again.
    std::function<std::uint64_t()> version;
  };

  TFindBar(QWidget* parent, Hooks hooks);

  // Ctrl+F: shows the bar with its text selected for typing over.
  void Open();
  // Enter, F3 and Shift+F3; with no text they open the bar.
  void Next() { Step(+1); }
  void Previous() { Step(-1); }
  QString status() const;
  QString text() const;  // the text to find as typed

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Step(int direction);
  void Search(const QString& text);
  void Close();

  Hooks hooks_;
  QLineEdit* FindText;
  QToolButton* FindPrevious;
  QToolButton* FindNext;
  QCheckBox* FindAllDays;
  QLabel* FindStatus;
  QToolButton* FindClose;

  std::vector<Match> matches_;
  QString searched_;                    // the text the matches are of
  bool searchedAllDays_ = false;        // and whether the archives were searched too
  std::uint64_t version_ = UINT64_MAX;  // of the day when they were found or last shown
  int current_ = -1;
  int reports_ = 0;
};

// Scrolls `view` to line `line` and marks `length` characters from `column`
// (the match); the mark goes with the next content.
void ShowMatchInView(QPlainTextEdit* view, int line, int column, int length);
