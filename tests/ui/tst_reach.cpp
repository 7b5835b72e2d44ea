// Finding in the day, zooming the view and reaching every control from the
// keyboard, through the real widgets.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

#include "find/text_find.h"
#include "store/cp437.h"
#include "ui/app.h"
#include "ui/duza_opts.h"
#include "ui/edit_form.h"
#include "ui/find_bar.h"
#include "ui/main_form.h"
#include "ui/options_form.h"
#include "ui/printerx_form.h"
#include "ui/ui_platform.h"
#include "ui/ui_test_support.h"
#include "ui/up_down.h"

using namespace pm::uitest;
namespace fs = std::filesystem;

namespace {

// Searches the whole tree below parent, so a control nested in a panel or group is found too. A
// wrong name or a wrong type ends the run in qFatal; callers therefore use the result without a
// null check.
template <class T>
T* Child(QWidget* parent, const char* name) {
  T* w = parent->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// A window on a working day, made as the program makes it.
struct Window {
  // Takes the session and printers by reference, so both must outlive the window. The tests
  // declare their WorkingDay before the Window, and reverse destruction order takes the window
  // down first.
  explicit Window(pm::Session& session, RecordingPrinters& printers) {
    // No answer is queued here: building and showing the form is expected to ask nothing.
    ModalAnswers none;
    form = std::make_unique<TMainForm>(session, printers);
    form->createDialogs();
    form->show();
    QApplication::setActiveWindow(form.get());
    // A window that does not become active only warns. The test goes on, and key() then falls back
    // to the form if no widget has the focus.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
  }
  explicit Window(WorkingDay& day) : Window(day.session(), day.printers) {}
  QListWidget* list() { return Child<QListWidget>(form.get(), "ReportListBox"); }
  QPlainTextEdit* memo() { return Child<QPlainTextEdit>(form.get(), "MainMemo"); }
  // Sends the key to whichever widget has the focus at that moment, as a real keyboard would.
  // Tests that must reach one particular control call QTest::keyClick on it instead.
  void key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(key), mods);
  }
  std::unique_ptr<TMainForm> form;
};

// Makes a dialog that has just opened the window the keys go to.
void Activate(QWidget* dialog) {
  // Called from inside a dialog's answer, before any Tab walk, because QApplication::focusWidget()
  // only follows the dialog once it is the active window.
  QApplication::setActiveWindow(dialog);
  if (!QTest::qWaitForWindowActive(dialog)) qWarning("dialog not active");
}

// Sixteen reports: a whole column of the list and one more.
std::string DayText() {
  std::string text;
  // The numbers run from 10 to 25, two digits each, so the sixteen names all have the same length.
  // Each report is a form feed, an @ line with its name, and one line of text.
  for (int i = 10; i < 26; ++i) text += "\f@E1xTam" + std::to_string(i) + "\r\nreport " + std::to_string(i) + "\r\n";
  return text;
}

// Item is a row of the report list and line a zero-based line of that report's view. Two matches
// on one line give two equal hits, so the index into the vector, not the pair, identifies a match.
struct Hit {
  int item;
  int line;
};

// Every match as a reader would count them: each listed report's lines as
// the view shows them, searched with the toolkit's own case folding.
std::vector<Hit> CountByHand(const fs::path& folder, QListWidget* list, const QString& text) {
  // Hits come out by row, then line, then column. The find test relies on that order when it takes
  // the index of a hit as its number in the day.
  std::vector<Hit> hits;
  for (int i = 0; i < list->count(); ++i) {
    // Rows without a name stand for no file and are passed over, but they still count in the row
    // numbers that the hits keep.
    if (list->item(i)->text().isEmpty()) continue;
    const QStringList lines = ViewLinesOf(folder / list->item(i)->text().toStdString());
    // Each search resumes after the whole previous match, so matches never overlap: "aa" in "aaaa"
    // counts twice, at 0 and 2. The text must not be empty, as the step forward is its length.
    for (int n = 0; n < lines.size(); ++n)
      for (int at = lines[n].indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
           at = lines[n].indexOf(text, at + text.size(), Qt::CaseInsensitive))
        hits.push_back({i, n});
  }
  return hits;
}

}  // namespace

// QTest runs each private slot as a test of its own. Tests that need a day build one locally, so
// none depends on what an earlier one left behind.
class TstReach : public QObject {
  Q_OBJECT
 private slots:
  void caseFoldingIsTheToolkitsOnTheCodePage();
  void findStepsThroughTheDayAndWraps();
  void zoomIsKeptAcrossARestartAndPrintingIgnoresIt();
  void modeArrowsOpenTheModesOptionsByKeyboard();
  void numberControlsTakeFocusAndFollowTheArrows();
  void editDialogTabReachesOkAndCtrlTabTypesATab();
  void everyFocusableControlShowsItsFocus();
  void emptyMenuEntriesTakeNoKeyboardStop();
  void firstStartSaysWhereTheDaysFileGoes();
  void everyControlIsReachableOnScreen();
  void largeFontClipsNothing();
};

void TstReach::caseFoldingIsTheToolkitsOnTheCodePage() {
  // Two bytes fold together exactly when their characters do.
  QStringList wrong;
  // Covers each unordered pair of different bytes once, 256 * 255 / 2 = 32640 pairs. Disagreements
  // are gathered rather than failing at once, so one run names them all.
  for (int a = 0; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b) {
      const QChar ca(pm::Cp437ToUnicode(static_cast<unsigned char>(a)));
      const QChar cb(pm::Cp437ToUnicode(static_cast<unsigned char>(b)));
      const bool qt = ca.toCaseFolded() == cb.toCaseFolded();
      const bool ours = pm::FoldCp437(static_cast<unsigned char>(a)) == pm::FoldCp437(static_cast<unsigned char>(b));
      // The pair is noted in hexadecimal: if only one side folded 'A' with 'a', the entry would
      // read 41/61.
      if (qt != ours) wrong << QStringLiteral("%1/%2").arg(a, 0, 16).arg(b, 0, 16);
    }
  QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
}

void TstReach::findStepsThroughTheDayAndWraps() {
  WorkingDay day;
  QString error;
  if (!day.LayOutSampleDay(error)) QFAIL(qPrintable(error));
  Window w(day);
  TFindBar* bar = w.form->findBar();
  QVERIFY(!bar->isVisible());
  // The expected matches come from the report files on disk, not from the find code, so the two
  // counts check each other.
  const std::vector<Hit> hits = CountByHand(day.folder(), w.list(), "golden");
  // With three matches the first, the second and the last are all different, which the stepping
  // and wrapping checks below need to tell them apart.
  QVERIFY(hits.size() >= 3);
  int reports = 0;
  // Counts the changes of row, which equals the number of reports only because the hits are sorted
  // by row: rows 0, 0, 2 give 2.
  for (std::size_t i = 0; i < hits.size(); ++i) reports += i == 0 || hits[i].item != hits[i - 1].item;
  QVERIFY(reports >= 2);
  // The tail of the status text. With 5 matches in 2 reports the first match must read "1 of 5 in
  // 2 reports".
  const QString of = QStringLiteral(" of %1 in %2 reports").arg(hits.size()).arg(reports);

  // Ctrl+F opens the bar under the view, ready for typing.
  w.key(Qt::Key_F, Qt::ControlModifier);
  QVERIFY(bar->isVisible());
  auto* text = Child<QLineEdit>(bar, "FindText");
  QCOMPARE(QApplication::focusWidget(), text);
  QVERIFY(bar->geometry().top() >= w.form->centralWidget()->geometry().bottom());
  // The odd capitals differ from the lower-case text counted above, so the totals agree only if
  // the bar ignores case.
  QTest::keyClicks(text, "GoLdEn");
  QCOMPARE(bar->status(), QString());  // typing alone searches nothing

  // The match on view: its report selected, its line in sight and marked.
  auto shows = [&](std::size_t index) {
    const Hit& h = hits[index];
    if (w.list()->currentRow() != h.item)
      return QStringLiteral("row %1, not %2").arg(w.list()->currentRow()).arg(h.item);
    if (w.memo()->textCursor().blockNumber() != h.line)
      return QStringLiteral("line %1, not %2").arg(w.memo()->textCursor().blockNumber()).arg(h.line);
    // Exactly one extra selection is allowed: a mark left over from the previous match would make
    // two.
    const QList<QTextEdit::ExtraSelection> marks = w.memo()->extraSelections();
    if (marks.size() != 1 || marks[0].cursor.selectedText().compare("golden", Qt::CaseInsensitive) != 0)
      return QStringLiteral("no mark on the match");
    // Both rectangles are in viewport coordinates. A cursor moved without scrolling the view to it
    // fails here.
    if (!w.memo()->viewport()->rect().contains(w.memo()->cursorRect()))
      return QStringLiteral("the line is out of sight");
    if (bar->status() != QString::number(index + 1) + of) return bar->status();
    return QString();
  };
  // Starting from the top row makes the first match of the day the next one, whichever report
  // holds it.
  w.list()->setCurrentRow(0);
  QTest::keyClick(text, Qt::Key_Return);
  QCOMPARE(shows(0), QString());
  QTest::keyClick(text, Qt::Key_F3);
  QCOMPARE(shows(1), QString());
  w.key(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(shows(0), QString());
  w.key(Qt::Key_F3, Qt::ShiftModifier);  // wraps to the last
  QCOMPARE(shows(hits.size() - 1), QString());
  QTest::keyClick(text, Qt::Key_Return);  // and on to the first
  QCOMPARE(shows(0), QString());
  QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);  // Shift+Enter goes back
  QCOMPARE(shows(hits.size() - 1), QString());
  QTest::keyClick(text, Qt::Key_Return);
  QCOMPARE(shows(0), QString());

  // From a report further on, the next match is in or after it.
  const int later = hits.back().item;
  w.list()->setCurrentRow(later);
  // The click takes the focus from the find field to the list, so the F3 that follows shows that
  // the key works outside the bar too.
  QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {},
                    w.list()->visualItemRect(w.list()->currentItem()).center());
  w.key(Qt::Key_F3);
  // Finds the first hit in that report. The loop needs no bounds check because the last hit itself
  // has this row: hits in rows 0, 0, 2, 2 give index 2.
  std::size_t first_there = 0;
  while (hits[first_there].item < later) ++first_there;
  QCOMPARE(shows(first_there), QString());

  text->clear();
  QTest::keyClicks(text, "no such horse");
  QTest::keyClick(text, Qt::Key_Return);
  QCOMPARE(bar->status(), QString("Not found"));
  // A failed search must leave the earlier match marked; clearing the mark or adding one would
  // change the count.
  QCOMPARE(w.memo()->extraSelections().size(), 1);  // the view stays where it was

  QTest::keyClick(text, Qt::Key_Escape);
  QVERIFY(!bar->isVisible());

  // The menu entry opens it too.
  auto* entry = w.form->findChild<QAction*>("Find1");
  QVERIFY(entry);
  QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  entry->trigger();
  QVERIFY(bar->isVisible());
}

void TstReach::zoomIsKeptAcrossARestartAndPrintingIgnoresIt() {
  WorkingDay day;
  QString error;
  if (!day.LayOutSampleDay(error)) QFAIL(qPrintable(error));
  {
    // The inner block destroys the first window before the saved file is read and the second
    // session starts.
    Window w(day);
    QCOMPARE(w.memo()->font().pixelSize(), 12);
    w.form->Quickie();  // what the view prints at the designed size
    // This must be a copy: the recorder's list is cleared just below, so that the second print can
    // be compared on its own.
    const std::vector<pm::test::CanvasOp> designed = day.printers.canvas.ops;
    QVERIFY(designed.size() > 3);
    day.printers.canvas.ops.clear();
    w.memo()->setFocus();
    // Each step is 2 pixels: 12 goes up to 14, two steps down give 10, and Ctrl+0 returns to 12.
    w.key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 14);
    w.key(Qt::Key_Minus, Qt::ControlModifier);
    w.key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 10);
    w.key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 12);
    // Two notches of the wheel with Ctrl held; without Ctrl it scrolls.
    QWidget* viewport = w.memo()->viewport();
    const QPoint at = viewport->rect().center();
    for (int notch = 0; notch < 2; ++notch) {
      // An angle delta of 120 is one notch of an ordinary wheel. Two notches take 12 to 16, the
      // same 2 pixels a step as the keys.
      QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
    }
    QCOMPARE(w.memo()->font().pixelSize(), 16);
    // Twenty presses overshoot on purpose: 16 + 40 would be 56, but the size stops at 32. Going
    // down, 32 - 40 stops at 8.
    for (int i = 0; i < 20; ++i) w.key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 32);
    for (int i = 0; i < 20; ++i) w.key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 8);
    // Leaves the size at 10, which is neither the default nor a limit, so that finding 10 after
    // the restart can only come from the saved value.
    w.key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.memo()->font().pixelSize(), 10);

    // What the view prints does not zoom.
    w.form->Quickie();
    // The operations must match one by one in kind, position and text, although the view is now at
    // 10 pixels instead of 12.
    const auto& zoomed = day.printers.canvas.ops;
    QCOMPARE(zoomed.size(), designed.size());
    for (std::size_t i = 0; i < designed.size(); ++i)
      QVERIFY(zoomed[i].kind == designed[i].kind && zoomed[i].x == designed[i].x && zoomed[i].y == designed[i].y &&
              zoomed[i].s == designed[i].s);
    ModalAnswers none;
    QVERIFY(w.form->close());
  }
  QCOMPARE(ReadBytes(day.folder() / "Exec" / "Pacemark.ZOM"), std::string("10\r\n"));

  // The second session stands for a restart: it is a new object over the same profile and working
  // folder, so the zoom can reach it only through what was stored.
  pm::SessionEnv env;
  env.profile = day.profile();
  env.program_path = WorkingDay::ProgramPath();
  env.working_folder = day.folder();
  env.services = {&day.shortcut, &day.printers, &day.spooler};
  pm::Session again(std::move(env));
  Window w(again, day.printers);
  QCOMPARE(w.memo()->font().pixelSize(), 10);
}

void TstReach::modeArrowsOpenTheModesOptionsByKeyboard() {
  WorkingDay day;
  QPrinter pdf;
  // This test builds the form itself instead of using Window, because it passes a third argument
  // that supplies the printer. The QPrinter is declared first and so outlives the form that refers
  // to it.
  auto form = std::make_unique<TMainForm>(day.session(), day.printers, [&pdf] { return &pdf; });
  form->createDialogs();
  form->show();
  QApplication::setActiveWindow(form.get());
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  auto* arrows = Child<TUpDown>(form.get(), "FontSelect");
  arrows->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), arrows);

  // A driver mode: the standard printer dialog (where it is Qt's own: the
  // system's, on Windows, opens for no PDF file); a PCL mode (two Down
  // presses on from mode 2): the PCL printer options, by Enter and by Space.
  bool print_dialog = false;
  {
    // Where the system's own dialog is used no answer is queued. The pending count is then 0 from
    // the start, and print_dialog stays false, which the check after the block allows for.
    ModalAnswers answers;
    if (platform::kQtPrintDialog)
      answers.then([&](QWidget* d) {
        print_dialog = qobject_cast<QPrintDialog*>(d) != nullptr;
        CloseBox(d);
      });
    QTest::keyClick(arrows, Qt::Key_Return);
    // Nothing pending means that the queued answer was used, so the dialog did open.
    QCOMPARE(answers.pending(), 0);
    QVERIFY(answers.unexpected().isEmpty());
  }
  QVERIFY(print_dialog || !platform::kQtPrintDialog);
  QTest::keyClick(arrows, Qt::Key_Down);
  QTest::keyClick(arrows, Qt::Key_Down);
  QCOMPARE(form->session().print_mode(), 4);
  {
    ModalAnswers answers;
    // One answer for each key press. Both dialogs are closed without accepting, which is why the
    // mode must still be 4 at the end.
    answers.close().close();
    QTest::keyClick(arrows, Qt::Key_Space);
    QTest::keyClick(arrows, Qt::Key_Enter);
    QCOMPARE(answers.seen().size(), 2);
    for (const QString& seen : answers.seen()) QVERIFY2(seen.startsWith("PCL Printer Options|"), qPrintable(seen));
  }
  QCOMPARE(form->session().print_mode(), 4);  // opening changed no mode
}

void TstReach::numberControlsTakeFocusAndFollowTheArrows() {
  WorkingDay day;
  day.WriteReportText("\f@A1xSAx01\r\nreport\r\n");
  Window w(day);

  // Options: Tab reaches the limit's arrows; Up and Down stop at 1 and 14.
  int limit_after_up = 0, limit_at_top = 0, limit_at_bottom = 0;
  QString panel;
  {
    ModalAnswers answers;
    answers.then([&](QWidget* d) {
      auto* updown = Child<TUpDown>(d, "emaxupdown");
      Activate(d);
      // Tab is pressed at most 8 times, so a control missing from the chain cannot hang the test.
      for (int i = 0; i < 8 && QApplication::focusWidget() != updown; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      // The dialog must be closed on this path as well, or the command that opened it would not
      // return. The results stay 0 and the comparisons below fail.
      if (QApplication::focusWidget() != updown) return CloseBox(d);
      QTest::keyClick(updown, Qt::Key_Up);
      limit_after_up = updown->position();
      panel = Child<QLabel>(d, "emaxpanel")->text();
      // Twenty presses are more than the 13 steps between 1 and 14, so each limit is reached and
      // then pushed against.
      for (int i = 0; i < 20; ++i) QTest::keyClick(updown, Qt::Key_Up);
      limit_at_top = updown->position();
      for (int i = 0; i < 20; ++i) QTest::keyClick(updown, Qt::Key_Down);
      limit_at_bottom = updown->position();
      CloseBox(d);
    });
    w.form->OptionsMenuClick();
    QCOMPARE(answers.pending(), 0);
  }
  QCOMPARE(limit_after_up, 8);
  QCOMPARE(panel, QString("8"));
  QCOMPARE(limit_at_top, 14);
  QCOMPARE(limit_at_bottom, 1);

  // The schedule options: OPTIMUM and MAXIMUM by Tab, in steps of 4
  // between 32 and 64, the maximum pushed up by the optimum.
  QStringList seen;
  {
    ModalAnswers answers;
    answers.then([&](QWidget* d) {
      Activate(d);
      auto* optimum = Child<TUpDown>(d, "OptimumLines");
      auto* maximum = Child<TUpDown>(d, "MaximumLines");
      QList<QWidget*> stops;
      // Records where the focus rests before each Tab. Only membership is checked afterwards, so
      // the order of the stops may change.
      for (int i = 0; i < 6; ++i) {
        stops << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      if (!stops.contains(optimum) || !stops.contains(maximum)) return CloseBox(d);
      optimum->setFocus(Qt::TabFocusReason);
      QTest::keyClick(optimum, Qt::Key_Down);  // already at 32
      seen << QString::number(optimum->position());
      // Ten steps of 4 from 32 would give 72, so the optimum stops at 64. The maximum's panel must
      // read 64 as well, since it may not lie below the optimum.
      for (int i = 0; i < 10; ++i) QTest::keyClick(optimum, Qt::Key_Up);
      seen << QString::number(optimum->position()) << Child<QLabel>(d, "MaximumPanel")->text();
      maximum->setFocus(Qt::TabFocusReason);
      // The rule also works the other way: lowering the maximum from 64 to 60 must pull the
      // optimum down to 60.
      QTest::keyClick(maximum, Qt::Key_Down);
      seen << QString::number(maximum->position()) << Child<QLabel>(d, "OptimumPanel")->text();
      CloseBox(d);
    });
    w.form->optionsClick();
    QCOMPARE(answers.pending(), 0);
  }
  // If a control was not among the Tab stops, the dialog closed early and the list is empty, so
  // the comparison fails here.
  QCOMPARE(seen, (QStringList{"32", "64", "64", "60", "60"}));
}

void TstReach::editDialogTabReachesOkAndCtrlTabTypesATab() {
  WorkingDay day;
  day.WriteReportText("\f@A1xSAx01\r\nline one\r\n");
  Window w(day);
  w.list()->setCurrentRow(0);
  bool ok_focused = false;
  {
    ModalAnswers answers;
    answers.then([&](QWidget* d) {
      auto* memo = Child<QPlainTextEdit>(d, "EditMemo");
      Activate(d);
      // The cursor goes to the end so that the tab lands after the last line and its place in the
      // saved file is known.
      memo->moveCursor(QTextCursor::End);
      QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);  // types a tab
      QTest::keyClick(memo, Qt::Key_Tab);                       // walks to OK
      ok_focused = QApplication::focusWidget() == Child<QPushButton>(d, "EditOK");
      // Space goes to whatever has the focus, so OK is pressed only if Tab really arrived there.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // presses it
    });
    w.form->MenuEditClick();
    QCOMPARE(answers.pending(), 0);
    QVERIFY(answers.unexpected().isEmpty());
  }
  QVERIFY(ok_focused);
  // The text ended in a line break, so the typed tab forms a new last line, and saving ends that
  // line with \r\n too.
  QCOMPARE(ReadBytes(day.folder() / "A1xSAx01"), std::string("\f@A1xSAx01\r\nline one\r\n\t\r\n"));
}

void TstReach::everyFocusableControlShowsItsFocus() {
  WorkingDay day;
  day.WriteReportText("\f@A1xSAx01\r\nreport\r\n");
  Window w(day);
  // Walking the Tab chain: each control it stops at looks different while
  // it has the focus and once the focus has moved on.
  auto unmarked = [](QWidget* window) {
    QStringList none;
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < 40 && first; ++i) {
      QWidget* c = QApplication::focusWidget();
      // Pending events are handled before each picture, so that the change of focus has taken
      // effect in what is compared.
      QApplication::processEvents();
      const QImage with = c->grab().toImage();
      QTest::keyClick(c, Qt::Key_Tab);
      QApplication::processEvents();
      // The comparison needs the focus to have moved; a control that keeps Tab for itself gives no
      // second picture and is not judged.
      if (QApplication::focusWidget() != c && c->grab().toImage() == with) none << c->objectName();
      // The walk ends when it is back at its start or the focus leaves this window. The limit of
      // 40 covers a chain that never returns to its start.
      if (QApplication::focusWidget() == first || QApplication::focusWidget()->window() != window) break;
    }
    return none;
  };
  QStringList found = unmarked(w.form.get());
  QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
  // The dialogs as their commands open them.
  const std::pair<const char*, std::function<void()>> dialogs[] = {
      {"Options", [&] { w.form->OptionsMenuClick(); }},
      {"DuzaOpts", [&] { w.form->optionsClick(); }},
      {"PCL Printer Options", [&] { w.form->printerXForm()->Run(); }},
  };
  for (const auto& [title, open] : dialogs) {
    ModalAnswers answers;
    // The title is captured through an initializer because C++17 does not let a lambda capture a
    // structured binding directly.
    answers.then([&, title = title](QWidget* d) {
      Activate(d);
      found = unmarked(d);
      // A wrong dialog is reported through the same list, so its title check fails along with the
      // focus check after the command returns.
      if (d->windowTitle() != title) found << "not " + QString(title);
      CloseBox(d);
    });
    open();
    QCOMPARE(answers.pending(), 0);
    QVERIFY2(found.isEmpty(), qPrintable(QString(title) + ": " + found.join(", ")));
  }
}

void TstReach::emptyMenuEntriesTakeNoKeyboardStop() {
  WorkingDay day;
  Window w(day);
  QMenuBar* bar = w.form->menuBar();
  const QList<QAction*> entries = bar->actions();
  // Walking the bar with Right goes from caption to caption.
  bar->setFocus();
  bar->setActiveAction(entries[0]);
  QStringList walk{entries[0]->text()};
  // Eight presses are more than one round of the six captions, so the walk also shows where Right
  // goes after the last one.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : bar, Qt::Key_Right);
    if (bar->activeAction()) walk << bar->activeAction()->text();
  }
  QCOMPARE(walk.mid(0, 6),
           (QStringList{"&Archive", "&ScratchX", "&Options", "?", "PRINT Current View  Only", "Pre&view"}));
  QCOMPARE(walk[6], QString("&Archive"));  // round again
  // The two conditions must differ for each entry: one without a caption is disabled, and one with
  // a caption is enabled. Both true or both false fails.
  for (QAction* a : entries) QVERIFY(a->text().isEmpty() != a->isEnabled());
}

void TstReach::firstStartSaysWhereTheDaysFileGoes() {
  WorkingDay day;
  {
    Window w(day);
    QCOMPARE(Child<QLabel>(w.form.get(), "PrintStatusLine")->text(),
             "No reports yet: put the day's data file at " +
                 QString::fromStdString((day.folder() / "Data" / "Pacemark.DAT").string()) +
                 "; it is read at the next start.");
    QCOMPARE(w.memo()->toPlainText(), QString::fromLatin1(pm::kRulerLine));  // the view keeps its ruler
    ModalAnswers none;
    QVERIFY(w.form->close());
  }
  WorkingDay with_text;
  with_text.WriteReportText("\f@A1xSAx01\r\nreport\r\n");
  Window w(with_text);
  QCOMPARE(Child<QLabel>(w.form.get(), "PrintStatusLine")->text(), QString());
}

// Run as well on the test screen at 150 %, where the designed window is
// larger than the screen.
void TstReach::everyControlIsReachableOnScreen() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  const QRect area = w.form->screen()->availableGeometry();
  // The check is retried for a while because the window system may place and size the frame some
  // time after show().
  QTRY_VERIFY2(area.contains(w.form->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(w.form->frameGeometry().x())
                                                                      .arg(w.form->frameGeometry().y())
                                                                      .arg(w.form->frameGeometry().width())
                                                                      .arg(w.form->frameGeometry().height())));
  // The scroll area may be absent, and the checks below work either way. Setting the environment
  // variable makes its absence a failure, for runs where the window cannot fit the screen.
  auto* scroll = w.form->findChild<QScrollArea*>("ClientScroll");
  if (qEnvironmentVariableIsSet("PACEMARK_TEST_EXPECT_SCROLL")) QVERIFY(scroll);
  QWidget* client = w.form->findChild<QWidget*>("client");
  // Compares in global coordinates. A control wholly outside the client area leaves a null
  // intersection, which QRect::contains rejects, so it counts as out of view.
  auto on_view = [&](QWidget* c) {
    // The part within the client area (the text view runs past its foot).
    const QRect rect =
        QRect(c->mapToGlobal(QPoint(0, 0)), c->size()) & QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    if (!area.contains(rect)) return false;
    if (!scroll) return true;
    const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    return view.contains(rect);
  };
  // Every control can be brought into sight; the Tab key brings each of
  // its stops there by itself.
  QStringList off;
  for (QWidget* c : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!c->isVisible()) continue;
    if (scroll) {
      // Scrolled as far as it takes to see the whole control.
      const QRect r = c->geometry() & client->rect();
      // Scrolls no further than needed. With the bar at 0, a view of 300 and an edge at 420, the
      // value becomes 120. If the control is larger than the view and starts at 100, the second
      // test sets 100, so its near edge wins.
      auto fit = [](QScrollBar* bar, int low, int high, int size) {
        if (high - bar->value() > size) bar->setValue(high - size);
        if (low < bar->value()) bar->setValue(low);
      };
      // The +1 is needed because QRect::right() and bottom() give the last pixel inside, not the
      // edge after it.
      fit(scroll->horizontalScrollBar(), r.left(), r.right() + 1, scroll->viewport()->width());
      fit(scroll->verticalScrollBar(), r.top(), r.bottom() + 1, scroll->viewport()->height());
    }
    if (!on_view(c)) off << c->objectName();
  }
  QVERIFY2(off.isEmpty(), qPrintable(off.join(", ")));
  auto* first = Child<QWidget>(w.form.get(), "FontSelect");
  first->setFocus(Qt::TabFocusReason);
  // No scrolling is done by the test here, so each stop must have been brought into sight by the
  // focus change itself. The off list is known to be empty at this point and is used again.
  for (int i = 0; i < 8; ++i) {
    QWidget* c = QApplication::focusWidget();
    if (!on_view(c)) off << c->objectName();
    QTest::keyClick(c, Qt::Key_Tab);
  }
  QVERIFY2(off.isEmpty(), qPrintable(off.join(", ")));
  for (QAction* a : w.form->menuBar()->actions())
    if (!a->text().isEmpty())
      QVERIFY2(w.form->menuBar()->rect().contains(w.form->menuBar()->actionGeometry(a)), qPrintable(a->text()));
}

// Run as well with a font DPI of 144 and no scaling.
void TstReach::largeFontClipsNothing() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QMenuBar* bar = w.form->menuBar();
  QAction* preview = w.form->findChild<QAction*>("Preview1");
  QVERIFY(preview);
  QVERIFY(bar->rect().contains(bar->actionGeometry(preview)));
  // QMenuBar shows a tool button of its own when its entries do not fit, so a visible one means
  // that captions have been pushed out of the bar.
  for (QToolButton* b : bar->findChildren<QToolButton*>()) QVERIFY2(!b->isVisible(), "the menu bar overflows");

  // A column of the list holds its 15 rows, each check box within its row.
  auto fits_rows = [](QListWidget* list, int rows) {
    // The check box height comes from the style and does not follow from the font, so it is
    // measured against the row separately from the text.
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list);
    for (int i = 0; i < rows && i < list->count(); ++i) {
      const QRect r = list->visualItemRect(list->item(i));
      if (!list->viewport()->rect().contains(r)) return QStringLiteral("row %1 is cut off").arg(i);
      if (indicator > r.height())
        return QStringLiteral("check box %1 px in a row of %2").arg(indicator).arg(r.height());
      if (list->fontMetrics().height() > r.height()) return QStringLiteral("text taller than row %1").arg(i);
    }
    return QString();
  };
  QCOMPARE(fits_rows(w.list(), 15), QString());

  // The dialogs' captions and check lists.
  QString options, schedule;
  {
    ModalAnswers answers;
    answers.then([&](QWidget* d) {
      options = fits_rows(Child<QListWidget>(d, "ReportOptions"), 4);
      auto* label = Child<QLabel>(d, "emaxlabel");
      // Spaces around the caption are left out of the measure, since losing them at the edge would
      // cut no text.
      if (label->fontMetrics().horizontalAdvance(label->text().trimmed()) > label->width()) options += " emaxlabel";
      CloseBox(d);
    });
    w.form->OptionsMenuClick();
    QCOMPARE(answers.pending(), 0);
  }
  QCOMPARE(options, QString());
  {
    ModalAnswers answers;
    answers.then([&](QWidget* d) {
      auto* x2 = Child<QCheckBox>(d, "x2");
      // A size hint wider than the actual width means that the caption does not fit. Names are
      // collected so that one run reports each clipped control.
      if (x2->sizeHint().width() > x2->width()) schedule += "x2 ";
      for (const char* name : {"OPTIMUMlabel", "MAXIMUMlabel"}) {
        auto* label = Child<QLabel>(d, name);
        if (label->sizeHint().width() > label->width()) schedule += QString(name) + " ";
      }
      CloseBox(d);
    });
    w.form->optionsClick();
    QCOMPARE(answers.pending(), 0);
  }
  QCOMPARE(schedule, QString());
}

int main(int argc, char** argv) {
  // Runs before the application object is created, so that nothing done by the application or the
  // tests comes ahead of the switch to private folders.
  pm::uitest::UsePrivateUserFolders();
  TApplication app(argc, argv);
  TstReach tests;
  // The exit code is QTest's result, which is 0 only when no test failed.
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_reach.moc"
