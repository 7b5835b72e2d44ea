// The main window driven through its real widgets, offscreen.
#include <QAccessible>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/qt/qt_canvas.h"
#include "print/pcl_sheets.h"
#include "print/print_mode.h"
#include "store/cp437.h"
#include "store/file_error.h"
#include "support/writing_gate.h"
#include "ui/app.h"
#include "ui/edit_form.h"
#include "ui/find_bar.h"
#include "ui/main_form.h"
#include "ui/print_preview.h"
#include "ui/printerx_form.h"
#include "ui/ui_platform.h"
#include "ui/ui_test_support.h"
#include "ui/up_down.h"

using namespace pm::uitest;
namespace fs = std::filesystem;

namespace {

// A report: its marker line, two lines of text and a line of box characters.
std::string Report(const std::string& name) {
  // The form feed and "@" open a report, and each line ends in CR LF. The last line is CP437
  // bytes: C9 CD CD CD BB draws the top of a box, B3 is a bar, C8 CD BC a bottom edge. The views
  // show them as Unicode, which listShowsTwoColumnsWithStandardMarks checks character by
  // character.
  return "\x0c@" + name + " page 1\r\n" + "Report " + name + " first line\r\n" + "Report " + name + " second line\r\n" +
         "\xC9\xCD\xCD\xCD\xBB \xB3 \xC8\xCD\xBC\r\n";
}

// Sixteen E reports of one track (so the sixteenth tops column 2), one of
// another track, and an A report with its X report: 75 items in five columns.
std::string DayText() {
  // A line ahead of the first marker belongs to no report, so it gives no list item. The archive
  // test later finds the saved text starting at the first marker, not with this line.
  std::string text = "text before the first report\r\n";
  // The number is padded to two digits, so the names keep eight characters and file order equals
  // name order: 7 gives "E1xTam07" and 16 gives "E1xTam16". ItemIndex reads the digits from
  // position 6 and depends on this shape.
  for (int i = 1; i <= 16; ++i) text += Report("E1xTam" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  text += Report("E1xWOx01") + Report("A1xSAx01") + Report("X1xSAx01");
  return text;
}

// Gives the list position of a report made by DayText, and of no other text. A column has 15 rows
// and a new track or type starts a new column. The sixteen Tam reports fill 0 to 15, spacers run
// on to 29, and the others stand at 30, 45 and 60. "E1xTam07" gives 7 - 1 = 6. A name of another
// shape gives a wrong index, not an error.
int ItemIndex(const QString& name) {
  if (name == "E1xWOx01") return 30;
  if (name == "A1xSAx01") return 45;
  if (name == "X1xSAx01") return 60;
  return name.mid(6).toInt() - 1;  // E1xTamNN
}

// Looks through all levels below the form for a child with both this type and this object name. A
// control that exists under another class therefore counts as absent. It ends the whole test run
// with the name instead of returning null, so callers use the result without a check.
template <class T>
T* Child(QWidget* form, const char* name) {
  T* w = form->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// A window on a working day, made as the program makes it.
struct Window {
  // Builds and shows the window in the order the program needs: the form, its dialogs, then the
  // first show. The collector is made first, so a message box raised in any of these steps is
  // recorded and not left waiting for a user. The form works on the day's own session and
  // printers, so the WorkingDay must be declared before the Window and outlive it.
  explicit Window(WorkingDay& day, TMainForm::DriverPrinterFn driver = {}) {
    ModalAnswers none;
    form = std::make_unique<TMainForm>(day.session(), day.printers, std::move(driver));
    form->createDialogs();
    form->show();
    QApplication::setActiveWindow(form.get());
    // Only a warning, since tests that press no keys can pass without activation. Tests that use
    // key() rely on the window being active, because the focus widget is looked up from the
    // application.
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
    // Copied out here because the collector ends with the constructor. The entries have the form
    // "title|text", and most tests ignore them; the layout test and the start-up failure test read
    // them.
    startup_messages = none.unexpected();
  }
  QListWidget* list() { return Child<QListWidget>(form.get(), "ReportListBox"); }
  QPlainTextEdit* memo() { return Child<QPlainTextEdit>(form.get(), "MainMemo"); }
  QString memoText() { return memo()->toPlainText(); }
  // Scrolls first, since an item's rectangle lies in the viewport only while its column is on
  // view, and a click outside it would hit nothing. The click goes to the middle of the item; a
  // click in the check box needs the rectangle that checkBoxClickAndSpaceToggle works out.
  void clickItem(int index) {
    QListWidget* l = list();
    l->scrollToItem(l->item(index));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(index)).center());
  }
  // Sends the key to the widget that has the focus, as a keyboard would, so the result depends on
  // what was clicked or focused before. With no focus widget the form itself gets it, which still
  // serves for shortcuts and mnemonics.
  void key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(key), mods);
  }
  std::unique_ptr<TMainForm> form;
  QStringList startup_messages;
};

// Joins as QPlainTextEdit::toPlainText does: a newline between lines and none after the last, so a
// file's lines compare directly with the text on view.
QString Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

class TstMainForm : public QObject {
  Q_OBJECT
 private slots:
  void layoutAndCaptionsOfTheSampleDay();
  void menuBarEntriesInOrder();
  void menuBarEntriesAtTheDesignedPlaces();
  void tabOrder();
  void listShowsTwoColumnsWithStandardMarks();
  void listScrollsByWholeColumns();
  void selectingShowsTheReport();
  void checkBoxClickAndSpaceToggle();
  void checkAllAndClearAllByMnemonics();
  void backspaceAlternatesBetweenTwoReports();
  void helpMenuShowsTheHelpTexts();
  void optionsByMnemonicKeepMarksAndFocusTheList();
  void printModeLabelAndFontSelectWrap();
  void printModeLabelClickOpensTheModesOptions();
  void printButtonPrintsAndRecoversFromAFailedJob();
  void previewShowsWhatPrintPrints();
  void scheduleButtons();
  void driverJobsOnARawQueueAreRefusedWithTheReason();
  void theChosenPrinterIsKeptAndAGoneOneIsTold();
  void archiveNamesAreAskedAgainUntilValid();
  void scratchEditorNeedsASelectedReport();
  void scratchEditorWritesTheEditedReport();
  void shortcutGestureOnListBox1();
  void startUpFailureIsShownAndTheWindowOpens();
  void closeFoldsTheReportsBackAndWritesSettings();
  void programStartPaintsTheFirstReportBeforeTheFiles();
  void programStartListsALongDayWhole();
  void commandsPressedWhileTheFilesAreWrittenLoseNothing();
  void endRequestsRunTheCloseOnce();
  void topLevelHandlerShowsAFileErrorAndGoesOn();
  void identifierFromOptionsIsShownAndStampedAtTheNextStart();
  void ctrlPPrintsAndTheStatusBarTellsTheOutcome();
  void f1OpensTheHelpMenuAndCtrlQClosesWithTheCloseSequence();
  void everyControlHasANameAndATip();
  void aScreenReaderSeesCheckBoxesAndTogglesTheirMarks();
  void toolkitTextsFollowTheLocale();
};

void TstMainForm::layoutAndCaptionsOfTheSampleDay() {
  WorkingDay day;
  QString error;
  if (!day.LayOutSampleDay(error)) QFAIL(qPrintable(error));
  Window w(day);
  QVERIFY2(w.startup_messages.isEmpty(), qPrintable(w.startup_messages.join("; ")));
  TMainForm* f = w.form.get();

  QCOMPARE(f->windowTitle(), QString("/opt/Pacemark Test/Exec/pacemark        Build :  1468363032"));
  QCOMPARE(f->centralWidget()->size(), QSize(984, 542));
  QCOMPARE(f->minimumSize(), f->maximumSize());
  QVERIFY(!platform::HasMaximiseBox(f));  // a minimise box, no maximise box

  struct Place {
    const char* name;
    QRect rect;
  };
  const Place places[] = {
      {"RaceDate", {0, 0, 270, 30}},     {"ReportListBox", {0, 30, 270, 300}}, {"checkALL", {0, 332, 90, 30}},
      {"clearALL", {90, 332, 90, 30}},   {"ListBox1", {181, 332, 90, 90}},     {"PrintButton", {0, 364, 180, 62}},
      {"PrintStatus", {69, 410, 42, 9}}, {"SpinFont", {0, 429, 169, 18}},      {"FontSelect", {164, 428, 16, 20}},
      {"IDlabel", {181, 429, 88, 16}},   {"PrintBevel", {0, 449, 272, 1}},     {"PrintDuza", {30, 485, 210, 30}},
      {"options", {30, 515, 210, 20}},   {"MainMemo", {270, 0, 666, 545}},
  };
  for (const Place& p : places) {
    QWidget* c = Child<QWidget>(f, p.name);
    QVERIFY2(c->geometry() == p.rect, p.name);
    QVERIFY2(c->isVisible(), p.name);
  }
  for (const char* hidden : {"UpdateButton", "SaveButton", "LoadButton"})
    QVERIFY2(!Child<QWidget>(f, hidden)->isVisible(), hidden);

  QCOMPARE(Child<QLabel>(f, "IDlabel")->text(), QString("  0000  "));
  // The decoded day's date, as "Wed 28-Nov-1973" is written.
  const QString date = Child<QLabel>(f, "RaceDate")->text();
  QVERIFY2(QRegularExpression("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) \\d\\d-[A-Z][a-z]{2}-\\d{4}$").match(date).hasMatch(),
           qPrintable(date));
  QCOMPARE(Child<QPushButton>(f, "checkALL")->text(), QString("Chec&k ALL"));
  QCOMPARE(Child<QPushButton>(f, "clearALL")->text(), QString("Clea&r ALL"));
  QCOMPARE(Child<QPushButton>(f, "PrintButton")->text(), QString("&PRINT"));
  QCOMPARE(Child<QPushButton>(f, "PrintDuza")->text(), QString("Print Duza Schedule"));
  QCOMPARE(Child<QPushButton>(f, "options")->text(), QString("line spacing options"));
  QCOMPARE(Child<QLabel>(f, "SpinFont")->toolTip(), QString("CLICK for  More Options"));

  // The designed font requests; the installed stand-ins keep every caption in
  // its box, each print mode's name left of FontSelect.
  struct Font {
    const char* name;
    const char* family;
    int pixels;
    bool bold;
  };
  const Font fonts[] = {{"RaceDate", "Lucida Console", 21, true}, {"checkALL", "Lucida Sans", 15, true},
                        {"clearALL", "Lucida Sans", 15, true},    {"PrintButton", "Lucida Sans", 23, true},
                        {"PrintStatus", "Small Fonts", 9, true},  {"SpinFont", "Lucida Sans", 15, true},
                        {"IDlabel", "Lucida Console", 16, true},  {"PrintDuza", "Lucida Console", 12, false},
                        {"options", "Lucida Console", 12, false}};
  for (const Font& want : fonts) {
    const QFont font = Child<QWidget>(f, want.name)->font();
    QVERIFY2(font.families().value(0) == want.family && font.pixelSize() == want.pixels && font.bold() == want.bold,
             want.name);
  }
  for (const char* name : {"checkALL", "clearALL", "PrintButton", "PrintDuza", "options"}) {
    auto* b = Child<QPushButton>(f, name);
    QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&')) <= b->width() - 6, name);
  }
  auto* spin = Child<QLabel>(f, "SpinFont");
  const int room = Child<QWidget>(f, "FontSelect")->x() - spin->x();
  for (int mode = 0; mode < 8; ++mode) {
    QString text = QString::fromStdString(pm::PrintModeText(mode));
    while (text.endsWith(' ')) text.chop(1);
    QVERIFY2(QFontMetrics(spin->font()).horizontalAdvance(text) <= room, qPrintable(text));
  }

  // "Courier New" is served by its metric twin; the view's font has the box glyphs.
  const QFontInfo list_font(w.list()->font());
  QCOMPARE(list_font.family(), platform::CourierNewFamily());
  QCOMPARE(list_font.pixelSize(), 16);
  QVERIFY(list_font.bold());
  QCOMPARE(w.list()->palette().color(QPalette::Text), QColor(0, 0, 128));
  QVERIFY(QFontInfo(w.memo()->font()).fixedPitch());
  QCOMPARE(QFontInfo(w.memo()->font()).pixelSize(), 12);
  const QFontMetrics memo_metrics(w.memo()->font());
  for (char32_t c : {U'\u2554', U'\u2550', U'\u2502', U'\u2591', U'\u2588'}) QVERIFY(memo_metrics.inFontUcs4(c));
  QVERIFY(w.memo()->isReadOnly());
  QCOMPARE(w.memo()->lineWrapMode(), QPlainTextEdit::NoWrap);

  // The first report is on view, and the list holds the day.
  QVERIFY(w.list()->count() > 0);
  QCOMPARE(w.memo()->toPlainText(), Joined(ViewLinesOf(day.folder() / w.list()->item(0)->text().toStdString())));

  // A look at the window, kept for the record.
  f->grab().save(QString::fromStdString((fs::current_path() / "tst_main_form.png").string()));
}

void TstMainForm::menuBarEntriesInOrder() {
  WorkingDay day;
  Window w(day);
  QStringList captions;
  for (QAction* a : w.form->menuBar()->actions()) captions << a->text();
  // The empty entries hold places, and other tests use the resulting indices. Three captions fill
  // 0 to 2, twelve blanks 3 to 14, "?" is 15, twelve more blanks run to 27, the print command is
  // 28 and Preview 29. Adding or dropping a blank moves [15] and [28] in this test and [15] in
  // helpMenuShowsTheHelpTexts.
  QStringList want{"&Archive", "&ScratchX", "&Options"};
  for (int i = 0; i < 12; ++i) want << "";
  want << "?";
  for (int i = 0; i < 12; ++i) want << "";
  want << "PRINT Current View  Only"
       << "Pre&view";
  for (int i = 0; i < 4; ++i) want << "";
  QCOMPARE(captions, want);
  QMenu* archive = w.form->menuBar()->actions()[0]->menu();
  QVERIFY(archive);
  QCOMPARE(archive->actions()[0]->text(), QString("&Save"));
  QCOMPARE(archive->actions()[1]->text(), QString("&Load"));
  QMenu* help = w.form->menuBar()->actions()[15]->menu();
  QVERIFY(help);
  QCOMPARE(help->actions()[0]->text(), QString("A-Report"));
  QCOMPARE(help->actions()[1]->text(), QString("E-Report"));
  QVERIFY(!w.form->menuBar()->actions()[28]->menu());  // a command, not a drop-down
}

void TstMainForm::menuBarEntriesAtTheDesignedPlaces() {
  WorkingDay day;
  Window w(day);
  QMenuBar* bar = w.form->menuBar();
  // Measured in the system's own interface font, not a stand-in for it.
  QCOMPARE(QFontInfo(bar->font()).family(), platform::UiFontFamily());
  // The empty entries space the bar out: where the entries behind them sit in
  // the Linux window, give or take the fonts' differences.
  const struct {
    const char* caption;
    int x;
  } places[] = {{"?", 350}, {"PRINT Current View  Only", 527}, {"Pre&view", 693}};
  for (const auto& place : places) {
    QAction* entry = nullptr;
    for (QAction* a : bar->actions())
      if (a->text() == QLatin1String(place.caption)) entry = a;
    QVERIFY2(entry, place.caption);
    const int x = bar->actionGeometry(entry).x();
    QVERIFY2(std::abs(x - place.x) <= 10,
             qPrintable(QString("%1 at x %2, not %3").arg(place.caption).arg(x).arg(place.x)));
  }
}

void TstMainForm::tabOrder() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  Child<QWidget>(w.form.get(), "FontSelect")->setFocus();
  QStringList order{QApplication::focusWidget()->objectName()};
  // There are eight stops in the ring, so the eighth Tab must come back to FontSelect. Recording
  // the full round shows both the order and that no further control takes part.
  for (int i = 0; i < 8; ++i) {
    w.key(Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(order, QStringList({"FontSelect", "ReportListBox", "checkALL", "clearALL", "PrintButton", "ListBox1",
                               "PrintDuza", "options", "FontSelect"}));
  // Click focus keeps the report view out of the Tab ring while still letting the user click into
  // it to select text.
  QCOMPARE(w.memo()->focusPolicy(), Qt::ClickFocus);
}

void TstMainForm::listShowsTwoColumnsWithStandardMarks() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QListWidget* l = w.list();
  const QRect first = l->visualItemRect(l->item(0));
  QCOMPARE(first.topLeft(), QPoint(0, 0));
  // Fifteen rows of 18 pixels make a column, so item 14 starts at 14 * 18 = 252 and item 15 is
  // back at the top, one column to the right.
  QCOMPARE(first.height(), 18);
  // Item 15 is the last row of column 1, item 16 the top of column 2.
  QCOMPARE(l->visualItemRect(l->item(14)).topLeft(), QPoint(0, 14 * 18));
  const QRect second = l->visualItemRect(l->item(15));
  QCOMPARE(second.top(), 0);
  // The second column must fit in the viewport to its full width; a column cut at the right edge
  // would make the scroll range and the click positions of the other tests wrong.
  QVERIFY(second.left() > 0 && second.left() + second.width() <= l->viewport()->width());
  QVERIFY(l->viewport()->rect().contains(l->visualItemRect(l->item(29))));
  QCOMPARE(l->item(15)->text(), QString("E1xTam16"));

  for (const char* name : {"E1xTam01", "E1xTam16", "E1xWOx01", "A1xSAx01", "X1xSAx01"}) {
    QListWidgetItem* item = l->item(ItemIndex(name));
    QCOMPARE(item->text(), QString(name));
    // The standard marks: E and A reports start checked and X reports unchecked. Other tests count
    // on this, for example the 18 reports printed in the Ctrl+P test.
    QCOMPARE(item->checkState(), name[0] == 'X' ? Qt::Unchecked : Qt::Checked);
  }
  // Item 16 is the first spacer after the sixteenth report. It has no name and starts unchecked,
  // yet it can be checked by the user, which is why Check ALL has to deal with marked spacers.
  QCOMPARE(l->item(16)->text(), QString());
  QCOMPARE(l->item(16)->checkState(), Qt::Unchecked);
  QVERIFY(l->item(16)->flags() & Qt::ItemIsUserCheckable);
  // The first report is on view; the selection is the first non-empty item.
  QCOMPARE(l->currentRow(), 0);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam01")));
  QVERIFY(w.memoText().contains(QString::fromUtf16(u"\u2554\u2550\u2550\u2550\u2557 \u2502 \u255a\u2550\u255d")));
}

void TstMainForm::listScrollsByWholeColumns() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QListWidget* l = w.list();
  QScrollBar* bar = l->horizontalScrollBar();
  // The scroll bar counts columns, not pixels: five columns less the two on view leave 3 steps.
  QCOMPARE(bar->maximum() - bar->minimum(), 3);  // five columns, two on view
  // The column's offset is taken before any scrolling, because visualItemRect answers in viewport
  // coordinates and would give 0 for this item after one step.
  const int column = l->visualItemRect(l->item(15)).left();
  bar->setValue(1);
  QCOMPARE(l->visualItemRect(l->item(15)).left(), 0);
  QCOMPARE(l->visualItemRect(l->item(30)).left(), column);
  // At the last step columns 4 and 5 are on view. Item 60 heads column 5, so it stands where
  // column 2 stood at the start.
  bar->setValue(3);
  QCOMPARE(l->visualItemRect(l->item(60)).topLeft(), QPoint(column, 0));
}

void TstMainForm::selectingShowsTheReport() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  w.clickItem(ItemIndex("E1xTam07"));
  QCOMPARE(w.list()->currentRow(), ItemIndex("E1xTam07"));
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam07")));

  // The keys that move the selection show the report too.
  w.key(Qt::Key_Down);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam08")));
  w.key(Qt::Key_Right);  // one column on: row 8 of column 2 is a spacer
  // From index 7, one column to the right is 7 + 15 = 22, a spacer. The selection may rest there,
  // but with no report to show, the view keeps the last one.
  QCOMPARE(w.list()->currentRow(), ItemIndex("E1xTam08") + 15);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam08")));

  // A click on the item already selected brings its report back after a help text.
  w.clickItem(ItemIndex("E1xWOx01"));
  // Puts a help text in the view without touching the list's selection. The next click then lands
  // on the current row, so no change of row takes place and the click itself has to bring the
  // report back.
  w.form->WTFClickA();
  QVERIFY(w.memoText() != Joined(ViewLinesOf(day.folder() / "E1xWOx01")));
  w.clickItem(ItemIndex("E1xWOx01"));
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xWOx01")));
}

void TstMainForm::checkBoxClickAndSpaceToggle() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QListWidget* l = w.list();
  const int x = ItemIndex("X1xSAx01");
  l->scrollToItem(l->item(x));

  // A click in the check box toggles the mark and selects the item.
  QStyleOptionViewItem option;
  option.initFrom(l->viewport());
  option.rect = l->visualItemRect(l->item(x));
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = l->item(x)->text();
  option.font = l->font();
  const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, l);
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
  QCOMPARE(l->item(x)->checkState(), Qt::Checked);
  // The mark is held twice, in the list widget and in the session. Printing goes by the session's
  // items, so the tests check both sides after a click or a key.
  QVERIFY(w.form->session().items()[x].checked);
  QCOMPARE(l->currentRow(), x);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "X1xSAx01")));

  // Space toggles the selected item, and only its mark.
  const QString shown = w.memoText();
  // Two presses bring the mark back to checked, where it stood after the click. Neither may change
  // the text on view or the selected row.
  w.key(Qt::Key_Space);
  QCOMPARE(l->item(x)->checkState(), Qt::Unchecked);
  QVERIFY(!w.form->session().items()[x].checked);
  w.key(Qt::Key_Space);
  QVERIFY(w.form->session().items()[x].checked);
  QCOMPARE(w.memoText(), shown);
  QCOMPARE(l->currentRow(), x);
}

void TstMainForm::checkAllAndClearAllByMnemonics() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QListWidget* l = w.list();
  // Gives the list the focus, so the mnemonics below are typed from there and not from the buttons
  // they press.
  w.clickItem(3);
  // A mnemonic presses its button with a short animation: wait for the click.
  w.key(Qt::Key_R, Qt::AltModifier);
  // Polls the first item until the delayed click has run. The click sets the whole list in one go,
  // so once item 0 has changed the loops below can compare at once.
  QTRY_COMPARE(l->item(0)->checkState(), Qt::Unchecked);
  for (int i = 0; i < l->count(); ++i) QCOMPARE(l->item(i)->checkState(), Qt::Unchecked);
  for (const pm::ListItem& item : w.form->session().items()) QVERIFY(!item.checked);

  // Set on the widget's item, this must still reach the session, as the next line checks. It also
  // prepares the case below, where Check ALL has to clear a marked spacer and not merely leave it
  // alone.
  l->item(16)->setCheckState(Qt::Checked);  // a spacer checked by hand
  QVERIFY(w.form->session().items()[16].checked);
  w.key(Qt::Key_K, Qt::AltModifier);
  QTRY_COMPARE(l->item(0)->checkState(), Qt::Checked);
  for (int i = 0; i < l->count(); ++i) {
    // Check ALL marks the items that have a name, whatever their type, and unmarks the spacers.
    // Without that rule an empty name could count as a report to print.
    const bool named = !l->item(i)->text().isEmpty();
    QCOMPARE(l->item(i)->checkState(), named ? Qt::Checked : Qt::Unchecked);  // the X report too
    QCOMPARE(w.form->session().items()[i].checked, named);
  }
}

void TstMainForm::backspaceAlternatesBetweenTwoReports() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  // Traced by index, a is 2 and b is 8. The first Backspace stores 2. After the click on 8,
  // Backspace goes to 2 and stores 8, the next goes to 8 and stores 2, and so on. Each press swaps
  // the current and the remembered report.
  const int a = ItemIndex("E1xTam03"), b = ItemIndex("E1xTam09");
  w.clickItem(a);
  w.key(Qt::Key_Backspace);  // remembers only
  QCOMPARE(w.list()->currentRow(), a);
  w.clickItem(b);
  w.key(Qt::Key_Backspace);
  QCOMPARE(w.list()->currentRow(), a);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam03")));
  w.key(Qt::Key_Backspace);
  QCOMPARE(w.list()->currentRow(), b);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "E1xTam09")));
  w.key(Qt::Key_Backspace);
  QCOMPARE(w.list()->currentRow(), a);
}

void TstMainForm::helpMenuShowsTheHelpTexts() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QMenuBar* bar = w.form->menuBar();
  QAction* help = bar->actions()[15];
  const QString report = w.memoText();

  // Opening "?" without a general help file changes nothing.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  // The popup may need the event loop before it shows, hence the polling. It is hidden again at
  // once, because an open popup takes the mouse and would swallow the next click on the menu bar.
  QTRY_VERIFY(help->menu()->isVisible());
  help->menu()->hide();
  QCOMPARE(w.memoText(), report);

  // Written while the window is open: the general help is looked for each time the menu opens, so
  // a new file shows without a restart.
  day.WriteFile("Help/@-Report.HLP", "General help\r\n\xB0\xB1\xB2 shades\r\n");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  QTRY_VERIFY(help->menu()->isVisible());
  // Bytes B0 B1 B2 become the three shade characters. The CR LF after the last line ends that line
  // and adds no empty one.
  QCOMPARE(w.memoText(), QString::fromUtf16(u"General help\n\u2591\u2592\u2593 shades"));
  QCOMPARE(w.form->session().current_view_file().filename(), fs::path("@-Report.HLP"));

  help->menu()->actions()[1]->trigger();  // E-Report
  help->menu()->hide();
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "Help/E-Report.HLP")));
  QCOMPARE(w.list()->currentRow(), 0);  // the list keeps its selection
}

void TstMainForm::optionsByMnemonicKeepMarksAndFocusTheList() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QListWidget* l = w.list();
  const int a = ItemIndex("A1xSAx01");
  w.clickItem(a);
  // An A report is checked by default, so unchecking it gives a mark that differs from the
  // standard. Only then can the later check tell a kept mark from one set afresh.
  l->item(a)->setCheckState(Qt::Unchecked);
  // The focus is moved off the list on purpose; otherwise the last check would pass even if
  // closing the dialog did not put it there.
  Child<QWidget>(w.form.get(), "checkALL")->setFocus();

  // Alt+O opens the dialog; OK with the E reports left out rebuilds the list.
  ModalAnswers answers;
  // The answer is queued before the key is sent, because a modal dialog holds its caller until it
  // closes. Space on row 2 turns the E reports off and OK accepts the choice.
  answers.then([](QWidget* d) {
    auto* types = Child<QListWidget>(d, "ReportOptions");
    types->setCurrentRow(2);
    QTest::keyClick(types, Qt::Key_Space);
    PressOk(d);
  });
  w.key(Qt::Key_O, Qt::AltModifier);
  QTRY_COMPARE(answers.pending(), 0);
  QVERIFY(answers.unexpected().isEmpty());
  QCOMPARE(answers.seen().size(), 1);
  QVERIFY2(answers.seen()[0].startsWith("Options|"), qPrintable(answers.seen()[0]));

  // Without the E reports two columns remain: the A report heads the first at 0 and the X report
  // the second at 15, with spacers between, so 2 * 15 = 30 items.
  QCOMPARE(l->count(), 30);
  QCOMPARE(l->item(0)->text(), QString("A1xSAx01"));
  QCOMPARE(l->item(15)->text(), QString("X1xSAx01"));
  QCOMPARE(l->item(0)->checkState(), Qt::Unchecked);  // the user's mark outlives the rebuild
  QCOMPARE(l->item(15)->checkState(), Qt::Unchecked);
  QCOMPARE(l->currentRow(), 0);
  QCOMPARE(w.memoText(), Joined(ViewLinesOf(day.folder() / "A1xSAx01")));
  QCOMPARE(w.form->focusWidget(), static_cast<QWidget*>(l));
}

void TstMainForm::printModeLabelAndFontSelectWrap() {
  WorkingDay day;
  Window w(day);
  auto* label = Child<QLabel>(w.form.get(), "SpinFont");
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  QCOMPARE(label->text(), QString("     WIN Portrait 7pt        "));
  // The control counts the opposite way to the modes: mode = 7 - position. Position 5 is mode 2,
  // the mode a new day starts with.
  QCOMPARE(updown->position(), 5);

  // Up lowers the mode and wraps from 0 to 7; down raises it and wraps back.
  struct Step {
    bool up;
    int position;
    const char* label;
  };
  // From position 5, up goes to 6 and 7 (modes 1 and 0), and a third up wraps to position 0, which
  // is mode 7. Down then wraps back to position 7 and goes on to 6, so both directions cross the
  // end of the range.
  const Step steps[] = {{true, 6, "     WIN  *reserved*         "},
                        {true, 7, "     WIN Portrait 9pt        "},
                        {true, 0, "     PCL Landscape 6pt       "},
                        {false, 7, "     WIN Portrait 9pt        "},
                        {false, 6, "     WIN  *reserved*         "}};
  for (const Step& s : steps) {
    QTest::mouseClick(s.up ? updown->upButton() : updown->downButton(), Qt::LeftButton);
    QCOMPARE(updown->position(), s.position);
    QCOMPARE(label->text(), QString(s.label));
    QCOMPARE(w.form->session().print_mode(), 7 - s.position);
    // With no paper or duplex box set, the stored print word equals the mode. The case below shows
    // what the boxes add.
    QCOMPARE(int(w.form->session().settings().print_word), 7 - s.position);
  }
  // Print mode 6 with Legal and Duplex checked: the word is 30.
  w.form->printerXForm()->setLegalBox(true);
  // The two boxes together add 24, above the range 0 to 7 that the mode uses, so 6 + 24 = 30. They
  // are set before the clicks, because a change of mode is what is seen to write the word here. Up
  // and down first return to mode 1, then five more downs reach mode 6.
  w.form->printerXForm()->setDuplexBox(true);
  QTest::mouseClick(updown->upButton(), Qt::LeftButton);    // mode 0
  QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 1
  for (int i = 0; i < 5; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);
  QCOMPARE(w.form->session().print_mode(), 6);
  QCOMPARE(int(w.form->session().settings().print_word), 30);
  QCOMPARE(label->text(), QString("     PCL Portrait 6pt        "));
}

void TstMainForm::printModeLabelClickOpensTheModesOptions() {
  WorkingDay day;
  QPrinter pdf;
  Window w(day, [&pdf] { return &pdf; });
  auto* label = Child<QLabel>(w.form.get(), "SpinFont");
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");

  // A driver mode opens the standard printer dialog; where it is Qt's own,
  // the test reads it (the system's own, on Windows, holds no widgets).
  bool print_dialog = false;
  QString ok_caption, file_shown;
  bool file_fits = false;
  const QString long_path = QStringLiteral("/home/someone/Documents/Pacemark output/a rather long folder name/day.pdf");
  pdf.setOutputFileName(long_path);
  {
    ModalAnswers answers;
    if (platform::kQtPrintDialog)
      answers.then([&](QWidget* d) {
        print_dialog = qobject_cast<QPrintDialog*>(d) != nullptr;
        // It only picks the printer: its button says so.
        for (QDialogButtonBox* box : d->findChildren<QDialogButtonBox*>())
          if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok_caption = ok->text();
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
          if (edit->objectName() == QLatin1String("filename")) {
            file_shown = edit->text();
            file_fits = edit->minimumWidth() >= edit->fontMetrics().horizontalAdvance(edit->text());
          }
        CloseBox(d);
      });
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QVERIFY(answers.unexpected().isEmpty());
  }
  if (platform::kQtPrintDialog) {
    QVERIFY(print_dialog);
    QCOMPARE(ok_caption, QString("OK"));
    QCOMPARE(file_shown, long_path);
    QVERIFY(file_fits);  // the output file's path is seen whole
  }
  auto* line = Child<QLabel>(w.form.get(), "PrintStatusLine");
  const QString line_before = line->text();
  // A raw queue left chosen for a WIN mode is said at once, as PRINT would
  // refuse it.
  day.printers.raw = {"laser-one"};
  {
    ModalAnswers answers;
    if (platform::kQtPrintDialog) answers.close();
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
  }
  QCOMPARE(line->text(), QString::fromStdString(pm::RawQueueText("laser-one")));
  day.printers.raw.clear();
  QVERIFY(line_before != line->text());

  // A PCL mode opens the PCL printer options; a double click does the same.
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4
  QVERIFY(pm::IsPclMode(w.form->session().print_mode()));
  {
    ModalAnswers answers;
    answers.close().close();
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseDClick(label, Qt::LeftButton);
    QCOMPARE(answers.seen().size(), 2);
    for (const QString& s : answers.seen()) QVERIFY2(s.startsWith("PCL Printer Options|"), qPrintable(s));
    QVERIFY(answers.unexpected().isEmpty());
  }
}

void TstMainForm::printButtonPrintsAndRecoversFromAFailedJob() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  auto* print = Child<QPushButton>(w.form.get(), "PrintButton");
  auto* status = Child<QLabel>(w.form.get(), "PrintStatus");

  // A driver mode, from the keyboard: the checked reports reach the canvas.
  w.key(Qt::Key_P, Qt::AltModifier);
  // A reference into the recording canvas, so it goes on showing later operations. The job runs
  // through in one handler; as soon as any operation is seen, the last one must be the end of the
  // job.
  const auto& ops = day.printers.canvas.ops;
  QTRY_VERIFY(!ops.empty());
  QCOMPARE(ops.back().kind, pm::test::CanvasOp::kEnd);
  QCOMPARE(status->text(), QString("-OK-"));
  QVERIFY(print->isEnabled());
  QVERIFY(!fs::exists(day.folder() / "Pacemark.PRN"));

  // A PCL mode through the spooler.
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4
  QString shown_while_spooling;
  // Called by the test spooler in the middle of a job, the only moment at which the busy text can
  // be seen; after the click returns, the outcome has replaced it.
  day.spooler.while_spooling = [&] { shown_while_spooling = status->text(); };
  QTest::mouseClick(print, Qt::LeftButton);
  QCOMPARE(shown_while_spooling, QString("----"));
  QCOMPARE(day.spooler.jobs.size(), std::size_t(1));
  QCOMPARE(day.spooler.jobs[0].printer, std::string("laser-one"));
  // The literal is split because "E" is a hex digit and would be read as part of the escape if it
  // followed directly. The search from position 0 that must give 0 is a test for a prefix: the job
  // has to begin with ESC E, the PCL reset.
  QVERIFY(day.spooler.jobs[0].bytes.rfind("\x1b"
                                          "E",
                                          0) == 0);
  QVERIFY(!fs::exists(day.folder() / "Pacemark.PCL"));

  // A refused job is told, is not "-OK-", and PRINT works again.
  day.spooler.fail = true;
  // From here the spooler refuses jobs. The message must name the printer, and the button must be
  // enabled again, or one refused job would end printing until a restart.
  ModalAnswers answers;
  answers.ok();
  QTest::mouseClick(print, Qt::LeftButton);
  QCOMPARE(answers.seen().size(), 1);
  QVERIFY2(answers.seen()[0].contains("laser-one"), qPrintable(answers.seen()[0]));
  QVERIFY(status->text() != QString("-OK-"));
  QVERIFY(print->isEnabled());
}

namespace {

// The job stamp ("D HH:MM:SS"), or what a line's end leaves of it
// ("2 02:07:2"): two jobs printed seconds apart differ there.
const QRegularExpression& JobStampPattern() {
  static const QRegularExpression stamp(QStringLiteral("[1-7] \\d\\d:\\d\\d:\\d\\d|(?<= )[1-7] \\d\\d:[\\d:]{0,5}$"),
                                        QRegularExpression::MultilineOption);
  return stamp;
}

// The job stamp taken out, so that two jobs seconds apart compare.
std::string Unstamped(std::string bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
  text.replace(JobStampPattern(), QStringLiteral("S"));
  return text.toLatin1().toStdString();
}

// Collects only the text operations, one per line in drawing order. Positions, fonts and page
// breaks are left out, so equal results mean equal words, not an equal layout.
std::string UnstampedTexts(const pm::test::RecordingCanvas& canvas) {
  std::string all;
  for (const auto& op : canvas.ops)
    if (op.kind == pm::test::CanvasOp::kText) all += Unstamped(op.s) + "\n";
  return all;
}

QString Unstamped(QString text) { return text.replace(JobStampPattern(), QStringLiteral("S")); }

// What a sheet holds, a line per text, as the preview tells a page's.
template <typename Texts, typename Bytes>
QString SheetText(const Texts& texts, Bytes bytes) {
  // The caller's function takes the CP437 bytes out of an element, so this works for any kind of
  // sheet. Each text gets its own newline, the last one too, to match what pageText returns.
  QString text;
  for (const auto& t : texts) text += QString::fromStdU16String(pm::Cp437ToUtf16(bytes(t))) + '\n';
  return Unstamped(text);
}

// The dark pixels of the page on screen, where its text stands.
int DarkPixels(QWidget* pages) {
  const QImage shot = pages->grab().toImage();
  int dark = 0;
  for (int y = shot.height() / 20; y < shot.height() * 19 / 20; ++y)
    for (int x = shot.width() / 5; x < shot.width() * 4 / 5; ++x) dark += qGray(shot.pixel(x, y)) < 96;
  return dark;
}

#ifndef _WIN32
// The share of `a`'s dark pixels that have no dark pixel of `b` beside them
// (within one pixel): 0 when `b` draws all that `a` draws, where `a` draws it.
double MisplacedDark(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  const auto dark = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  long drawn = 0, misplaced = 0;
  for (int y = 1; y + 1 < a.height(); ++y)
    for (int x = 1; x + 1 < a.width(); ++x) {
      if (!dark(a, x, y)) continue;
      ++drawn;
      bool beside = false;
      for (int dy = -1; dy <= 1 && !beside; ++dy)
        for (int dx = -1; dx <= 1 && !beside; ++dx) beside = dark(b, x + dx, y + dy);
      misplaced += !beside;
    }
  return drawn == 0 ? 1.0 : double(misplaced) / double(drawn);
}

// Page `page` of a PDF file at `dpi` dots per inch, as poppler draws it.
QImage PdfPageImage(const fs::path& pdf, int page, int dpi) {
  const QString prefix = QString::fromStdString((pdf.parent_path() / "pdf-page").string());
  QProcess tool;
  tool.start(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
              QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-gray"),
              QStringLiteral("-png"), QString::fromStdString(pdf.string()), prefix});
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
  return QImage(prefix + QStringLiteral(".png"));
}
#endif

// As Child does for controls, a wrong name ends the run with a message, so the calls can trigger
// the result directly.
QAction* PreviewAction(QWidget* dialog, const char* name) {
  QAction* a = dialog->findChild<QAction*>(QString::fromLatin1(name));
  if (!a) qFatal("no action %s in the preview", name);
  return a;
}

}  // namespace

void TstMainForm::previewShowsWhatPrintPrints() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  auto* status = Child<QLabel>(w.form.get(), "PrintStatus");
  QAction* preview = w.form->findChild<QAction*>(QStringLiteral("Preview1"));
  QVERIFY(preview);
  QCOMPARE(preview->text(), QString("Pre&view"));
  const auto leftovers = [&] {
    return fs::exists(day.folder() / "Pacemark.PRN") || fs::exists(day.folder() / "Pacemark.PCL");
  };

  // Nothing checked: nothing opens, and the window says why.
  w.form->session().ClearAll();
  w.form->refresh();
  {
    ModalAnswers none;
    preview->trigger();
    QVERIFY(none.unexpected().isEmpty());
  }
  auto* line = Child<QLabel>(w.form.get(), "PrintStatusLine");
  QCOMPARE(line->text(), QString("No report is checked."));
  QVERIFY(!leftovers());
  line->clear();
  QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintButton"), Qt::LeftButton);
  QCOMPARE(line->text(), QString("No report is checked."));  // as PRINT says it

  w.form->session().CheckAll();
  w.form->refresh();
  const QString status_before = status->text();

  // A driver mode: the preview's pages are PRINT's sheets; printing from it
  // is PRINT.
  auto& canvas = day.printers.canvas;
  int shown_pages = -1;
  bool files_while_open = false;
  QString title;
  QStringList tools, proposed;
  int dark_pixels = 0;
  int first_page = 0, last_page = 0, first_dark = 0, last_dark = 0;
  [[maybe_unused]] double shown_misplaced = 1.0, raised_misplaced = 0.0;
  QString first_text, last_text;
  const fs::path driver_pdf = day.profile() / "driver-preview.pdf";
  {
    ModalAnswers answers;
    answers
        .then([&](QWidget* d) {
          QCOMPARE(d->objectName(), QString("PrintPreview"));
          auto* pages = d->findChild<PreviewPages*>();
          QVERIFY(pages);
          shown_pages = pages->pageCount();
          // It opens on the first page, drawn; the last is one step away.
          first_page = pages->currentPage();
          first_text = pages->pageText(first_page);
          first_dark = DarkPixels(pages);
          PreviewAction(d, "PreviewLast")->trigger();
          last_page = pages->currentPage();
          last_text = pages->pageText(last_page);
          last_dark = DarkPixels(pages);
          PreviewAction(d, "PreviewPrevious")->trigger();
          QCOMPARE(d->findChild<QSpinBox*>("PreviewPageNumber")->value(), last_page - 1);
          files_while_open = fs::exists(day.folder() / "Pacemark.PRN");
          QCOMPARE(status->text(), status_before);  // a preview changes no print status
          // It names the printer and the paper PRINT uses, and offers no
          // control that PRINT would not follow.
          title = d->windowTitle();
          for (QToolBar* bar : d->findChildren<QToolBar*>())
            for (QAction* action : bar->actions()) tools << action->text().remove('&');
          PreviewAction(d, "SavePdf")->trigger();
#ifndef _WIN32  // poppler draws the PDF: not there under wine
          // The page on screen is the printer canvas's page: at the same
          // resolution its dark pixels lie where the saved PDF's do, and a
          // page drawn a line's ascent off would not.
          constexpr int kDpi = 100;
          const QImage shown = pages->pageImage(1, kDpi / 600.0);
          const QImage printed = PdfPageImage(driver_pdf, 1, kDpi);
          QCOMPARE(shown.size(), printed.size());
          shown_misplaced = std::max(MisplacedDark(shown, printed), MisplacedDark(printed, shown));
          const int ascent = QFontMetrics(pm::LayoutFont("Courier New", 9, false)).ascent() * kDpi / 96;
          QImage raised = printed.copy(0, ascent, printed.width(), printed.height());
          raised_misplaced = MisplacedDark(shown, raised);
#endif
          PreviewAction(d, "PreviewPrint")->trigger();
        })
        .then([&](QWidget* d) {
          auto* ask = qobject_cast<QFileDialog*>(d);
          QVERIFY(ask);
          proposed = ask->selectedFiles();
          ask->selectFile(QString::fromStdString(driver_pdf.string()));
          static_cast<QDialog*>(ask)->accept();
        });
    preview->trigger();
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(answers.pending(), 0);
  }
#ifndef _WIN32
  QVERIFY2(shown_misplaced < 0.05, qPrintable(QString::number(shown_misplaced)));
  QVERIFY2(raised_misplaced > 0.3, qPrintable(QString::number(raised_misplaced)));
#endif
  QVERIFY(files_while_open);
  QVERIFY(!leftovers());
  QCOMPARE(title, QString("Print Preview - laser-one, Letter"));
  QVERIFY2(tools.contains("Zoom in") && !tools.contains("Portrait") && !tools.contains("Landscape") &&
               !tools.contains("Page setup"),
           qPrintable(tools.join(",")));
  QVERIFY2(!proposed.isEmpty() && proposed[0].endsWith("/Pacemark Race Date.pdf"), qPrintable(proposed.join(",")));
  QCOMPARE(status->text(), QString("-OK-"));
  QCOMPARE(shown_pages, static_cast<int>(canvas.Sheets().size()));
  QVERIFY(shown_pages > 1);
  QCOMPARE(first_page, 1);
  QCOMPARE(last_page, shown_pages);
  const auto op_bytes = [](const pm::test::CanvasOp& op) { return op.s; };
  QCOMPARE(Unstamped(first_text), SheetText(canvas.Sheets().front(), op_bytes));
  QCOMPARE(Unstamped(last_text), SheetText(canvas.Sheets().back(), op_bytes));
  QVERIFY(first_text != last_text);
  // Some ink on both pages (how much depends on the system's glyph smoothing at this scale).
  QVERIFY2(first_dark > 0 && last_dark > 0, qPrintable(QString("%1 %2").arg(first_dark).arg(last_dark)));
  const std::string from_preview = UnstampedTexts(canvas);
  if (const auto pdf_text = platform::PdfTool("pdftotext", driver_pdf)) {
    // The preview's PDF holds the text PRINT drew, line for line (spaces
    // aside: the PDF's text extraction does not keep runs of them).
    auto squeezed = [](std::string s) {
      std::string out;
      for (char c : Unstamped(std::move(s)))
        if (c != ' ' && c != '\n' && c != '\f') out += c;
      return out;
    };
    QCOMPARE(squeezed(pdf_text->toStdString()), squeezed(from_preview));
    const auto pdf_info = platform::PdfTool("pdfinfo", driver_pdf);
    QVERIFY(pdf_info && pdf_info->contains(QRegularExpression("Title: +Pacemark Race Date\n")));
  }
  canvas.ops.clear();
  QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintButton"), Qt::LeftButton);
  QCOMPARE(UnstampedTexts(canvas), from_preview);

  // A PCL mode: the PCL writer's sheets, the same bytes from the preview as
  // from PRINT, and a PDF of what is shown.
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4
  QVERIFY(pm::IsPclMode(w.form->session().print_mode()));
  const fs::path pdf = day.profile() / "preview.pdf";
  bool save_in_sight = false;
  QString saved_line;
  {
    ModalAnswers answers;
    answers
        .then([&](QWidget* d) {
          auto* pages = d->findChild<PreviewPages*>();
          QVERIFY(pages);
          shown_pages = pages->pageCount();
          title = d->windowTitle();
          // The sheet on screen carries the text (drawn, not only in the PDF).
          pages->fitInView();
          dark_pixels = DarkPixels(pages);
          first_text = pages->pageText(1);
          PreviewAction(d, "PreviewLast")->trigger();
          last_page = pages->currentPage();
          last_text = pages->pageText(last_page);
          last_dark = DarkPixels(pages);
          // Save PDF is in sight at the size the preview opens at, none of
          // the bar behind its overflow; Ctrl+S is its key, and the status
          // line says what it did.
          QApplication::processEvents();
          for (QToolBar* bar : d->findChildren<QToolBar*>()) {
            QWidget* save = bar->widgetForAction(PreviewAction(d, "SavePdf"));
            save_in_sight = save && save->isVisible() && bar->rect().contains(save->geometry());
            for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
              save_in_sight = save_in_sight && !more->isVisible();
          }
          QApplication::setActiveWindow(d);
          QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
          saved_line = Child<QLabel>(d, "PreviewStatusLine")->text();
          PreviewAction(d, "PreviewPrint")->trigger();
        })
        .then([&](QWidget* d) {
          auto* ask = qobject_cast<QFileDialog*>(d);
          QVERIFY(ask);
          ask->selectFile(QString::fromStdString(pdf.string()));
          static_cast<QDialog*>(ask)->accept();
        });
    preview->trigger();
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(answers.pending(), 0);
  }
  QVERIFY(!leftovers());
  QCOMPARE(title, QString("Print Preview - laser-one, Letter"));
  QVERIFY2(dark_pixels > 50, qPrintable(QString::number(dark_pixels)));
  QCOMPARE(day.spooler.jobs.size(), std::size_t(1));
  const std::string pcl = day.spooler.jobs[0].bytes;
  QCOMPARE(shown_pages, static_cast<int>(std::count(pcl.begin(), pcl.end(), '\f')));
  QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintButton"), Qt::LeftButton);
  QCOMPARE(day.spooler.jobs.size(), std::size_t(2));
  QCOMPARE(Unstamped(day.spooler.jobs[1].bytes), Unstamped(pcl));
  QCOMPARE(day.spooler.jobs[1].name, std::string("Pacemark - 19 reports"));

  QVERIFY(fs::exists(pdf));
  QVERIFY(save_in_sight);
  QCOMPARE(saved_line, QStringLiteral("Saved %1 pages to %2")
                           .arg(shown_pages)
                           .arg(QDir::toNativeSeparators(QString::fromStdString(pdf.string()))));
  if (const auto pdf_info = platform::PdfTool("pdfinfo", pdf)) {
    QVERIFY2(pdf_info->contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(shown_pages))),
             qPrintable(*pdf_info));
    QVERIFY2(pdf_info->contains(QStringLiteral("612 x 792 pts")), qPrintable(*pdf_info));
  }
  if (const auto pdf_text = platform::PdfTool("pdftotext", pdf))
    QVERIFY(pdf_text->contains(QStringLiteral("Report E1xTam01 first line")));
}

void TstMainForm::scheduleButtons() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  {
    ModalAnswers answers;
    answers.close();
    QTest::mouseClick(Child<QPushButton>(w.form.get(), "options"), Qt::LeftButton);
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY2(answers.seen()[0].startsWith("DuzaOpts|"), qPrintable(answers.seen()[0]));
  }
  // The built-in schedule has nine races at Tam, the only checked track it knows.
  const QString shown = w.memoText();
  QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintDuza"), Qt::LeftButton);
  const QStringList lines = ViewLinesOf(day.folder() / "DuzaDump.LST");
  QCOMPARE(lines.size(), 9);
  // The track's code stands in columns 20 to 22 of a schedule line, which is offset 19 counted
  // from 0.
  for (const QString& line : lines) QCOMPARE(line.mid(19, 3), QString("Tam"));
  const auto& canvas = day.printers.canvas;
  QCOMPARE(canvas.count(pm::test::CanvasOp::kBegin), 1);
  // One text operation for the heading and one for each of the nine lines, 10 in all, within a
  // single job.
  QCOMPARE(canvas.texts(), 1 + 9);  // the heading and the races
  QCOMPARE(w.memoText(), shown);
  auto* line = Child<QLabel>(w.form.get(), "PrintStatusLine");
  QCOMPARE(line->text(), QString("Printed the schedule on laser-one"));

  // Nothing to print: nothing begins, and the line says so (not the last job's words).
  w.form->session().ClearAll();
  w.form->refresh();
  QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintDuza"), Qt::LeftButton);
  // The count of begun jobs is still the 1 of the first press, so the second press began none.
  QCOMPARE(canvas.count(pm::test::CanvasOp::kBegin), 1);
  QCOMPARE(line->text(), QString("No schedule line for the checked reports' tracks: nothing was printed."));
}

void TstMainForm::driverJobsOnARawQueueAreRefusedWithTheReason() {
  WorkingDay day;
  day.WriteReportText(DayText());
  // Set before the window is made: the second printer is a raw queue and is the current one, while
  // the print mode is still a driver mode.
  day.printers.raw = {"laser-two"};
  day.printers.current = 1;
  Window w(day);
  auto* line = Child<QLabel>(w.form.get(), "PrintStatusLine");
  const QString why = QString::fromStdString(pm::RawQueueText("laser-two"));
  QVERIFY(why.startsWith("Printer \"laser-two\" takes raw PCL only"));
  const auto& canvas = day.printers.canvas;
  QAction* view = w.form->findChild<QAction*>(QStringLiteral("test1"));
  QVERIFY(view);
  // Three ways to start a driver job, run through the same checks: PRINT, the command for the
  // current view, and the schedule. A further command that prints through the driver belongs in
  // this table.
  const std::function<void()> driver_jobs[] = {
      [&] { QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintButton"), Qt::LeftButton); },
      [&] { view->trigger(); },
      [&] { QTest::mouseClick(Child<QPushButton>(w.form.get(), "PrintDuza"), Qt::LeftButton); },
  };
  for (const auto& job : driver_jobs) {
    ModalAnswers answers;
    answers.ok();
    // Emptied before each job, so that every one has to write the reason itself and none can pass
    // on the text of the job before.
    line->clear();
    job();
    QCOMPARE(answers.seen().size(), 1);
    // The message is seen as "title|text", so only its end is compared; the status line holds the
    // bare reason.
    QVERIFY2(answers.seen()[0].endsWith(why), qPrintable(answers.seen()[0]));
    QCOMPARE(line->text(), why);
    QCOMPARE(canvas.count(pm::test::CanvasOp::kBegin), 0);
    QVERIFY(Child<QPushButton>(w.form.get(), "PrintButton")->isEnabled());
  }

  // The PCL modes print there; a driver printer takes the rest.
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4
  view->trigger();
  QCOMPARE(day.spooler.jobs.size(), std::size_t(1));
  QCOMPARE(day.spooler.jobs[0].printer, std::string("laser-two"));

  // Nothing on view: nothing is sent, and the line says so.
  fs::remove(w.form->session().current_view_file());
  view->trigger();
  QCOMPARE(day.spooler.jobs.size(), std::size_t(1));
  QCOMPARE(line->text(), QString("Nothing is on view to print."));
}

void TstMainForm::theChosenPrinterIsKeptAndAGoneOneIsTold() {
  WorkingDay day;
  day.WriteReportText(DayText());
  // Must be in place before the window is made, because the kept printer is read at start-up.
  day.WriteFile("Exec/Pacemark.PRT", "laser-gone\r\n");
  Window w(day);
  // Kept from the last run, but no longer installed: the default stays.
  QCOMPARE(Child<QLabel>(w.form.get(), "PrintStatusLine")->text(),
           QString("Printer \"laser-gone\" is gone: printing goes to the default printer, laser-one."));
  QCOMPARE(day.printers.CurrentName(), std::string("laser-one"));

  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4
  ModalAnswers answers;
  answers.then([&](QWidget* d) {
    QRadioButton* second = Child<QGroupBox>(d, "PrinterList")->findChildren<QRadioButton*>()[1];
    // Clicks 6 pixels from the left, on the round mark. A radio button takes clicks only on its
    // mark and caption, so the middle of a wide button could miss.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
    QTest::mouseClick(Child<QPushButton>(d, "SelectOK"), Qt::LeftButton);
  });
  w.form->SpinFontDblClick();
  QCOMPARE(answers.pending(), 0);
  QCOMPARE(day.printers.CurrentName(), std::string("laser-two"));
  // Kept for the next start, beside the settings, which keep their format.
  QCOMPARE(pm::test::ReadAll(day.folder() / pm::kPrinterFile), std::string("laser-two\r\n"));
}

void TstMainForm::archiveNamesAreAskedAgainUntilValid() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  auto* save = w.form->findChild<QAction*>("Save1");
  auto* load = w.form->findChild<QAction*>("Load1");
  QVERIFY(save && load);

  {
    ModalAnswers answers;
    // Seven names are refused and asked again: one with a blank, one with a leading dot, one with
    // two dots, one of thirteen characters, two device names and one with a trailing dot. Only the
    // eighth is valid. With no answer left pending, each name was really asked for.
    answers.type("two words").type(".hidden").type("a.b.c").type("thirteenchars");
    answers.type("CON").type("lpt1.txt").type("day1.").type("day1.txt");
    save->trigger();
    QCOMPARE(answers.pending(), 0);
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join("; ")));
    for (const QString& s : answers.seen()) QVERIFY2(s.startsWith("Save File|Save Pacemark.TXT as: "), qPrintable(s));
  }
  QVERIFY(fs::exists(day.folder() / "Archive" / "day1.txt"));
  QVERIFY(!fs::exists(day.folder() / "Archive" / "CON") && !fs::exists(day.folder() / "Archive" / "day1."));
  // The saved text begins with the first report's marker, so the line that DayText puts before it
  // is not at the front of the archive.
  QVERIFY(ReadBytes(day.folder() / "Archive" / "day1.txt").rfind("\x0c@E1xTam01", 0) == 0);

  // Cancel (or an empty answer) ends the command with nothing done.
  w.form->ClearAllClick();
  {
    ModalAnswers answers;
    answers.close().type("");
    load->trigger();
    load->trigger();
    QCOMPARE(answers.pending(), 0);
    for (const QString& s : answers.seen()) QVERIFY2(s.startsWith("Load File|Load Pacemark.TXT from: "), qPrintable(s));
    QVERIFY(answers.unexpected().isEmpty());
  }
  QCOMPARE(w.list()->item(0)->checkState(), Qt::Unchecked);

  // Loading the archive rebuilds the list with the standard marks.
  {
    ModalAnswers answers;
    answers.type("day1.txt");
    load->trigger();
    QVERIFY(answers.unexpected().isEmpty());
  }
  QCOMPARE(w.list()->item(0)->text(), QString("E1xTam01"));
  QCOMPARE(w.list()->item(0)->checkState(), Qt::Checked);
}

void TstMainForm::scratchEditorNeedsASelectedReport() {
  WorkingDay day;
  Window w(day);  // no report text: an empty list, and the ruler on view
  QCOMPARE(w.list()->count(), 0);
  // With no report to show, the view holds the ruler line instead of being empty.
  QCOMPARE(w.memoText(), QString(pm::kRulerLine));
  ModalAnswers answers;
  answers.ok();
  w.form->findChild<QAction*>("ScratchX")->trigger();
  QCOMPARE(answers.seen().size(), 1);
  QVERIFY2(answers.seen()[0].contains("Select a report"), qPrintable(answers.seen()[0]));
  QVERIFY(!w.form->editForm()->isVisible());
  QVERIFY(answers.unexpected().isEmpty());
}

void TstMainForm::scratchEditorWritesTheEditedReport() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  w.clickItem(ItemIndex("E1xTam05"));
  w.form->WTFClickA();  // the edit reloads the view but keeps the current view file
  const fs::path view_file = w.form->session().current_view_file();
  {
    ModalAnswers answers;
    answers.then([](QWidget* d) {
      auto* edit = d->findChild<QPlainTextEdit*>("EditMemo");
      QVERIFY(edit);
      // The form feed that opens a report appears in the editor as the character CP437 draws for
      // byte 0C, so the marker can be seen and survives editing as normal text.
      QVERIFY(edit->toPlainText().startsWith(QString::fromUtf16(u"\u2640@E1xTam05")));
      edit->setPlainText(QString::fromUtf16(u"\u2640@E1xTam05 page 1\nscratched \u2554\u2550\u2557"));
      PressOk(d);
    });
    w.form->findChild<QAction*>("ScratchX")->trigger();
    QCOMPARE(answers.pending(), 0);
    QVERIFY(answers.unexpected().isEmpty());
  }
  const std::string bytes = ReadBytes(day.folder() / "E1xTam05");
  // On the way back the sign becomes byte 0C again, the box characters become CP437 bytes and each
  // line ends in CR LF, even the last, which had no line end in the editor.
  QCOMPARE(QByteArray::fromStdString(bytes), QByteArray("\x0c@E1xTam05 page 1\r\nscratched \xC9\xCD\xBB\r\n"));
  QCOMPARE(w.memoText(), QString::fromUtf16(u"\u2640@E1xTam05 page 1\nscratched \u2554\u2550\u2557"));
  // The view now shows the edited report, yet the view file is still the help text opened before,
  // as it was when the editor started.
  QCOMPARE(w.form->session().current_view_file(), view_file);
  QCOMPARE(w.form->focusWidget(), static_cast<QWidget*>(w.list()));
}

void TstMainForm::shortcutGestureOnListBox1() {
  WorkingDay day;
  Window w(day);
  // Start-up may already have made a shortcut, so the gesture is judged by the increase and not by
  // the total.
  const int made = day.shortcut.made;
  QWidget* box = Child<QListWidget>(w.form.get(), "ListBox1")->viewport();
  QTest::mousePress(box, Qt::RightButton, {}, QPoint(10, 10));
  // Checked between press and release, so it is the press that makes the shortcut. After the
  // release the status label is four spaces again.
  QCOMPARE(day.shortcut.made, made + 1);
  QCOMPARE(day.shortcut.last_target, WorkingDay::ProgramPath());
  QCOMPARE(day.shortcut.last_title, std::string("Quillrock PACEMARK"));
  QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(10, 10));
  QCOMPARE(Child<QLabel>(w.form.get(), "PrintStatus")->text(), QString("    "));
}

void TstMainForm::startUpFailureIsShownAndTheWindowOpens() {
  WorkingDay day;
  day.WriteReportText(DayText());
  // The help folder is a file: the help texts cannot be written. That is
  // told once, and the day loads without them.
  day.WriteFile("Help", "not a folder");
  Window w(day);
  QCOMPARE(w.startup_messages.size(), 1);
  QCOMPARE(w.startup_messages[0],
           QString::fromStdString("Pacemark|Cannot create file \"" + (day.folder() / "Help" / "A-Report.HLP").string() +
                                  "\". Not a directory"));
  QVERIFY(w.form->isVisible());
  // The failure costs only the help texts: all 75 items are there and the print mode has its usual
  // start value.
  QCOMPARE(w.list()->count(), 75);
  QCOMPARE(Child<QLabel>(w.form.get(), "SpinFont")->text(), QString("     WIN Portrait 7pt        "));
}

void TstMainForm::closeFoldsTheReportsBackAndWritesSettings() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  QVERIFY(fs::exists(day.folder() / "E1xTam01"));
  {
    ModalAnswers none;
    // close() returns true only when the window accepts it. The collector around it shows that no
    // question or message came up on the way.
    QVERIFY(w.form->close());
    QVERIFY(none.unexpected().isEmpty());
  }
  QVERIFY(!fs::exists(day.folder() / "E1xTam01"));
  QVERIFY(!fs::exists(day.folder() / "E1~Tam01"));
  const std::string text = ReadBytes(day.folder() / "Pacemark.TXT");
  QVERIFY(text.rfind("\x0c@E1xTam01", 0) == 0);
  // The X report is unchecked, so this also shows that marks play no part in folding back: an
  // unmarked report must not be lost from the day's text.
  QVERIFY(text.find("@X1xSAx01") != std::string::npos);
  QVERIFY(fs::exists(day.folder() / "Exec" / "Pacemark.OPT"));
}

void TstMainForm::programStartPaintsTheFirstReportBeforeTheFiles() {
  WorkingDay day;
  QString error;
  if (!day.LayOutSampleDay(error)) QFAIL(qPrintable(error));
  ModalAnswers none;
  // As the program makes its window: the files follow the first paint.
  TMainForm form(day.session(), day.printers, {}, /*first_view_early=*/true);
  form.createDialogs();
  // The list is known but the report files are not yet written, so the text on view cannot have
  // been read from the report's file. The test keeps this text and compares it with the file once
  // that exists.
  QVERIFY(form.session().report_files_pending());
  const std::string first = form.session().items().front().name;
  QVERIFY(!fs::exists(day.folder() / first));
  const QString shown = Child<QPlainTextEdit>(&form, "MainMemo")->toPlainText();
  QVERIFY(!shown.isEmpty());
  form.show();
  // Writing the files waits for the event loop after the first paint, so this polls. The text on
  // view must then be unchanged and equal to the file.
  QTRY_VERIFY(!form.session().report_files_pending());
  QVERIFY(none.unexpected().isEmpty());
  QCOMPARE(Child<QPlainTextEdit>(&form, "MainMemo")->toPlainText(), shown);
  QCOMPARE(shown, Joined(ViewLinesOf(day.folder() / first)));
  QCOMPARE(Child<QListWidget>(&form, "ReportListBox")->count(), int(form.session().items().size()));
  QVERIFY(form.close());
  QVERIFY(!fs::exists(day.folder() / first));  // folded back at close
}

// A day far longer than the list box shows, read ahead as the program reads
// it: once the files have followed the first paint, the list box holds every item of the list, in its order,
// with its mark and its flags.
void TstMainForm::programStartListsALongDayWhole() {
  WorkingDay day;
  QString error;
  // The size is chosen so that the list has over 1000 items, far past the two columns of 15 that
  // are on view.
  if (!day.LayOutSampleDay(error, 1200)) QFAIL(qPrintable(error));
  day.ReadDayAhead();
  ModalAnswers none;
  TMainForm form(day.session(), day.printers, {}, /*first_view_early=*/true);
  form.createDialogs();
  auto* list = Child<QListWidget>(&form, "ReportListBox");
  QCOMPARE(list->currentRow(), form.session().selected());
  form.show();
  QTRY_VERIFY(!form.session().report_files_pending());
  // Taken only after the files are done, so the list widget is compared with the session's final
  // items.
  const std::vector<pm::ListItem>& items = form.session().items();
  QVERIFY(items.size() > 1000);
  QCOMPARE(list->count(), int(items.size()));
  int checked = 0;
  for (int i = 0; i < list->count(); ++i) {
    const pm::ListItem& want = items[static_cast<std::size_t>(i)];
    QCOMPARE(list->item(i)->text(), QString::fromStdString(pm::Cp437ToUtf8(want.name)));
    QCOMPARE(list->item(i)->checkState(), want.checked ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(list->item(i)->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    checked += want.checked ? 1 : 0;
  }
  QVERIFY(checked > 0 && checked < list->count());  // both kinds of mark are compared
  QCOMPARE(list->currentRow(), form.session().selected());
  QVERIFY(form.close());
  QVERIFY(none.unexpected().isEmpty());
}

namespace {

// The names and bytes of the working folder's own files, for comparing two
// folders.
std::string FolderContents(const fs::path& folder) {
  std::vector<std::string> rows;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) rows.push_back(entry.path().filename().string() + "=" + ReadBytes(entry.path()));
  std::sort(rows.begin(), rows.end());
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  return all;
}

// What a command left behind, to compare with the same command on a day
// whose files were there from the start.
struct Outcome {
  QString shown;      // what the window shows or the dialogs said
  std::string bytes;  // what it wrote
};

}  // namespace

// A window start puts the report files off until its first paint and then
// writes them on their own thread. Here that writing is held at its start:
// a report clicked meanwhile is shown as its file will hold it, and every
// command that needs the files waits for them (the writing let go a moment
// later) and does all it does on a day started the ordinary way; the close
// folds every report back.
void TstMainForm::commandsPressedWhileTheFilesAreWrittenLoseNothing() {
  using Press = std::function<Outcome(WorkingDay&, TMainForm&)>;
  const auto memo = [](TMainForm& form) { return Child<QPlainTextEdit>(&form, "MainMemo")->toPlainText(); };
  const struct {
    const char* what;
    Press press;
  } commands[] = {
      {"PRINT",
       [&](WorkingDay& day, TMainForm& form) {
         ModalAnswers none;
         QTest::mouseClick(Child<QPushButton>(&form, "PrintButton"), Qt::LeftButton);
         return Outcome{none.unexpected().join("; ") + form.statusBar()->findChild<QLabel*>("PrintStatusLine")->text(),
                        UnstampedTexts(day.printers.canvas)};
       }},
      {"Archive Save",
       [&](WorkingDay& day, TMainForm& form) {
         ModalAnswers answers;
         answers.type("held.txt");
         form.findChild<QAction*>("Save1")->trigger();
         return Outcome{answers.unexpected().join("; "), ReadBytes(day.folder() / "Archive" / "held.txt")};
       }},
      {"ScratchX",
       [&](WorkingDay& day, TMainForm& form) {
         ModalAnswers answers;
         QString editor;
         answers.then([&](QWidget* d) {
           editor = d->findChild<QPlainTextEdit*>("EditMemo")->toPlainText();
           editor.replace(QStringLiteral("Golden"), QStringLiteral("Leaden"));
           d->findChild<QPlainTextEdit*>("EditMemo")->setPlainText(editor);
           PressOk(d);
         });
         form.findChild<QAction*>("ScratchX")->trigger();
         const fs::path file = day.folder() / form.session().items()[form.session().selected()].name;
         return Outcome{answers.unexpected().join("; ") + editor + memo(form), ReadBytes(file)};
       }},
      {"find",
       [&](WorkingDay&, TMainForm& form) {
         form.findBar()->Open();
         QTest::keyClicks(QApplication::focusWidget(), "Golden Charm");
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         return Outcome{form.findBar()->status() + "|" + QString::number(form.session().selected()) + "|" + memo(form),
                        {}};
       }},
      {"close",
       [&](WorkingDay& day, TMainForm& form) {
         ModalAnswers none;
         form.close();
         return Outcome{none.unexpected().join("; "), FolderContents(day.folder())};
       }},
  };
  constexpr int kReports = 120;
  for (const bool read_ahead : {true, false}) {
    for (const auto& command : commands) {
      const QByteArray what = QByteArray(command.what) + (read_ahead ? ", day read ahead" : ", report text");
      // The same command on a day whose files the start-up wrote at once.
      Outcome want;
      int clicked = -1;
      QString clicked_view;
      {
        WorkingDay day;
        QString error;
        if (!day.LayOutSampleDay(error, kReports)) QFAIL(qPrintable(error));
        Window w(day);
        for (clicked = 3; w.form->session().items()[clicked].name.empty(); ++clicked) {
        }
        w.clickItem(clicked);
        clicked_view = w.memoText();
        want = command.press(day, *w.form);
      }
      WorkingDay day;
      QString error;
      if (!day.LayOutSampleDay(error, kReports)) QFAIL(qPrintable(error));
      if (read_ahead) day.ReadDayAhead();
      pm::test::WritingGate gate;  // after the day: a test that stops early lets the writing go
      day.before_report_files = gate.Hook();
      auto none = std::make_unique<ModalAnswers>();  // until the command, which has its own
      TMainForm form(day.session(), day.printers, {}, /*first_view_early=*/true);
      form.createDialogs();
      form.show();
      QApplication::setActiveWindow(&form);
      QVERIFY2(QTest::qWaitForWindowActive(&form), what);
      QTRY_VERIFY2(gate.Reached(std::chrono::milliseconds(0)), what);
      const pm::Session& session = form.session();
      QVERIFY2(session.report_files_pending(), what);
      const std::string name = session.items()[clicked].name;
      QVERIFY2(!fs::exists(day.folder() / name), what);
      // A click while the files are held shows the report from the text.
      auto* list = Child<QListWidget>(&form, "ReportListBox");
      list->scrollToItem(list->item(clicked));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(clicked)).center());
      QCOMPARE(session.selected(), clicked);
      QVERIFY2(session.report_files_pending() && !fs::exists(day.folder() / name), what);
      QVERIFY2(memo(form) == clicked_view, what);
      QVERIFY2(none->unexpected().isEmpty(), what + ": " + none->unexpected().join("; ").toUtf8());
      none.reset();
      // The command waits for the writing, let go while it waits.
      gate.OpenAfter(std::chrono::milliseconds(100));
      const Outcome got = command.press(day, form);
      QVERIFY2(!session.report_files_pending(), what);
      QVERIFY2(got.shown == want.shown, what + ": " + got.shown.left(300).toUtf8());
      QVERIFY2(got.bytes == want.bytes, what);
      QVERIFY2(!want.bytes.empty() || std::string(command.what) == "find", what);
      if (form.isVisible()) form.close();
    }
  }
}

// The system's requests to end the program run the close sequence as
// closing the window does, once: a later request or close writes nothing.
void TstMainForm::endRequestsRunTheCloseOnce() {
  // Runs through each kind of end request the platform helper offers, with a new day and window
  // for each, as a closed session cannot serve twice. The name is logged to tell which one failed.
  for (const platform::EndRequest& request : platform::EndRequests()) {
    qInfo("%s", request.name);
    WorkingDay day;
    day.WriteReportText(DayText());
    Window w(day);
    w.form->closeOnEndRequests();
    QVERIFY(fs::exists(day.folder() / "E1xTam01"));
    // Changed in memory only, so finding "AX" in the settings file proves that this close wrote
    // it.
    day.session().settings().types = "AX";
    ModalAnswers none;
    request.send(w.form.get());
    QTRY_VERIFY(w.form->closed());
    QVERIFY(!w.form->isVisible());
    QVERIFY(!fs::exists(day.folder() / "E1xTam01"));
    QVERIFY(!fs::exists(day.folder() / "E1~Tam01"));
    const std::string text = ReadBytes(day.folder() / "Pacemark.TXT");
    QVERIFY(text.rfind("\x0c@E1xTam01", 0) == 0);
    QVERIFY(text.find("@X1xSAx01") != std::string::npos);
    // The first two lines are compared: "0000" and CR LF are 6 bytes, "AX" and CR LF another 4,
    // together 10.
    QCOMPARE(ReadBytes(day.folder() / "Exec" / "Pacemark.OPT").substr(0, 10), std::string("0000\r\nAX\r\n"));

    // A second value that must not reach the file. Were the close sequence to run again, "B" would
    // replace "AX".
    day.session().settings().types = "B";
    request.send(w.form.get());
    // A fixed wait, because the expected result is that nothing happens and there is no change to
    // poll for.
    QTest::qWait(50);
    w.form->close();
    QCOMPARE(ReadBytes(day.folder() / "Exec" / "Pacemark.OPT").substr(0, 10), std::string("0000\r\nAX\r\n"));
    QVERIFY(none.unexpected().isEmpty());
  }
}

void TstMainForm::topLevelHandlerShowsAFileErrorAndGoesOn() {
  struct Thrower : QObject {
    // Throws from inside event delivery, so the error passes through no code of the test and only
    // the application object can catch it.
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw pm::FileError("Disk full");
      return QObject::event(e);
    }
  } thrower;
  ModalAnswers answers;
  answers.ok();
  // Posted and not sent: it is delivered later from the event loop, where the program's own events
  // arrive. The queue takes ownership of the event, so it must come from the heap.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QTRY_COMPARE(answers.seen().size(), 1);
  QCOMPARE(answers.seen()[0], QString("Pacemark|Disk full"));
  // The program goes on: the next event is handled as usual.
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  QTRY_VERIFY(handled);
}

void TstMainForm::identifierFromOptionsIsShownAndStampedAtTheNextStart() {
  WorkingDay day;
  QString error;
  if (!day.LayOutSampleDay(error)) QFAIL(qPrintable(error));
  auto id_label = [](QWidget* form) { return Child<QLabel>(form, "IDlabel")->text(); };
  const fs::path text_file = day.folder() / "Pacemark.TXT";
  {
    Window w(day);
    QCOMPARE(id_label(w.form.get()), QString("  0000  "));
    QVERIFY(ReadBytes(text_file).find("ID: 0000") != std::string::npos);

    // Options, Identifier...: a blank is refused with a word and asked
    // again; the identifier is kept even though the dialog is then closed.
    ModalAnswers answers;
    // The button click inside this answer does not return until the identifier has been settled,
    // so the three answers queued below are used up before CloseBox closes the options.
    answers.then([](QWidget* d) {
      QTest::mouseClick(Child<QPushButton>(d, "Identifier"), Qt::LeftButton);
      CloseBox(d);
    });
    // "ab c" has a blank and is refused, ok() closes the message, and "Q7#z" is accepted. With the
    // options dialog itself that makes the four windows counted below.
    answers.type("ab c").ok().type("Q7#z");
    w.form->OptionsMenuClick();
    QTRY_COMPARE(answers.pending(), 0);
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(answers.seen().size(), 4);
    QVERIFY2(answers.seen()[1].startsWith("Identifier|"), qPrintable(answers.seen()[1]));
    QVERIFY2(answers.seen()[2].startsWith("Pacemark|The identifier is four characters"), qPrintable(answers.seen()[2]));
    QCOMPARE(id_label(w.form.get()), QString("  Q7#z  "));
    QCOMPARE(ReadBytes(day.folder() / "Exec" / "Pacemark.UID"), std::string("Q7#z\r\n"));
    // Today's text was decoded before: it keeps its identifier.
    QVERIFY(ReadBytes(text_file).find("ID: 0000") != std::string::npos);
    ModalAnswers none;
    QVERIFY(w.form->close());
  }
  // The next start decodes the day with the new identifier.
  pm::SessionEnv env;
  env.profile = day.profile();
  env.program_path = WorkingDay::ProgramPath();
  env.working_folder = day.folder();
  env.services = {&day.shortcut, &day.printers, &day.spooler};
  pm::Session next(env);
  ModalAnswers none;
  // Making the form is enough to load the day, so neither the dialogs nor a show is needed here.
  TMainForm form(next, day.printers);
  QVERIFY(none.unexpected().isEmpty());
  QCOMPARE(id_label(&form), QString("  Q7#z  "));
  const std::string text = ReadBytes(text_file);
  QVERIFY(text.find("ID: Q7#z") != std::string::npos);
  QVERIFY(text.find("ID: 0000") == std::string::npos);
}

void TstMainForm::ctrlPPrintsAndTheStatusBarTellsTheOutcome() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QCOMPARE(w.list()->count(), 75);
  auto* line = Child<QLabel>(w.form.get(), "PrintStatusLine");
  QVERIFY(line->isVisible());
  QCOMPARE(w.form->centralWidget()->size(), QSize(984, 542));  // the status bar lies below it
  auto* updown = Child<TUpDown>(w.form.get(), "FontSelect");
  for (int i = 0; i < 2; ++i) QTest::mouseClick(updown->downButton(), Qt::LeftButton);  // mode 4, PCL
  day.printers.current = 1;

  // The 16 + 1 E reports and the A report are checked, the X report is not.
  QString while_spooling;
  day.spooler.while_spooling = [&] { while_spooling = line->text(); };
  w.key(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(day.spooler.jobs.size(), std::size_t(1));
  QCOMPARE(day.spooler.jobs[0].printer, std::string("laser-two"));
  QCOMPARE(while_spooling, QString("Printing 18 reports..."));
  QCOMPARE(line->text(), QString("Printed 18 reports on laser-two"));

  // One report; then a refused job: the status bar keeps the error's text.
  Child<QPushButton>(w.form.get(), "clearALL")->click();
  w.list()->item(ItemIndex("A1xSAx01"))->setCheckState(Qt::Checked);
  w.key(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(while_spooling, QString("Printing 1 report..."));
  QCOMPARE(line->text(), QString("Printed 1 report on laser-two"));
  // A printer without PCL: the pages are drawn on the driver canvas, and the
  // line says so.
  day.printers.kinds["laser-two"] = pm::PrinterKind::kDriverless;
  w.key(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(day.spooler.jobs.size(), std::size_t(2));
  QCOMPARE(day.printers.canvas.count(pm::test::CanvasOp::kEnd), 1);
  QCOMPARE(line->text(), QString("Printed 1 report on laser-two (drawn as the PCL pages: laser-two takes no PCL)"));
  day.printers.kinds.clear();
  day.spooler.fail = true;
  ModalAnswers answers;
  answers.ok();
  w.key(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(answers.seen().size(), 1);
  QCOMPARE(line->text(), QString::fromStdString("Printer \"laser-two\": the queue refused the job"));
  QVERIFY(Child<QPushButton>(w.form.get(), "PrintButton")->isEnabled());

  // Nothing checked: no job, and the line says why. The message before
  // has given the keys back to the window, as on every system.
  QTRY_VERIFY(w.form->isActiveWindow());
  day.spooler.fail = false;
  Child<QPushButton>(w.form.get(), "clearALL")->click();
  w.key(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(day.spooler.jobs.size(), std::size_t(2));
  QCOMPARE(line->text(), QString::fromStdString(pm::kNothingCheckedText));
}

void TstMainForm::f1OpensTheHelpMenuAndCtrlQClosesWithTheCloseSequence() {
  WorkingDay day;
  day.WriteReportText(DayText());
  day.WriteFile("Help/@-Report.HLP", "General help\r\n");
  Window w(day);
  auto* help = w.form->findChild<QMenu*>("WTF");
  QVERIFY(help);
  w.key(Qt::Key_F1);
  QTRY_VERIFY(help->isVisible());
  QCOMPARE(w.memoText(), QString("General help"));  // opening "?" acts, as with the mouse
  // Closed before Ctrl+Q, since an open popup takes the keyboard and the shortcut would not reach
  // the window.
  help->close();
  QTRY_VERIFY(!help->isVisible());

  QVERIFY(fs::exists(day.folder() / "E1xTam01"));
  ModalAnswers none;
  w.key(Qt::Key_Q, Qt::ControlModifier);
  QTRY_VERIFY(!w.form->isVisible());
  QVERIFY(none.unexpected().isEmpty());
  QVERIFY(!fs::exists(day.folder() / "E1xTam01"));
  QVERIFY(ReadBytes(day.folder() / "Pacemark.TXT").rfind("\x0c@E1xTam01", 0) == 0);
  QVERIFY(fs::exists(day.folder() / "Exec" / "Pacemark.OPT"));
}

void TstMainForm::everyControlHasANameAndATip() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  QStringList undescribed;
  // Only direct children are asked, as the inner parts of compound controls, such as viewports and
  // scroll bars, belong to the control around them.
  for (QWidget* c : w.form->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (c->objectName() == "PrintBevel") continue;  // a drawn line, not a control
    if (c->accessibleName().isEmpty() || c->toolTip().isEmpty()) undescribed << c->objectName();
  }
  QVERIFY2(undescribed.isEmpty(), qPrintable(undescribed.join(", ")));
  QCOMPARE(Child<QLabel>(w.form.get(), "SpinFont")->toolTip(), QString("CLICK for  More Options"));
  for (QAction* a : w.form->menuBar()->actions())
    if (!a->text().isEmpty())  // a tooltip of its own, not the caption that stands in for one
      QVERIFY2(a->toolTip() != QString(a->text()).remove('&'), qPrintable(a->text()));

  const QIcon icon = w.form->windowIcon();
  QVERIFY(!icon.isNull());
  // QIcon::pixmap does not scale up; it returns a smaller picture when none is large enough.
  // Getting the full 256 therefore shows that the icon has a picture of at least that size.
  for (int size : {16, 32, 48, 256}) QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
}

void TstMainForm::aScreenReaderSeesCheckBoxesAndTogglesTheirMarks() {
  WorkingDay day;
  day.WriteReportText(DayText());
  Window w(day);
  w.form->FindClick();  // the find bar shown, with the toolkit's buttons in it
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.form.get());
  QVERIFY(window);
  // Every control in the window's tree has a name and a role of its kind.
  QStringList nameless;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
    if (!a || depth > 12) return;
    const QAccessible::Role role = a->role();
    const bool control = role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                         role == QAccessible::List || role == QAccessible::SpinBox ||
                         role == QAccessible::EditableText || role == QAccessible::ButtonMenu ||
                         role == QAccessible::MenuItem;
    // (The menu bar's empty spacing entries are disabled: no stop for anyone.)
    if (control && !a->state().invisible && !a->state().disabled && a->text(QAccessible::Name).isEmpty())
      nameless << QStringLiteral("%1 (role %2)").arg(a->object() ? a->object()->objectName() : "item").arg(role);
    if (role == QAccessible::List) return;  // its items are looked at below
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
  };
  walk(window, 0);
  QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list());
  QCOMPARE(list->role(), QAccessible::List);
  QCOMPARE(list->text(QAccessible::Name), QString("Reports"));
  QCOMPARE(list->childCount(), w.list()->count());
  const int row = 1;
  QAccessibleInterface* item = list->child(row);
  QVERIFY(item);
  QCOMPARE(list->indexOfChild(item), row);
  QCOMPARE(item->role(), QAccessible::CheckBox);
  QCOMPARE(item->text(QAccessible::Name), w.list()->item(row)->text());
  QVERIFY(item->state().checkable);
  QVERIFY(item->state().checked);
  QVERIFY(w.form->session().items()[row].checked);
  QAccessibleActionInterface* actions = item->actionInterface();
  QVERIFY(actions);
  QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  // Toggle turns the mark over (in the session too), not the selection.
  const int selected = w.list()->currentRow();
  actions->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(item->state().checkable);
  QVERIFY(!item->state().checked);
  QVERIFY(!w.form->session().items()[row].checked);
  QCOMPARE(w.list()->currentRow(), selected);
  actions->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(item->state().checked);
  QVERIFY(w.form->session().items()[row].checked);
  // Press selects it, and so shows its report.
  actions->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(w.list()->currentRow(), row);
  QCOMPARE(w.form->session().selected(), row);

  // The text view gives its text; the mode arrows are a spin button.
  QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(w.memo());
  QVERIFY(memo->textInterface());
  QCOMPARE(memo->textInterface()->text(0, memo->textInterface()->characterCount()), w.memo()->toPlainText());
  QAccessibleInterface* arrows = QAccessible::queryAccessibleInterface(Child<QWidget>(w.form.get(), "FontSelect"));
  QCOMPARE(arrows->role(), QAccessible::SpinBox);
  QVERIFY(arrows->valueInterface());
  QCOMPARE(arrows->valueInterface()->currentValue().toInt(), 7 - w.form->session().print_mode());
  arrows->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  QCOMPARE(arrows->valueInterface()->currentValue().toInt(), 7 - w.form->session().print_mode());
  QCOMPARE(w.form->session().print_mode(), 1);  // as the up arrow does

  // A rebuilt, shorter list leaves no item past its end.
  w.form->session().ClearAll();
  QTest::keyClick(w.list(), Qt::Key_R, Qt::AltModifier);
  QVERIFY(list->child(w.list()->count()) == nullptr);
}

void TstMainForm::toolkitTextsFollowTheLocale() {
  if (!platform::kQtTranslations) QSKIP("this system's Qt has no translations of its own texts");
  // Without a translator, translate() returns the source text, so the same call tells before,
  // during and after whether the German texts are in force.
  auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  QCOMPARE(cancel(), QString("Cancel"));
  QVERIFY(LoadQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::German, QLocale::Germany)));
  QCOMPARE(cancel(), QString("Abbrechen"));
  // The loaded translators are children of the application. findChildren returns a list of its
  // own, so deleting while going through it does no harm. They are removed so that later texts are
  // English again.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QCOMPARE(cancel(), QString("Cancel"));
  // The C locale has no translations to load, which the function reports with false.
  QVERIFY(!LoadQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::C)));
}

int main(int argc, char** argv) {
  pm::uitest::UsePrivateUserFolders();
  TApplication app(argc, argv);
  TstMainForm tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_main_form.moc"
