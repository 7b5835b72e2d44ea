// The dialogs driven through their widgets, offscreen. Each modal dialog is
// answered from the event loop its own exec() runs; the answer only records
// what it saw and always closes the dialog, and the checks come afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "app/session.h"
#include "print/pcl_writer.h"
#include "store/track_groups.h"
#include "ui/duza_opts.h"
#include "ui/edit_form.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/options_form.h"
#include "ui/printerx_form.h"
#include "ui/splash.h"
#include "ui/ui_test_support.h"
#include "ui/up_down.h"

namespace {

using pm::uitest::ModalAnswers;

// Every dialog that opened met its answer, and none was left over.
bool AllAnswered(const ModalAnswers& answers) { return answers.pending() == 0 && answers.unexpected().isEmpty(); }

// Stops the whole run when no such control exists, so callers may use the result without a null
// check.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  if (!c) qFatal("no control %s", name);
  return c;
}

// Finds the button through its base class, so check boxes such as "x2" and "LegalBox" can be
// pressed the same way.
void Press(QWidget* w, const char* button) { QTest::mouseClick(Child<QAbstractButton>(w, button), Qt::LeftButton); }
// The arrows are buttons inside the up-down, so the click goes to the arrow and not to the up-down
// as a whole.
void Up(QWidget* w, const char* updown) { QTest::mouseClick(Child<TUpDown>(w, updown)->upButton(), Qt::LeftButton); }
void Down(QWidget* w, const char* updown) {
  QTest::mouseClick(Child<TUpDown>(w, updown)->downButton(), Qt::LeftButton);
}
QString Text(QWidget* w, const char* label) { return Child<QLabel>(w, label)->text(); }

// Space on a row toggles its check box, as from the keyboard.
void ToggleRow(QListWidget* list, int row) {
  // The key acts on the current row, so the row has to be made current first.
  list->setCurrentRow(row);
  QTest::keyClick(list, Qt::Key_Space);
}

// One entry for each row in list order; a partly checked row would count as unmarked.
std::vector<bool> Marks(QListWidget* list) {
  std::vector<bool> marks;
  for (int i = 0; i < list->count(); ++i) marks.push_back(list->item(i)->checkState() == Qt::Checked);
  return marks;
}

// Clicks the radio button's indicator (the middle of a wide one is no hit).
void ClickRadio(QRadioButton* radio) { QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2)); }

// A working folder with a report text of three reports of track Tam, started.
struct Day : pm::uitest::WorkingDay {
  // The types come in the order A, X, B. The settings the tests start from hold "AXE", so B01Tam
  // is listed only after a test has chosen type B. The text is written first, so that the session
  // starts with it in place.
  Day() {
    WriteReportText("\x0c@A01Tam\r\nreport a\r\n\x0c@X01Tam\r\nreport x\r\n\x0c@B01Tam\r\nreport b\r\n");
    session().StartUp();
  }
  // Items without a name are left out, so the tests compare named reports only.
  QStringList Names() {
    QStringList names;
    for (const auto& item : session().items())
      if (!item.name.empty()) names << QString::fromStdString(item.name);
    return names;
  }
};

// Gives the position among the group's radio buttons, or -1 when none is checked, which the
// Darkness group can show before its first opening.
int CheckedRadio(QWidget* group) {
  const auto radios = group->findChildren<QRadioButton*>();
  for (int i = 0; i < radios.size(); ++i)
    if (radios[i]->isChecked()) return i;
  return -1;
}

}  // namespace

// Each test queues its answer with then() before it opens the dialog, because the call that opens
// it does not return until the dialog is closed. A slot ending in _data fills the table for the
// slot of the same name without that ending; Qt Test pairs them by name and runs the test once for
// each row, so both must be renamed together.
class TestDialogs : public QObject {
  Q_OBJECT
 private slots:
  void options_open_shows_settings();
  void options_arrow_stores_limit_and_close_box_cancels();
  void options_ok_applies_choice_data();
  void options_ok_applies_choice();
  void options_stored_limit_outside_range_data();
  void options_stored_limit_outside_range();
  void duza_updowns_data();
  void duza_updowns();
  void duza_commits_on_ok_only();
  void printerx_close_box_keeps_printer();
  void printerx_ok_switches_printer();
  void printerx_marks_raw_queues_and_sets_darkness();
  void printerx_without_printers();
  void edit_round_trips_bytes_data();
  void edit_round_trips_bytes();
  void edit_keeps_line_ends_and_long_lines();
  void edit_close_box_leaves_text();
  void input_box_data();
  void input_box();
  void message_box_and_splash();
  void escape_leaves_every_dialog_open();
  void every_control_has_a_name_and_a_tip();
};

// Opens the form on the starting settings and compares everything it shows with them.
void TestDialogs::options_open_shows_settings() {
  ModalAnswers answers;
  Day day;
  TOptionsForm form(day.session(), nullptr);
  std::vector<bool> tracks, types;
  QStringList rows, type_texts;
  QString panel, caption;
  int position = 0;
  // The values are copied out and checked later, because a failing QCOMPARE returns from the
  // function it stands in: here it would leave the lambda before close(), and the dialog would
  // stay open.
  answers.then([&](QWidget* w) {
    caption = w->windowTitle();
    auto* track_list = Child<QListWidget>(w, "TrackOptions");
    auto* type_list = Child<QListWidget>(w, "ReportOptions");
    tracks = Marks(track_list);
    types = Marks(type_list);
    for (int i = 0; i < track_list->count(); ++i) rows << track_list->item(i)->text();
    for (int i = 0; i < type_list->count(); ++i) type_texts << type_list->item(i)->text();
    panel = Text(w, "emaxpanel");
    position = Child<TUpDown>(w, "emaxupdown")->position();
    w->close();
  });
  // Run gives false when the form was left by its close box.
  QVERIFY(!form.Run());

  QCOMPARE(caption, QString("Options"));
  // The settings hold 27 group characters, "@" and A to Z, but the list has 25 rows; pressing OK
  // therefore shortens them, as the first row of the OK test shows.
  QCOMPARE(tracks, std::vector<bool>(25, true));
  QCOMPARE(rows.size(), 25);
  for (int i = 0; i < 25; ++i) QCOMPARE(rows[i], QString::fromStdString(pm::TrackGroupRows()[i]));
  // This row order gives the numbers that the "t" actions use further down: 0 is A, 1 is X, 2 is E
  // and 3 is B.
  QCOMPARE(type_texts, QStringList({"(A)  Pacemark-A", "(X)  Main Track", "(E)  Performances", "(B)  Pacemark-B"}));
  QCOMPARE(types, std::vector<bool>({true, true, true, false}));
  QCOMPARE(panel, QString("7"));
  QCOMPARE(position, 7);
  QVERIFY(AllAnswered(answers));
}

// The limit is stored at each arrow click and survives the close box, while the marks reach the
// settings only through OK.
void TestDialogs::options_arrow_stores_limit_and_close_box_cancels() {
  ModalAnswers answers;
  Day day;
  TOptionsForm form(day.session(), nullptr);
  int after_two_ups = 0, after_down = 0;
  QString panel;
  answers.then([&](QWidget* w) {
    Up(w, "emaxupdown");
    Up(w, "emaxupdown");
    // Read while the dialog is still open, which shows that the click itself stores the limit: 7
    // becomes 9 here, and 8 after the step down.
    after_two_ups = day.session().settings().limit;
    Down(w, "emaxupdown");
    after_down = day.session().settings().limit;
    panel = Text(w, "emaxpanel");
    // Choices that a Cancel must drop.
    ToggleRow(Child<QListWidget>(w, "ReportOptions"), 0);
    Press(w, "ClearAllTracks");
    w->close();
  });
  QVERIFY(!form.Run());
  QCOMPARE(after_two_ups, 9);
  QCOMPARE(after_down, 8);
  QCOMPARE(panel, QString("8"));
  // Closing the form does not bring back the 7 it was opened with.
  QCOMPARE(day.session().settings().limit, 8);
  QCOMPARE(day.session().settings().types, std::string("AXE"));
  QCOMPARE(day.session().settings().groups, std::string("@ABCDEFGHIJKLMNOPQRSTUVWXYZ"));

  // The next opening shows the settings again, with the stored limit.
  std::vector<bool> types, tracks;
  // The same form object is opened again, so it has to load its marks afresh from the settings and
  // not keep the cleared ones.
  answers.then([&](QWidget* w) {
    types = Marks(Child<QListWidget>(w, "ReportOptions"));
    tracks = Marks(Child<QListWidget>(w, "TrackOptions"));
    panel = Text(w, "emaxpanel");
    w->close();
  });
  form.Run();
  QCOMPARE(types, std::vector<bool>({true, true, true, false}));
  QCOMPARE(tracks, std::vector<bool>(25, true));
  QCOMPARE(panel, QString("8"));
  QVERIFY(AllAnswered(answers));
}

// Every row ends with OK and gives the settings and the list of reports expected after it.
void TestDialogs::options_ok_applies_choice_data() {
  QTest::addColumn<QString>("actions");  // t<row>: toggle type row; C/R: Check/Clear All; +: limit up
  QTest::addColumn<QString>("types");
  QTest::addColumn<QString>("groups");
  QTest::addColumn<int>("limit");
  QTest::addColumn<QStringList>("listed");
  // OK writes the groups from the 25 rows even when nothing was touched, which leaves A to Y.
  QTest::newRow("unchanged drops @ and Z") << ""
                                           << "AXE"
                                           << "ABCDEFGHIJKLMNOPQRSTUVWXY" << 7 << QStringList{"A01Tam", "X01Tam"};
  // Rows 0 to 2 start marked and row 3 does not, so toggling all four turns "AXE" into "B".
  QTest::newRow("B only") << "t0t1t2t3"
                          << "B"
                          << "ABCDEFGHIJKLMNOPQRSTUVWXY" << 7 << QStringList{"B01Tam"};
  // With no group left no report is listed, although the types are unchanged.
  QTest::newRow("clear all tracks") << "R"
                                    << "AXE"
                                    << "" << 7 << QStringList{};
  QTest::newRow("clear then check all, limit up")
      << "RC++"
      << "AXE"
      << "ABCDEFGHIJKLMNOPQRSTUVWXY" << 9 << QStringList{"A01Tam", "X01Tam"};
}

void TestDialogs::options_ok_applies_choice() {
  ModalAnswers answers;
  QFETCH(QString, actions);
  QFETCH(QString, types);
  QFETCH(QString, groups);
  QFETCH(int, limit);
  QFETCH(QStringList, listed);
  Day day;
  TOptionsForm form(day.session(), nullptr);
  answers.then([&](QWidget* w) {
    for (int i = 0; i < actions.size(); ++i) {
      const QChar a = actions[i];
      // The digit after "t" is taken by the ++i, so the loop does not meet it as an action of its
      // own. The tests below still compare the letter kept in a.
      if (a == 't') ToggleRow(Child<QListWidget>(w, "ReportOptions"), actions[++i].digitValue());
      if (a == 'C') Press(w, "CheckAllTracks");
      if (a == 'R') Press(w, "ClearAllTracks");
      if (a == '+') Up(w, "emaxupdown");
    }
    Press(w, "OptionsOk");
  });
  QVERIFY(form.Run());
  QCOMPARE(QString::fromStdString(day.session().settings().types), types);
  QCOMPARE(QString::fromStdString(day.session().settings().groups), groups);
  QCOMPARE(int(day.session().settings().limit), limit);
  // The session's list has been filtered again by the time Run returns.
  QCOMPARE(day.Names(), listed);
  QVERIFY(AllAnswered(answers));
}

// A stored limit can lie outside what the arrows reach; OK brings it to the nearer end, 0 to 1 and
// 15 to 14.
void TestDialogs::options_stored_limit_outside_range_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("after_ok");
  QTest::newRow("0") << 0 << 1;
  QTest::newRow("15") << 15 << 14;
}

void TestDialogs::options_stored_limit_outside_range() {
  ModalAnswers answers;
  QFETCH(int, stored);
  QFETCH(int, after_ok);
  Day day;
  // Set straight in the session and before the form is built, as the up-down could not produce
  // these values.
  day.session().SetLimit(stored);
  TOptionsForm form(day.session(), nullptr);
  QString panel;
  answers.then([&](QWidget* w) {
    panel = Text(w, "emaxpanel");
    Press(w, "OptionsOk");
  });
  QVERIFY(form.Run());
  // The panel shows the stored number as it is; only OK changes it.
  QCOMPARE(panel, QString::number(stored));
  QCOMPARE(int(day.session().settings().limit), after_ok);
  QVERIFY(AllAnswered(answers));
}

// The optimum may never pass the maximum, and both move in steps of 4 between 32 and 64. The value
// that is clicked wins and takes the other along.
void TestDialogs::duza_updowns_data() {
  QTest::addColumn<int>("optimum");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QString>("steps");  // o/m for the up-down, +/- for the arrow
  QTest::addColumn<int>("new_optimum");
  QTest::addColumn<int>("new_maximum");
  QTest::newRow("optimum up pushes maximum") << 40 << 40 << "o+" << 44 << 44;
  // The first click brings the maximum from 44 to 40, level with the optimum; the second takes
  // both to 36.
  QTest::newRow("maximum down pulls optimum") << 40 << 44 << "m-m-" << 36 << 36;
  QTest::newRow("stop at 32 and 64") << 32 << 64 << "o-m+" << 32 << 64;
  // The first click brings the optimum from 60 to 64; the other two meet the upper end and change
  // nothing.
  QTest::newRow("stop at 64") << 60 << 64 << "o+o+m+" << 64 << 64;
  QTest::newRow("stop at 32") << 32 << 36 << "m-m-o-" << 32 << 32;
  // The optimum goes 32, 36, 40 and the maximum 64 to 60; they do not meet, so neither moves the
  // other.
  QTest::newRow("steps of 4, no push below") << 32 << 64 << "o+o+m-" << 40 << 60;
}

void TestDialogs::duza_updowns() {
  ModalAnswers answers;
  QFETCH(int, optimum);
  QFETCH(int, maximum);
  QFETCH(QString, steps);
  QFETCH(int, new_optimum);
  QFETCH(int, new_maximum);
  pm::ScheduleOptions options{optimum, maximum, false};
  TDuzaOpts form(options, nullptr);
  QString optimum_panel, maximum_panel;
  int optimum_position = 0, maximum_position = 0;
  answers.then([&](QWidget* w) {
    // Each step is two characters, the up-down and then the arrow, so the loop advances by two and
    // ignores an unpaired last character.
    for (int i = 0; i + 1 < steps.size(); i += 2) {
      const char* updown = steps[i] == 'o' ? "OptimumLines" : "MaximumLines";
      steps[i + 1] == '+' ? Up(w, updown) : Down(w, updown);
    }
    optimum_panel = Text(w, "OptimumPanel");
    maximum_panel = Text(w, "MaximumPanel");
    optimum_position = Child<TUpDown>(w, "OptimumLines")->position();
    maximum_position = Child<TUpDown>(w, "MaximumLines")->position();
    Press(w, "OK");
  });
  form.Run();
  // Each value is checked in three places, the panel, the up-down and the caller's options, since
  // they could drift apart.
  QCOMPARE(optimum_panel, QString::number(new_optimum));
  QCOMPARE(maximum_panel, QString::number(new_maximum));
  QCOMPARE(optimum_position, new_optimum);
  QCOMPARE(maximum_position, new_maximum);
  QCOMPARE(options.optimum, new_optimum);
  QCOMPARE(options.maximum, new_maximum);
  QVERIFY(AllAnswered(answers));
}

// The form works on the caller's options by reference but writes to them only on OK. The x2 box
// differs from them after a close: it stays as clicked until the next opening sets it from the
// options.
void TestDialogs::duza_commits_on_ok_only() {
  ModalAnswers answers;
  pm::ScheduleOptions options;
  TDuzaOpts form(options, nullptr);
  QCOMPARE(form.windowTitle(), QString("DuzaOpts"));
  QCOMPARE(form.size(), QSize(640, 480));
  answers.then([&](QWidget* w) {
    Up(w, "OptimumLines");
    Press(w, "x2");
    w->close();
  });
  form.Run();
  // The up click had moved the form to 36, and the close box dropped that.
  QCOMPARE(options.optimum, 32);
  QVERIFY(!options.two_up);
  QVERIFY(form.x2Checked());  // the print reads the box as the user left it

  QString shown;
  bool box_at_opening = true;
  // The second opening must start from the options, 32 and unchecked, and not from what the closed
  // form still held.
  answers.then([&](QWidget* w) {
    shown = Text(w, "OptimumPanel");
    box_at_opening = Child<QCheckBox>(w, "x2")->isChecked();
    Press(w, "x2");
    Press(w, "OK");
  });
  form.Run();
  QCOMPARE(shown, QString("32"));
  QVERIFY(!box_at_opening);
  QCOMPARE(options.optimum, 32);
  QVERIFY(options.two_up);
  QVERIFY(form.x2Checked());
  QVERIFY(AllAnswered(answers));
}

// Leaving by the close box puts the radio buttons back on the printer in use, but not the check
// boxes.
void TestDialogs::printerx_close_box_keeps_printer() {
  ModalAnswers answers;
  pm::uitest::RecordingPrinters printers;
  printers.names = {"alpha", "beta", "gamma"};
  printers.current = 1;
  pm::PclOptions options;
  TPrinterXForm form(printers, options, nullptr);
  QCOMPARE(form.windowTitle(), QString("PCL Printer Options"));
  auto* list = Child<QGroupBox>(&form, "PrinterList");
  QCOMPARE(list->title(), QString("Available Printers"));
  QCOMPARE(CheckedRadio(list), 1);
  // No darkness is checked yet, because the form has only been built and not opened.
  QCOMPARE(CheckedRadio(Child<QGroupBox>(&form, "Darkness")), -1);

  int while_open = -1;
  answers.then([&](QWidget* w) {
    ClickRadio(Child<QGroupBox>(w, "PrinterList")->findChildren<QRadioButton*>()[2]);
    // Proves that the click did land on the third printer; without it the return to 1 below would
    // show nothing.
    while_open = CheckedRadio(Child<QGroupBox>(w, "PrinterList"));
    Press(w, "LegalBox");
    w->close();
  });
  form.Run();
  QCOMPARE(while_open, 2);
  QCOMPARE(CheckedRadio(list), 1);
  QCOMPARE(printers.CurrentIndex(), 1);
  QVERIFY(form.legalBox());  // check boxes keep what the user left
  QVERIFY(!form.duplexBox());
  QVERIFY(AllAnswered(answers));
}

// The choice reaches the printers only through OK, and it then becomes the one to which the form
// returns.
void TestDialogs::printerx_ok_switches_printer() {
  ModalAnswers answers;
  pm::uitest::RecordingPrinters printers;
  printers.names = {"alpha", "beta", "gamma"};
  pm::PclOptions options;
  TPrinterXForm form(printers, options, nullptr);
  auto* list = Child<QGroupBox>(&form, "PrinterList");
  answers.then([&](QWidget* w) {
    ClickRadio(Child<QGroupBox>(w, "PrinterList")->findChildren<QRadioButton*>()[2]);
    Press(w, "SelectOK");
  });
  form.Run();
  // The index counts from 0 in the order of the names, so 2 is "gamma".
  QCOMPARE(printers.CurrentIndex(), 2);
  QCOMPARE(CheckedRadio(list), 2);

  // The confirmed printer is the one a later close box goes back to.
  answers.then([&](QWidget* w) {
    ClickRadio(Child<QGroupBox>(w, "PrinterList")->findChildren<QRadioButton*>()[0]);
    w->close();
  });
  // The click on "alpha" is dropped, and the form falls back to 2, not to the printer it was built
  // with.
  form.Run();
  QCOMPARE(CheckedRadio(list), 2);
  QCOMPARE(printers.CurrentIndex(), 2);
  QVERIFY(AllAnswered(answers));
}

// A queue is marked as raw by its name, in both its text and its tip. Darkness, unlike the
// printer, is stored without OK.
void TestDialogs::printerx_marks_raw_queues_and_sets_darkness() {
  ModalAnswers answers;
  pm::uitest::RecordingPrinters printers;
  printers.names = {"alpha", "pclq", "gamma"};
  printers.raw = {"pclq"};
  pm::PclOptions options;
  TPrinterXForm form(printers, options, nullptr);
  const QList<QRadioButton*> radios = Child<QGroupBox>(&form, "PrinterList")->findChildren<QRadioButton*>();
  QCOMPARE(radios[0]->text(), QString("alpha"));
  QCOMPARE(radios[1]->text(), QString("pclq  (raw PCL)"));
  QVERIFY(radios[1]->toolTip().contains("raw PCL only"));

  // Another dialog chose the printer: this one opens on it, as PRINT uses it.
  printers.current = 2;
  int shown = -1;
  answers.then([&](QWidget* w) {
    shown = CheckedRadio(Child<QGroupBox>(w, "PrinterList"));
    ClickRadio(Child<QRadioButton>(w, "Dark"));
    w->close();
  });
  form.Run();
  QCOMPARE(shown, 2);
  // The form was left by its close box, and still the choice is in the options.
  QCOMPARE(options.darkness, 2);  // Dark: stroke weight 4
  QCOMPARE(pm::StrokeWeightOf(options.darkness), 4);

  // The choice is shown as it stands at the next opening.
  options.darkness = 0;
  answers.then([&](QWidget* w) {
    shown = CheckedRadio(Child<QGroupBox>(w, "Darkness"));
    w->close();
  });
  form.Run();
  QCOMPARE(shown, 0);
  QVERIFY(AllAnswered(answers));
}

void TestDialogs::printerx_without_printers() {
  ModalAnswers answers;
  pm::uitest::RecordingPrinters printers;
  // Emptied explicitly, so that the test does not depend on the names the recorder starts with.
  printers.names.clear();
  pm::PclOptions options;
  TPrinterXForm form(printers, options, nullptr);
  QCOMPARE(Text(&form, "NoPrinters"), QString("No printer is installed."));
  bool closed_by_ok = false;
  answers.then([&](QWidget* w) {
    Press(w, "SelectOK");
    closed_by_ok = !w->isVisible();
    // Should OK fail to close the form, this ends exec(), so that the test fails below and does
    // not hang.
    if (!closed_by_ok) w->close();
  });
  form.Run();
  QVERIFY(closed_by_ok);
  QVERIFY(AllAnswered(answers));
}

void TestDialogs::edit_round_trips_bytes_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("box characters, CR LF, final line end")
      << QByteArray("\x0c@E01Tam\r\n\xc9\xcd\xcd\xbb \xc4\xc4\xc2\xc4 \xb3\r\n\xc8\xcd\xbc\xff\xff end\r\n");
  QTest::newRow("no final line end, empty lines") << QByteArray("\r\n\r\nlast \x01\x1a\x7f", 13);
  QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc\r\n\n");
  // The length is given because a QByteArray made from the pointer alone would end at the first
  // NUL.
  QTest::newRow("NUL and tab") << QByteArray("x\x00y\tz\r\n", 8);
}

// Nothing edited: the bytes come back unchanged.
void TestDialogs::edit_round_trips_bytes() {
  ModalAnswers answers;
  QFETCH(QByteArray, bytes);
  // Copied with its size, so that NUL bytes inside the text are kept.
  const std::string original(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  TEditForm form(nullptr);
  std::string text = original;
  int blocks = 0;
  answers.then([&](QWidget* w) {
    blocks = Child<QPlainTextEdit>(w, "EditMemo")->blockCount();
    Press(w, "EditOK");
  });
  QVERIFY(form.Edit(text));
  QCOMPARE(text, original);
  // Only LF starts a new block: "a\nb\rc\r\n\n" has three of them and so makes four blocks, and
  // the lone CR adds none.
  QCOMPARE(blocks, int(std::count(original.begin(), original.end(), '\n')) + 1);
  QVERIFY(AllAnswered(answers));
}

// An edit writes every line back with CR LF, keeps the no-break space
// (CP437 0xFF) and puts no break into a line that wraps on screen.
void TestDialogs::edit_keeps_line_ends_and_long_lines() {
  ModalAnswers answers;
  // One line of 200 characters with no break in it, so that wrapping on the screen could show up
  // as a false line end.
  const std::string long_line(200, '\xc4');
  const std::string original = "\x0c@A01Tam\r\n" + long_line + "\r\n 4.5\xff\r\n";
  std::string text = original;
  TEditForm form(nullptr);
  QString caption;
  answers.then([&](QWidget* w) {
    caption = w->windowTitle();
    auto* memo = Child<QPlainTextEdit>(w, "EditMemo");
    memo->moveCursor(QTextCursor::Start);
    // The cursor stops before the line end, so "!" joins the first line and does not start the
    // second.
    memo->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClicks(memo, "!");
    // The text ends with a line end, so the cursor is now on an empty last line; "new" fills it,
    // and Return adds the final CR LF.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "new");
    QTest::keyClick(memo, Qt::Key_Return);
    Press(w, "EditOK");
  });
  QVERIFY(form.Edit(text));
  QCOMPARE(caption, QString("Edit"));
  QCOMPARE(text, "\x0c@A01Tam!\r\n" + long_line + "\r\n 4.5\xff\r\nnew\r\n");
  QVERIFY(AllAnswered(answers));
}

// Typing changes only the memo; the caller's string is left alone when Edit returns false.
void TestDialogs::edit_close_box_leaves_text() {
  ModalAnswers answers;
  TEditForm form(nullptr);
  std::string text = "one\r\ntwo\r\n";
  answers.then([&](QWidget* w) {
    QTest::keyClicks(Child<QPlainTextEdit>(w, "EditMemo"), "typed");
    w->close();
  });
  QVERIFY(!form.Edit(text));
  QCOMPARE(text, std::string("one\r\ntwo\r\n"));
  QVERIFY(AllAnswered(answers));
}

// The same text is typed in every row, so the rows without OK show that it is thrown away and an
// empty string comes back.
void TestDialogs::input_box_data() {
  QTest::addColumn<QString>("button");  // "" for the close box
  QTest::addColumn<QString>("result");
  QTest::addColumn<bool>("ok");
  QTest::newRow("OK") << "OK"
                      << "Pacemark.TXT" << true;
  QTest::newRow("Cancel") << "Cancel"
                          << "" << false;
  QTest::newRow("close box") << ""
                             << "" << false;
}

void TestDialogs::input_box() {
  ModalAnswers answers;
  QFETCH(QString, button);
  QFETCH(QString, result);
  QFETCH(bool, ok);
  // Starts as "x", so the check for an empty field cannot pass unless the answer really read the
  // field.
  QString caption, prompt, at_start = "x";
  answers.then([&](QWidget* w) {
    caption = w->windowTitle();
    prompt = w->findChild<QLabel*>()->text();
    auto* edit = Child<QLineEdit>(w, "InputEdit");
    at_start = edit->text();
    QTest::keyClicks(edit, "Pacemark.TXT");
    if (button.isEmpty())
      w->close();
    else
      Press(w, button.toLatin1().constData());
  });
  // Starts as the opposite of the expected value, so the check fails if InputBox does not set it.
  bool answered = !ok;
  const QString got = InputBox(nullptr, "Save File", "Save Pacemark.TXT as: ", &answered);
  QCOMPARE(got, result);
  QCOMPARE(answered, ok);
  QCOMPARE(caption, QString("Save File"));
  QCOMPARE(prompt, QString("Save Pacemark.TXT as: "));
  QCOMPARE(at_start, QString());
  QVERIFY(AllAnswered(answers));
}

void TestDialogs::message_box_and_splash() {
  ModalAnswers answers;
  QString title, text;
  answers.then([&](QWidget* w) {
    title = w->windowTitle();
    // If the dialog were not a QMessageBox, the text would stay empty and the comparison below
    // would fail.
    if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
    Press(w, "OK");
  });
  ShowMessage(nullptr, "File not found");
  QCOMPARE(title, QString("Pacemark"));
  QCOMPARE(text, QString("File not found"));

  TSplash splash;
  // The splash needs no queued answer: the call returns with the window still visible.
  splash.showAndPaint();
  QVERIFY(splash.isVisible());
  QCOMPARE(splash.windowTitle(), QString("    initializing..."));
  QCOMPARE(splash.size(), QSize(384, 262));
  // Centred in the area the desktop leaves free, which may be smaller than the whole screen.
  QCOMPARE(splash.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  QVERIFY(AllAnswered(answers));
}

// Only OK and the close box end the program's dialogs; a plain dialog shows
// that the same Escape would have cancelled it.
void TestDialogs::escape_leaves_every_dialog_open() {
  Day day;
  pm::ScheduleOptions schedule{32, 64, false};
  pm::uitest::RecordingPrinters printers;
  pm::PclOptions pcl;
  TOptionsForm options(day.session(), nullptr);
  TEditForm edit(nullptr);
  TDuzaOpts duza(schedule, nullptr);
  TPrinterXForm printerx(printers, pcl, nullptr);
  // The control case: Escape must close this one, or a key press that never arrived would make the
  // other four pass.
  QDialog plain;
  struct Case {
    QDialog* dialog;
    bool stays_open;
  } cases[] = {{&options, true}, {&edit, true}, {&duza, true}, {&printerx, true}, {&plain, false}};
  for (const Case& c : cases) {
    // A fresh set for each dialog, so that an answer left over from one cannot serve the next.
    ModalAnswers answers;
    bool open_after_escape = false;
    answers.then([&](QWidget* w) {
      // The key goes where a user's would, to the widget with the focus, as that widget may handle
      // Escape itself; the dialog gets it when nothing has the focus.
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      QTest::keyClick(target, Qt::Key_Escape);
      open_after_escape = w->isVisible();
      // The plain dialog is already closed here, and only those still open need the close box to
      // end exec().
      if (open_after_escape) pm::uitest::CloseBox(w);
    });
    const int result = c.dialog->exec();
    QCOMPARE(open_after_escape, c.stays_open);
    // Escape on the plain dialog and the close box on the others end in the same result.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(AllAnswered(answers));
  }
}

// Goes through the controls at every depth of the four forms, so a control added later is checked
// without a change here.
void TestDialogs::every_control_has_a_name_and_a_tip() {
  Day day;
  pm::ScheduleOptions schedule{32, 64, false};
  pm::uitest::RecordingPrinters printers;
  pm::PclOptions pcl;
  TOptionsForm options(day.session(), nullptr);
  TEditForm edit(nullptr);
  TDuzaOpts duza(schedule, nullptr);
  TPrinterXForm printerx(printers, pcl, nullptr);
  QStringList undescribed;
  for (QDialog* dialog : std::initializer_list<QDialog*>{&options, &edit, &duza, &printerx}) {
    for (QWidget* c : dialog->findChildren<QWidget*>()) {
      // Plain containers and the inner parts of other widgets are passed over; only the kinds
      // named here need a name and a tip.
      const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QListWidget*>(c) ||
                           qobject_cast<QPlainTextEdit*>(c) || qobject_cast<TUpDown*>(c) ||
                           qobject_cast<QGroupBox*>(c) || qobject_cast<QLabel*>(c);
      if (!control || qobject_cast<TUpDown*>(c->parentWidget())) continue;  // an up-down's own arrows
      // Collects all that fall short and checks once at the end, so one run names every control to
      // be mended.
      if (c->accessibleName().isEmpty() || c->toolTip().isEmpty())
        undescribed << dialog->objectName() + "/" + c->objectName() + "/" + c->metaObject()->className();
    }
  }
  QVERIFY2(undescribed.isEmpty(), qPrintable(undescribed.join(", ")));
}

int main(int argc, char** argv) {
  pm::uitest::UsePrivateUserFolders();
  QApplication app(argc, argv);
  // Fixes the resolution at 96 dots per inch before any form is built, so that the layout does not
  // vary with the screen.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TestDialogs tests;
  // The result is the number of failed tests, so the program exits with 0 only when all have
  // passed.
  return QTest::qExec(&tests, argc, argv);
}
#include "tst_dialogs.moc"
