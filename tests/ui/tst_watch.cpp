// The watch list in the window and the find across the archived days,
// driven through the real widgets, offscreen.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>

#include <chrono>
#include <map>
#include <memory>

#include "find/watch_list.h"
#include "ui/app.h"
#include "ui/find_bar.h"
#include "ui/main_form.h"
#include "ui/ui_test_support.h"

using namespace pm::uitest;
namespace fs = std::filesystem;

namespace {

// A missing control ends the whole run through qFatal, so callers may use the pointer without a
// null check. The search goes by object name and type through all descendants of the parent, not
// only its direct children.
template <class T>
T* Child(QWidget* parent, const char* name) {
  T* w = parent->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// One name in two reports, one in an archive only, one nowhere; a damaged
// line after them.
const char* kWatchFile = "Golden Charm\tlikes it soft\r\nSea Bird\tback from Ireland\r\nZzyzx\t\r\nno tab\r\n";

const std::string kDay =
    "\f@A1xAqu01 race 1\r\n 1  Golden Charm   ML 3-1\r\n 2  Kings Mark\r\n 3  Sea Birdie\r\n"
    "\f@X1xAqu01 race 1\r\nfirst line\r\ngolden charm, and GOLDEN CHARM\r\n"
    "\f@E1xAqu01 race 1\r\n 4  Kings Mark again\r\n"
    "\f@E1xAqu02 race 2\r\n 5  nothing watched\r\n";

// Every file of the working folder and its bytes, the archives' included.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keyed by path relative to the folder, so two snapshots are equal only if no file was added,
  // removed or altered between them. The one file name skipped may come, go or change without
  // failing the comparison.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().filename() != "Pacemark.LCK")
      files[fs::relative(e.path(), folder).string()] = ReadBytes(e.path());
  return files;
}

// The main window on a session, with short ways to its list and its text. The form is built on the
// session and printers passed in, so tests declare the Window after the WorkingDay and it is
// destroyed first.
struct Window {
  Window(pm::Session& session, RecordingPrinters& printers) {
    form = std::make_unique<TMainForm>(session, printers);
    form->createDialogs();
  }
  void Show() {
    form->show();
    Activate();
  }
  // Shown, and again after a message box took the keyboard: its marks put on.
  void Activate() {
    // Without an active window QApplication::focusWidget() is null, and key() would then send its
    // keys to the form instead of the list or the text.
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
  }
  void AwaitMarks() {
    // The wait runs the event loop, which lets the pending marking finish. A timeout returns from
    // this helper only, so the calling test goes on and fails at its own checks too.
    QTRY_VERIFY(!form->watchMarksPending());
    Activate();
  }
  // A name not in the list gives a null item and so row -1.
  int row(const char* name) { return list()->row(item(name)); }
  QListWidget* list() { return Child<QListWidget>(form.get(), "ReportListBox"); }
  QPlainTextEdit* memo() { return Child<QPlainTextEdit>(form.get(), "MainMemo"); }
  QListWidgetItem* item(const char* name) {
    const QList<QListWidgetItem*> found = list()->findItems(QString::fromLatin1(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // A report counts as marked when its item has an icon. The names come in list order, so
  // comparisons with this result also check the order of the list.
  QStringList marked() {
    QStringList names;
    for (int i = 0; i < list()->count(); ++i)
      if (!list()->item(i)->icon().isNull()) names << list()->item(i)->text();
    return names;
  }
  // Keys go to whatever holds the focus, as a user's would, so a test sets the focus on the list
  // or the text first.
  void key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(key), mods);
  }
  // The report on view and the marked text at the cursor.
  QString shown() {
    // Gives one string such as "X1xAqu01:3:GOLDEN CHARM": the report, the line counted from 1, the
    // marked text. Any number of marks other than one reads as "(no mark)", so a leftover mark
    // beside the new one fails the comparison.
    const QList<QTextEdit::ExtraSelection> marks = memo()->extraSelections();
    return QStringLiteral("%1:%2:%3")
        .arg(list()->currentItem() ? list()->currentItem()->text() : QString())
        .arg(memo()->textCursor().blockNumber() + 1)
        .arg(marks.size() == 1 ? marks[0].cursor.selectedText() : QStringLiteral("(no mark)"));
  }
  std::unique_ptr<TMainForm> form;
};

// Describes a second session on the same folder and profile, since WorkingDay::session() hands
// back the one it has already built. The services are pointers into the day, which must outlive
// that session.
pm::SessionEnv EnvOf(WorkingDay& day) {
  pm::SessionEnv env;
  env.profile = day.profile();
  env.program_path = WorkingDay::ProgramPath();
  env.working_folder = day.folder();
  env.services = {&day.shortcut, &day.printers, &day.spooler};
  return env;
}

void LayOut(WorkingDay& day) {
  day.WriteReportText(kDay);
  day.WriteFile("Exec/Pacemark.WCH", kWatchFile);
  day.WriteFile("Archive/nov30.ARC", "\f@A1xSar01 r\r\n 3  Sea Bird\r\n\f@E1xSar01 r\r\n 4  Golden Charm\r\n");
  day.WriteFile("Archive/dec05.ARC", "\f@A1xBel02 r\r\nGolden Charm won\r\n");
  // Both archives are written within moments of each other. Setting the times by hand puts
  // dec05.ARC a day after nov30.ARC, so it is the newer one however fast the files were written.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(day.folder() / "Archive/nov30.ARC", now - std::chrono::hours(48));
  fs::last_write_time(day.folder() / "Archive/dec05.ARC", now - std::chrono::hours(24));
}

}  // namespace

// Each slot lays out its own WorkingDay and opens its own window, so none depends on what another
// left behind.
class TstWatch : public QObject {
  Q_OBJECT
 private slots:
  void marksFollowTheFirstPaintAndF4StepsThroughThePlaces();
  void ctrlWWatchesTheSelectionAndTheListSurvivesARestart();
  void theDialogShowsWhereEachNameStands();
  void allDaysShowsAnArchivedReportWithoutLoadingIt();
};

void TstWatch::marksFollowTheFirstPaintAndF4StepsThroughThePlaces() {
  WorkingDay day;
  LayOut(day);
  ModalAnswers answers;
  answers.ok();  // the damaged line, told once
  Window w(day.session(), day.printers);
  // Listed, not yet painted: no mark yet.
  QVERIFY(w.list()->count() >= 4);
  // No event loop has run since the window was built, so the marking is still outstanding here.
  // AwaitMarks() below lets it happen.
  QVERIFY(w.marked().isEmpty());
  QVERIFY(w.form->watchMarksPending());
  w.Show();
  w.AwaitMarks();
  // Of the three watched names only Golden Charm is in this day. E1xAqu01 holds just Kings Mark,
  // which is not watched yet, and Sea Birdie is no match for Sea Bird.
  QCOMPARE(w.marked(), (QStringList{"A1xAqu01", "X1xAqu01"}));
  QCOMPARE(w.item("A1xAqu01")->text(), QString("A1xAqu01"));  // the name stays the item's text
  QCOMPARE(w.item("A1xAqu01")->toolTip(), QString("Watched: Golden Charm \u2014 likes it soft"));
  QVERIFY(w.item("E1xAqu01")->toolTip().isEmpty());
  // The first number counts the names found in the day, not the names on the list: 1 of 3 here.
  QCOMPARE(Child<QLabel>(w.form.get(), "WatchStatus")->text(), QString("Watched: 1 names in 2 reports"));
  QCOMPARE(answers.seen().size(), 1);
  QVERIFY2(answers.seen()[0].contains("line 4"), qPrintable(answers.seen()[0]));

  // F4 from the first report, on through each place, round again; Shift+F4 back.
  QCOMPARE(w.row("E1xAqu01"), 0);
  // The first report has no watched name, so the first F4 has to move on to another report.
  w.list()->setCurrentRow(0);
  w.list()->setFocus();
  // Two matches on one line are two places. The marked text is compared as the report spells it,
  // which shows that case is ignored in matching but kept on view.
  const QStringList places = {"A1xAqu01:2:Golden Charm", "X1xAqu01:3:golden charm", "X1xAqu01:3:GOLDEN CHARM"};
  w.key(Qt::Key_F4);
  QCOMPARE(w.shown(), places[0]);
  w.key(Qt::Key_F4);
  QCOMPARE(w.shown(), places[1]);
  w.key(Qt::Key_F4);
  QCOMPARE(w.shown(), places[2]);
  w.key(Qt::Key_F4);
  QCOMPARE(w.shown(), places[0]);
  w.key(Qt::Key_F4, Qt::ShiftModifier);
  QCOMPARE(w.shown(), places[2]);

  // Every list build marks its reports anew: an archive loaded as the day.
  answers.type("nov30.ARC");
  // The answer is queued before the action is triggered, because a modal dialog takes its answer
  // at the moment it shows.
  w.form->findChild<QAction*>("Load1")->trigger();
  // The archive has Sea Bird in A1xSar01 and Golden Charm in E1xSar01, hence 2 names in 2 reports
  // below.
  QTRY_COMPARE(w.marked(), (QStringList{"E1xSar01", "A1xSar01"}));
  QCOMPARE(w.item("A1xSar01")->toolTip(), QString("Watched: Sea Bird \u2014 back from Ireland"));
  QCOMPARE(Child<QLabel>(w.form.get(), "WatchStatus")->text(), QString("Watched: 2 names in 2 reports"));
  QCOMPARE(answers.unexpected(), QStringList());
}

void TstWatch::ctrlWWatchesTheSelectionAndTheListSurvivesARestart() {
  WorkingDay day;
  LayOut(day);
  {
    // The block ends the first window and its answers before the second start. Two ModalAnswers
    // alive at once would both see each dialog.
    ModalAnswers answers;
    answers.ok();
    Window w(day.session(), day.printers);
    w.Show();
    w.AwaitMarks();
    // "Kings Mark" selected in the view.
    w.list()->setCurrentRow(w.row("A1xAqu01"));
    QTextCursor cursor(w.memo()->document()->findBlockByNumber(2));
    // The line reads " 2  Kings Mark": 4 characters of number and spaces are skipped, then 10 are
    // selected for the name.
    cursor.setPosition(cursor.position() + 4);
    cursor.setPosition(cursor.position() + 10, QTextCursor::KeepAnchor);
    w.memo()->setTextCursor(cursor);
    QCOMPARE(w.memo()->textCursor().selectedText(), QString("Kings Mark"));
    w.memo()->setFocus();
    w.key(Qt::Key_W, Qt::ControlModifier);
    // Kings Mark also stands in E1xAqu01, which therefore joins the two reports already marked for
    // Golden Charm.
    QTRY_COMPARE(w.marked(), (QStringList{"E1xAqu01", "A1xAqu01", "X1xAqu01"}));
    QCOMPARE(Child<QLabel>(w.form.get(), "WatchStatus")->text(), QString("Watched: 2 names in 3 reports"));
    QVERIFY(w.item("A1xAqu01")->toolTip().contains("Kings Mark"));
    // With nothing selected, the find bar's text.
    w.memo()->setTextCursor(QTextCursor(w.memo()->document()));
    w.form->FindClick();
    QTest::keyClicks(Child<QLineEdit>(w.form->findBar(), "FindText"), "Sea Birdie");
    // The selection was cleared above, so the name added is the one typed into the find bar.
    w.form->WatchAddClick();
    QTRY_VERIFY(w.marked().contains("A1xAqu01"));
    QCOMPARE(answers.unexpected(), QStringList());
    w.form->close();
  }
  // Written at once, the damaged line left out; another start reads it.
  QCOMPARE(QString::fromStdString(ReadBytes(day.folder() / "Exec/Pacemark.WCH")),
           QString("Golden Charm\tlikes it soft\r\nSea Bird\tback from Ireland\r\nZzyzx\t\r\nKings Mark\t\r\n"
                   "Sea Birdie\t\r\n"));
  pm::Session again(EnvOf(day));
  // No answer is queued, so any message box at this start is recorded as unexpected.
  ModalAnswers none;
  Window w(again, day.printers);
  w.Show();
  w.AwaitMarks();
  // Sea Birdie adds no report, as it stands in A1xAqu01, which Golden Charm and Kings Mark mark
  // already.
  QCOMPARE(w.marked(), (QStringList{"E1xAqu01", "A1xAqu01", "X1xAqu01"}));
  QCOMPARE(none.unexpected(), QStringList());  // nothing damaged any more
}

void TstWatch::theDialogShowsWhereEachNameStands() {
  WorkingDay day;
  LayOut(day);
  ModalAnswers answers;
  answers.ok();
  Window w(day.session(), day.printers);
  w.Show();
  w.AwaitMarks();
  QStringList rows;
  // Queued now, run later while the dialog is open. The rows are read before anything is changed,
  // so they show the list as the file gave it.
  answers.then([&](QWidget* d) {
    auto* table = Child<QTableWidget>(d, "WatchTable");
    for (int r = 0; r < table->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 4; ++c) cells << table->item(r, c)->text();
      rows << cells.join(" | ");
    }
    // A new name, a new note for one, one removed.
    Child<QLineEdit>(d, "WatchName")->setText("Kings Mark");
    Child<QLineEdit>(d, "WatchNote")->setText("drops in class");
    QTest::mouseClick(Child<QPushButton>(d, "WatchPut"), Qt::LeftButton);
    // Row 2 is Zzyzx, and selecting it fills the name field. Kings Mark was put in as the fourth
    // row, so after the removal 3 rows remain and it moves up to row 2.
    table->selectRow(2);
    QCOMPARE(Child<QLineEdit>(d, "WatchName")->text(), QString("Zzyzx"));
    QTest::mouseClick(Child<QPushButton>(d, "WatchRemove"), Qt::LeftButton);
    rows << QString::number(table->rowCount()) + " rows: " + table->item(2, 0)->text();
    QTest::mouseClick(Child<QPushButton>(d, "WatchClose"), Qt::LeftButton);
  });
  w.form->findChild<QAction*>("WatchList1")->trigger();
  QCOMPARE(rows, (QStringList{
                     "Golden Charm | likes it soft | A1xAqu01 line 2, X1xAqu01 line 3 | dec05.ARC, nov30.ARC",
                     "Sea Bird | back from Ireland | not in this day | nov30.ARC",
                     "Zzyzx |  | not in this day | in no archived day",
                     "3 rows: Kings Mark",
                 }));
  QCOMPARE(answers.unexpected(), QStringList());
  QCOMPARE(w.marked(), (QStringList{"E1xAqu01", "A1xAqu01", "X1xAqu01"}));
  // Zzyzx and the damaged line are both gone from the file, and the new name comes last with its
  // note.
  QCOMPARE(QString::fromStdString(ReadBytes(day.folder() / "Exec/Pacemark.WCH")),
           QString("Golden Charm\tlikes it soft\r\nSea Bird\tback from Ireland\r\nKings Mark\tdrops in class\r\n"));
}

void TstWatch::allDaysShowsAnArchivedReportWithoutLoadingIt() {
  WorkingDay day;
  LayOut(day);
  ModalAnswers answers;
  answers.ok();
  Window w(day.session(), day.printers);
  w.Show();
  w.AwaitMarks();
  // Taken before any search, to show at the end that looking into archives changed neither the
  // files nor the number of reports listed.
  const std::map<std::string, std::string> before = Snapshot(day.folder());
  const std::vector<pm::ListItem> items = day.session().items();
  TFindBar* bar = w.form->findBar();
  w.form->FindClick();
  auto* text = Child<QLineEdit>(bar, "FindText");
  QTest::keyClicks(text, "golden charm");
  w.list()->setCurrentRow(0);
  QTest::keyClick(text, Qt::Key_Return);
  QCOMPARE(bar->status(), QString("1 of 3 in 2 reports"));  // the day alone
  Child<QCheckBox>(bar, "FindAllDays")->setChecked(true);
  QTest::keyClick(text, Qt::Key_Return);
  // Three matches in the day, one in dec05.ARC and one in nov30.ARC make 5. The reports are
  // A1xAqu01, X1xAqu01, A1xBel02 and E1xSar01.
  QCOMPARE(bar->status(), QString("1 of 5 in 4 reports"));  // searched again, from the report on view
  QTest::keyClick(text, Qt::Key_F3);
  QTest::keyClick(text, Qt::Key_F3);
  QTest::keyClick(text, Qt::Key_F3);  // past the day's three: the newest archive first
  QCOMPARE(bar->status(), QString("4 of 5 \u2014 dec05.ARC, A1xBel02"));
  // Index 1 is the second line, after the report's header.
  QCOMPARE(w.memo()->toPlainText().split('\n').value(1), QString("Golden Charm won"));
  QCOMPARE(w.memo()->extraSelections().value(0).cursor.selectedText(), QString("Golden Charm"));
  QCOMPARE(QString::fromStdString(day.session().archive_on_view()), QString("dec05.ARC"));
  QTest::keyClick(text, Qt::Key_F3);
  // In nov30.ARC the name is in E1xSar01; A1xSar01 has only Sea Bird and is passed over.
  QCOMPARE(bar->status(), QString("5 of 5 \u2014 nov30.ARC, E1xSar01"));
  QVERIFY(!day.session().HasViewToPrint());  // not the day's: nothing to print from it
  // The day as it was: its files, its list, the item selected.
  QCOMPARE(Snapshot(day.folder()), before);
  QCOMPARE(day.session().items().size(), items.size());
  QCOMPARE(w.list()->currentRow(), w.row("X1xAqu01"));  // where the last of the day's matches left it
  // Round again to the day's first match.
  QTest::keyClick(text, Qt::Key_F3);
  QCOMPARE(w.shown(), QString("A1xAqu01:2:Golden Charm"));
  QCOMPARE(QString::fromStdString(day.session().archive_on_view()), QString());
  QCOMPARE(answers.unexpected(), QStringList());
}

int main(int argc, char** argv) {
  // The application object comes before the tests, since widgets cannot be made without one and
  // ModalAnswers installs itself on qApp. The result of qExec becomes the exit code, nonzero when
  // a test failed.
  TApplication app(argc, argv);
  TstWatch tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_watch.moc"
