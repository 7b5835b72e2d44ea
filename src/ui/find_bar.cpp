/*
 * Steps through the matches of a text, wrapping at both ends, and leaves the searching and showing
 * to the hooks it is given. Next and Previous both go through Step, which calls Search when the
 * text, the All days box or the hooks' version has changed since the last step, then picks a
 * match, has it shown and writes the status. ShowMatchInView stands apart from the bar's state: it
 * marks one match in a text view and scrolls to it.
 */
#include "ui/find_bar.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>

#include "platform/qt/qt_text.h"
#include "store/cp437.h"
#include "ui/describe.h"

// Step calls the hooks untested, so all four must be set.
TFindBar::TFindBar(QWidget* parent, Hooks hooks) : QToolBar(parent), hooks_(std::move(hooks)) {
  setObjectName("FindBar");
  setWindowTitle(tr("Find"));
  setMovable(false);
  setFloatable(false);
  // Hidden by the bar's own close only, not by the window's context menu.
  toggleViewAction()->setEnabled(false);

  auto* caption = new QLabel(tr("F&ind:"), this);
  addWidget(caption);
  FindText = new QLineEdit(this);
  FindText->setObjectName("FindText");
  FindText->setClearButtonEnabled(true);
  FindText->setMinimumWidth(240);
  caption->setBuddy(FindText);
  addWidget(FindText);
  FindPrevious = new QToolButton(this);
  FindPrevious->setObjectName("FindPrevious");
  FindPrevious->setArrowType(Qt::UpArrow);
  addWidget(FindPrevious);
  FindNext = new QToolButton(this);
  FindNext->setObjectName("FindNext");
  FindNext->setArrowType(Qt::DownArrow);
  addWidget(FindNext);
  FindAllDays = new QCheckBox(tr("All &days"), this);
  FindAllDays->setObjectName("FindAllDays");
  addWidget(FindAllDays);
  FindStatus = new QLabel(this);
  FindStatus->setObjectName("FindStatus");
  FindStatus->setMinimumWidth(200);
  FindStatus->setContentsMargins(8, 0, 8, 0);
  addWidget(FindStatus);
  FindClose = new QToolButton(this);
  FindClose->setObjectName("FindClose");
  FindClose->setText(tr("Close"));
  addWidget(FindClose);

  connect(FindText, &QLineEdit::returnPressed, this, &TFindBar::Next);
  connect(FindPrevious, &QToolButton::clicked, this, &TFindBar::Previous);
  connect(FindNext, &QToolButton::clicked, this, &TFindBar::Next);
  connect(FindClose, &QToolButton::clicked, this, &TFindBar::Close);
  // A new text is looked for at the next Enter, not at every key.
  connect(FindText, &QLineEdit::textEdited, this, [this] { FindStatus->clear(); });
  FindText->installEventFilter(this);  // Escape
  auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), FindText, this, &TFindBar::Previous);
  // Shift+Enter steps back only while the text box itself has the focus.
  back->setContext(Qt::WidgetShortcut);

  Describe(FindText, tr("Text to find"),
           tr("A horse, trainer or race to find in every listed report; Enter or F3 finds the next, Shift+F3 the "
              "one before"));
  Describe(FindPrevious, tr("Previous match"), tr("Go to the match before (Shift+F3)"));
  Describe(FindNext, tr("Next match"), tr("Go to the next match (F3)"));
  Describe(FindAllDays, tr("All days"),
           tr("Find in every archived day too, the newest first; an archived report is shown without loading it"));
  Describe(FindStatus, tr("Matches"), tr("Which match is on view, of how many, in how many reports"));
  Describe(FindClose, tr("Close the find bar"), tr("Close the find bar (Escape)"));
  hide();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // Caught before the line edit sees it; returning true ends the key press here.
  if (watched == FindText && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  return QToolBar::eventFilter(watched, event);
}

QString TFindBar::status() const { return FindStatus->text(); }

QString TFindBar::text() const { return FindText->text(); }

void TFindBar::Open() {
  show();
  FindText->setFocus(Qt::ShortcutFocusReason);
  FindText->selectAll();
}

void TFindBar::Close() {
  // The matches and the current place are kept, so if nothing changes the next step goes on from
  // there.
  hide();
  if (parentWidget()) parentWidget()->setFocus();
}

namespace {

// A character the code page lacks appears in no report.
bool InCp437(const QString& text) {
  for (QChar c : text)
    if (pm::UnicodeToCp437(c.unicode()) < 0) return false;
  return true;
}

}  // namespace

void TFindBar::Search(const QString& text) {
  matches_.clear();
  searchedAllDays_ = FindAllDays->isChecked();
  if (InCp437(text)) matches_ = hooks_.search(pm::ToCp437(text), searchedAllDays_);
  searched_ = text;
  // Stays -1 until Step picks a match; version_ is left to Step as well.
  current_ = -1;
  reports_ = 0;
  // A report's matches come together, an archived one's too.
  const Match* last = nullptr;
  for (const Match& m : matches_) {
    // Compares neighbours only, so it relies on that grouping: items 2, 2, 5 count as 2 reports.
    // Archived matches share item -1 and are told apart by archive and where.
    if (!last || m.item != last->item || m.archive != last->archive || m.where != last->where) ++reports_;
    last = &m;
  }
}

void TFindBar::Step(int direction) {
  const QString text = FindText->text();
  if (!isVisible() || text.isEmpty()) {
    // A hidden bar that still has a text opens and goes on to a match in the same call.
    Open();
    if (text.isEmpty()) return;
  }
  // The same text over an unchanged day steps on from the match on view;
  // otherwise the day is searched again, from the report on view.
  const bool fresh = text != searched_ || FindAllDays->isChecked() != searchedAllDays_ || hooks_.version() != version_;
  if (fresh) Search(text);
  if (matches_.empty()) {
    FindStatus->setText(tr("Not found"));
    // Kept here too, so another Enter on the same text does not repeat a search that found
    // nothing.
    version_ = hooks_.version();
    return;
  }
  const int count = static_cast<int>(matches_.size());
  if (fresh || current_ < 0) {
    // The day's matches come first: the archives' follow them in the
    // order of steps forward.
    const int at = hooks_.selected();
    // True for a match in a report above the one on view. With report 3 on view and matches in
    // reports 1, 3 and 5, a step forward starts at 3 and a step back at 1.
    const auto before = [&](int i) {
      const Match& m = matches_[static_cast<std::size_t>(i)];
      return m.archive < 0 && m.item < at;
    };
    if (direction > 0) {
      current_ = 0;
      while (current_ < count && before(current_)) ++current_;
      if (current_ == count) current_ = 0;
    } else {
      current_ = count - 1;
      while (current_ >= 0 && !before(current_)) --current_;
      if (current_ < 0) current_ = count - 1;
    }
  } else {
    // Adding count keeps the sum from going negative: with 5 matches, back from 0 gives (0 - 1 +
    // 5) % 5 = 4.
    current_ = (current_ + direction + count) % count;
  }
  // Refers into matches_ and is used again after the show hook, so that hook must not start
  // another search.
  const Match& shown = matches_[static_cast<std::size_t>(current_)];
  hooks_.show(shown, static_cast<int>(pm::ToCp437(searched_).size()));
  // Read after show: if showing the match moves the version, the next step must not take that for
  // a change, search afresh and land on this report's first match again.
  version_ = hooks_.version();
  if (shown.archive >= 0) {
    FindStatus->setText(tr("%1 of %2 \u2014 %3").arg(current_ + 1).arg(count).arg(shown.where));
    return;
  }
  const QString in = reports_ == 1 ? tr("in 1 report") : tr("in %1 reports").arg(reports_);
  FindStatus->setText(tr("%1 of %2 %3").arg(current_ + 1).arg(count).arg(in));
}

void ShowMatchInView(QPlainTextEdit* view, int line, int column, int length) {
  const QTextBlock block = view->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + column);
  // With the block at 100, column 8 and length 5, this spans positions 108 to 113.
  cursor.setPosition(block.position() + column + length, QTextCursor::KeepAnchor);
  QTextEdit::ExtraSelection mark;
  mark.cursor = cursor;
  mark.format.setBackground(QColor(255, 200, 0));
  mark.format.setForeground(Qt::black);
  view->setExtraSelections({mark});
  // A second cursor with no selection, so the view's selection colours do not cover the mark;
  // centerCursor scrolls to it, so it is set first.
  QTextCursor at(block);
  at.setPosition(block.position() + column);
  view->setTextCursor(at);
  view->centerCursor();
}
