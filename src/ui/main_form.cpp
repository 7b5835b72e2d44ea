#include "ui/main_form.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "platform/close_signals.h"
#ifdef _WIN32
#include "platform/windows/design_style.h"
#endif
#include "platform/qt/qt_text.h"
#include "print/print_job.h"
#include "print/print_mode.h"
#include "store/archive.h"
#include "store/view_zoom.h"
#include "ui/accessible.h"
#include "ui/app.h"
#include "ui/check_rows.h"
#include "ui/design_fonts.h"
#include "ui/duza_opts.h"
#include "ui/edit_form.h"
#include "ui/find_bar.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/options_form.h"
#include "ui/print_preview.h"
#include "ui/printer_pick.h"
#include "ui/printerx_form.h"
#include "ui/report_view.h"
#include "ui/up_down.h"
#include "ui/watch_form.h"

using pm::FromCp437;
using pm::ToCp437;

namespace {

// Each row of a list laid out on a grid is one cell of it: the size the view
// asks of its delegate, rather than one kept by each of thousands of items.
// The selected row is filled with the selection colour here, not by the
// style: some styles draw their own pale band, paler still while the list
// has not the focus, so the report on view was hard to find.
class GridCells : public QStyledItemDelegate {
 public:
  explicit GridCells(QListView* view) : QStyledItemDelegate(view), view_(view) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return view_->gridSize(); }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (cell.state & QStyle::State_Selected) {
      const QPalette& colours = view_->palette();
      painter->fillRect(cell.rect, colours.color(QPalette::Active, QPalette::Highlight));
      cell.state &= ~QStyle::State_Selected;
      cell.backgroundBrush = Qt::NoBrush;
      cell.palette.setColor(QPalette::Text, colours.color(QPalette::Active, QPalette::HighlightedText));
    }
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
  }

 private:
  QListView* view_;
};

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 542;
constexpr int kListRowHeight = 18;

const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kMenuColour(240, 240, 240);

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

void SetTextColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place, const QFont& font,
                  Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setFont(font);
  label->setAlignment(align);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  button->setAutoDefault(false);
  return button;
}

// A top-level menu-bar entry with no drop-down; its click is the command.
QAction* MenuBarCommand(QMenuBar* bar, const char* name, const QString& caption) {
  QAction* action = bar->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// Entries with empty captions that only space the menu bar out.
void MenuBarSpacing(QMenuBar* bar, int count) {
  // Disabled, they take no stop of the keyboard's walk along the bar.
  for (int i = 0; i < count; ++i) {
    QAction* spacing = bar->addAction(QString());
    spacing->setObjectName(QStringLiteral("spacing"));
    spacing->setEnabled(false);
  }
}

}  // namespace

TMainForm::TMainForm(pm::Session& session, pm::Printers& printers, DriverPrinterFn driver_printer,
                     bool first_view_early)
    : session_(session),
      printers_(printers),
      driverPrinter_(std::move(driver_printer)),
      firstViewEarly_(first_view_early) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowIcon(PacemarkIcon());
  createControls();
  createMenu();
  createKeys();
  createStatusLine();
  createFindAndZoom();
  createWatch();
  describeControls();
  setTabOrder();
  // The status panel shows "----" while a job is being printed.
  session_.SetStatusListener([this] {
    PrintStatus->setText(FromCp437(session_.print_status()));
    PrintStatus->repaint();
  });
  // Told on the writing thread; the files are taken on this one.
  session_.SetFilesWrittenListener([this] {
    QMetaObject::invokeMethod(
        this, [this] { FinishStartUp(); }, Qt::QueuedConnection);
  });
  refresh();
  centreOnScreen();
  DirtyUp();
}

TMainForm::~TMainForm() {
  closeSignals_.reset();
  session_.SetStatusListener({});
  session_.SetFilesWrittenListener({});
}

// ---------------------------------------------------------------- layout

void TMainForm::createControls() {
  // Fixed size with a minimise box and no maximise box.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  client->setFont(LucidaConsole(12, false));
  // Grey text for the labels; buttons keep the system's button text.
  QPalette grey = client->palette();
  grey.setColor(QPalette::WindowText, kGrey);
  client->setPalette(grey);

  createListAndView();
  createPrintControls();
  createScheduleControls();
  createHiddenButtons();
}

void TMainForm::createListAndView() {
  QWidget* client = centralWidget();
  RaceDate =
      MakeLabel(client, "RaceDate", tr("Race Date"), QRect(0, 0, 270, 30), LucidaConsole(21, true), Qt::AlignCenter);
  SetTextColour(RaceDate, Qt::black);

  // Two columns of 15 rows, filled top to bottom, scrolled sideways a whole
  // column at a time.
  ReportListBox = new QListWidget(client);
  ReportListBox->setObjectName(QStringLiteral("ReportListBox"));
  ReportListBox->setGeometry(0, 30, 270, 300);
  ReportListBox->setFont(CourierNew(16, true));
  SetTextColour(ReportListBox, kNavy);
  ReportListBox->setViewMode(QListView::ListMode);
  ReportListBox->setFlow(QListView::TopToBottom);
  ReportListBox->setWrapping(true);
  ReportListBox->setResizeMode(QListView::Fixed);
  ReportListBox->setMovement(QListView::Static);
  ReportListBox->setUniformItemSizes(true);
  ReportListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ReportListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ReportListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ReportListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ReportListBox->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  const int column_width = (ReportListBox->width() - 2 * ReportListBox->frameWidth()) / 2;
  ReportListBox->setGridSize(QSize(column_width, kListRowHeight));
  ReportListBox->setItemDelegate(new GridCells(ReportListBox));
  FitCheckBoxesToRows(ReportListBox, kListRowHeight);
  MakeCheckListAccessible(ReportListBox);
  // The report on view is drawn as selected wherever the focus is (its
  // cells fill the selection themselves), and a frame shows when the list
  // itself has the focus.
  FrameFocus(ReportListBox);
  // A wrapping list fits only 14 rows into exactly 15 row heights: it wants
  // one pixel more than the rows it holds.
  Q_ASSERT(ReportListBox->height() - 2 * ReportListBox->frameWidth() -
               ReportListBox->horizontalScrollBar()->sizeHint().height() >=
           pm::kRowsPerColumn * kListRowHeight + 1);
  ReportListBox->installEventFilter(this);
  connect(ReportListBox, &QListWidget::currentRowChanged, this, &TMainForm::ReportBoxClick);
  // A click on the item already selected shows its report again (after a
  // help text, say), which a change of the current row does not signal.
  connect(ReportListBox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ReportBoxClick(ReportListBox->row(item)); });
  connect(ReportListBox, &QListWidget::itemChanged, this, &TMainForm::ReportListBoxCheck);

  MainMemo = new QPlainTextEdit(client);
  MainMemo->setObjectName(QStringLiteral("MainMemo"));
  MainMemo->setGeometry(270, 0, 666, 545);
  MainMemo->setReadOnly(true);
  MainMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  MainMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MainMemo->setFocusPolicy(Qt::ClickFocus);
  MainMemo->setFont(BoxGlyphFont(12));
  QPalette memo = MainMemo->palette();
  memo.setColor(QPalette::Base, kMenuColour);
  memo.setColor(QPalette::Text, Qt::black);
  MainMemo->setPalette(memo);
  MainMemo->viewport()->installEventFilter(this);  // its first paint lets the start-up finish

  checkALL = MakeButton(client, "checkALL", tr("Chec&k ALL"), QRect(0, 332, 90, 30));
  checkALL->setFont(LucidaSans(15, true));
  connect(checkALL, &QPushButton::clicked, this, &TMainForm::CheckAllClick);
  clearALL = MakeButton(client, "clearALL", tr("Clea&r ALL"), QRect(90, 332, 90, 30));
  clearALL->setFont(LucidaSans(15, true));
  connect(clearALL, &QPushButton::clicked, this, &TMainForm::ClearAllClick);

  // Always empty: pressing a mouse button on it makes the desktop shortcut
  // again.
  ListBox1 = new QListWidget(client);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(181, 332, 90, 90);
  ListBox1->setGridSize(QSize(86, 12));
  ListBox1->viewport()->installEventFilter(this);
  FrameFocus(ListBox1);  // always empty, so no item shows where the focus is
}

void TMainForm::createPrintControls() {
  QWidget* client = centralWidget();
  PrintButton = MakeButton(client, "PrintButton", tr("&PRINT"), QRect(0, 364, 180, 62));
  PrintButton->setFont(LucidaSans(23, true));
#ifdef _WIN32
  pm::KeepBoldOnScreen(PrintButton);
#endif
  connect(PrintButton, &QPushButton::clicked, this, &TMainForm::PrintButtonClick);

  // Lies over the lower edge of the PRINT button.
  PrintStatus =
      MakeLabel(client, "PrintStatus", QString(), QRect(69, 410, 42, 9), SmallFonts(9, true), Qt::AlignCenter);
  PrintStatus->setFrameShape(QFrame::NoFrame);
  SetTextColour(PrintStatus, kGrey);
  PrintStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
  PrintStatus->raise();

  SpinFont = MakeLabel(client, "SpinFont", QString(), QRect(0, 429, 169, 18), LucidaSans(15, true),
                       Qt::AlignLeft | Qt::AlignVCenter);
  SpinFont->setToolTip(tr("CLICK for  More Options"));
  SpinFont->setAutoFillBackground(true);
  SpinFont->setBackgroundRole(QPalette::Button);
  SetTextColour(SpinFont, Qt::black);
  SpinFont->installEventFilter(this);

  // Position 7 - print mode, so the up arrow lowers the mode.
  FontSelect = new TUpDown(client, 0, 7, 1, true);
  FontSelect->setObjectName(QStringLiteral("FontSelect"));
  FontSelect->setGeometry(164, 428, 16, 20);
  FontSelect->setFocusPolicy(Qt::StrongFocus);
  FontSelect->installEventFilter(this);
  connect(FontSelect, &TUpDown::clicked, this, &TMainForm::FontSelectClick);

  IDlabel = MakeLabel(client, "IDlabel", QString(), QRect(181, 429, 88, 16), LucidaConsole(16, true), Qt::AlignCenter);

  PrintBevel = new QFrame(client);
  PrintBevel->setObjectName(QStringLiteral("PrintBevel"));
  PrintBevel->setGeometry(0, 449, 272, 1);
  PrintBevel->setFrameStyle(QFrame::HLine | QFrame::Raised);
}

void TMainForm::createScheduleControls() {
  QWidget* client = centralWidget();
  PrintDuza = MakeButton(client, "PrintDuza", tr("Print Duza Schedule"), QRect(30, 485, 210, 30));
  connect(PrintDuza, &QPushButton::clicked, this, &TMainForm::PrintDuzaClick);
  options = MakeButton(client, "options", tr("line spacing options"), QRect(30, 515, 210, 20));
  connect(options, &QPushButton::clicked, this, &TMainForm::optionsClick);
}

void TMainForm::createHiddenButtons() {
  // Under ListBox1 and never shown: the menu is the way to the archive.
  QWidget* client = centralWidget();
  UpdateButton = MakeButton(client, "UpdateButton", tr("&UPDATE"), QRect(181, 332, 90, 30));
  SaveButton = MakeButton(client, "SaveButton", tr("&SAVE"), QRect(181, 362, 90, 30));
  LoadButton = MakeButton(client, "LoadButton", tr("&LOAD"), QRect(181, 392, 90, 30));
  for (QPushButton* b : {UpdateButton, SaveButton, LoadButton}) {
    b->setFont(MsSansSerif(11));
    b->hide();
    b->stackUnder(ListBox1);
  }
  connect(SaveButton, &QPushButton::clicked, this, &TMainForm::SaveButtonClick);
  connect(LoadButton, &QPushButton::clicked, this, &TMainForm::LoadButtonClick);
}

void TMainForm::createMenu() {
  QMenuBar* bar = menuBar();
  ArchiveMenu = bar->addMenu(tr("&Archive"));
  ArchiveMenu->setObjectName(QStringLiteral("Archive1"));
  Save1 = ArchiveMenu->addAction(tr("&Save"), this, &TMainForm::SaveButtonClick);
  Save1->setObjectName(QStringLiteral("Save1"));
  Load1 = ArchiveMenu->addAction(tr("&Load"), this, &TMainForm::LoadButtonClick);
  Load1->setObjectName(QStringLiteral("Load1"));

  ScratchX = MenuBarCommand(bar, "ScratchX", tr("&ScratchX"));
  connect(ScratchX, &QAction::triggered, this, &TMainForm::MenuEditClick);
  Options1 = MenuBarCommand(bar, "Options1", tr("&Options"));
  connect(Options1, &QAction::triggered, this, &TMainForm::OptionsMenuClick);
  MenuBarSpacing(bar, 12);

  // Opening "?" shows the general help text, if one was put there.
  WTF = bar->addMenu(tr("?"));
  WTF->setObjectName(QStringLiteral("WTF"));
  connect(WTF, &QMenu::aboutToShow, this, &TMainForm::WTFClick);
  AReport = WTF->addAction(tr("A-Report"), this, &TMainForm::WTFClickA);
  AReport->setObjectName(QStringLiteral("AReport"));
  EReport = WTF->addAction(tr("E-Report"), this, &TMainForm::WTFClickE);
  EReport->setObjectName(QStringLiteral("EReport"));
  WTF->addSeparator();
  Keyboard1 = WTF->addAction(tr("&Keyboard"), this, &TMainForm::KeyboardClick);
  Keyboard1->setObjectName(QStringLiteral("Keyboard1"));
  MenuBarSpacing(bar, 12);

  test1 = MenuBarCommand(bar, "test1", tr("PRINT Current View  Only"));
  connect(test1, &QAction::triggered, this, &TMainForm::Quickie);
  Preview1 = MenuBarCommand(bar, "Preview1", tr("Pre&view"));
  connect(Preview1, &QAction::triggered, this, &TMainForm::PreviewClick);
  MenuBarSpacing(bar, 4);
}

void TMainForm::createKeys() {
  // Window-wide keys beside the menu's mnemonics: print, close (the close
  // sequence runs as with the close box) and the help menu. Spelled out, as
  // not every platform theme binds the standard Quit key.
  PrintKey = new QAction(tr("Print the checked reports"), this);
  PrintKey->setObjectName(QStringLiteral("PrintKey"));
  PrintKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(PrintKey, &QAction::triggered, this, [this] {
    if (PrintButton->isEnabled()) PrintButtonClick();
  });
  QuitKey = new QAction(tr("Close Pacemark"), this);
  QuitKey->setObjectName(QStringLiteral("QuitKey"));
  QuitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(QuitKey, &QAction::triggered, this, &QWidget::close);
  HelpKey = new QAction(tr("Open the help menu"), this);
  HelpKey->setObjectName(QStringLiteral("HelpKey"));
  HelpKey->setShortcut(QKeySequence(Qt::Key_F1));
  connect(HelpKey, &QAction::triggered, this, [this] { menuBar()->setActiveAction(WTF->menuAction()); });
  // The panes, as the desktop's convention has it: the text view is no Tab
  // stop, so this is the keyboard's way to it.
  NextPaneKey = new QAction(tr("Next pane"), this);
  NextPaneKey->setObjectName(QStringLiteral("NextPaneKey"));
  NextPaneKey->setShortcut(QKeySequence(Qt::Key_F6));
  connect(NextPaneKey, &QAction::triggered, this, [this] { MovePane(+1); });
  PreviousPaneKey = new QAction(tr("Previous pane"), this);
  PreviousPaneKey->setObjectName(QStringLiteral("PreviousPaneKey"));
  PreviousPaneKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(PreviousPaneKey, &QAction::triggered, this, [this] { MovePane(-1); });
  addActions({PrintKey, QuitKey, HelpKey, NextPaneKey, PreviousPaneKey});
  MainMemo->installEventFilter(this);  // its scrolling keys
}

void TMainForm::createFindAndZoom() {
  TFindBar::Hooks hooks;
  hooks.search = [this](const std::string& text, bool all_days) { return FindMatches(text, all_days); };
  hooks.show = [this](const TFindBar::Match& m, int length) {
    if (m.archive >= 0)
      Command([&] { session_.ShowArchiveReport(findArchives_[static_cast<std::size_t>(m.archive)], m.report); });
    else
      Command([&] { session_.SelectItem(m.item); });
    ShowMatchInView(MainMemo, m.line, m.column, length);
  };
  hooks.selected = [this] { return session_.selected(); };
  hooks.unmark = [this] { MainMemo->setExtraSelections({}); };
  hooks.closed = [this] { ReportListBox->setFocus(Qt::OtherFocusReason); };
  hooks.version = [this] { return session_.list_version() * 1000003u + session_.view_version(); };
  // Between the designed client area and the status line.
  FindBar = new TFindBar(this, std::move(hooks));
  addToolBar(Qt::BottomToolBarArea, FindBar);

  Find1 = ArchiveMenu->addAction(tr("&Find in the day..."), this, &TMainForm::FindClick);
  Find1->setObjectName(QStringLiteral("Find1"));
  Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  Find1->setShortcutContext(Qt::WindowShortcut);
  addAction(Find1);  // the key works with the menu closed
  FindNextKey = new QAction(tr("Find the next match"), this);
  FindNextKey->setObjectName(QStringLiteral("FindNextKey"));
  FindNextKey->setShortcut(QKeySequence(Qt::Key_F3));
  connect(FindNextKey, &QAction::triggered, FindBar, &TFindBar::Next);
  FindPreviousKey = new QAction(tr("Find the match before"), this);
  FindPreviousKey->setObjectName(QStringLiteral("FindPreviousKey"));
  FindPreviousKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(FindPreviousKey, &QAction::triggered, FindBar, &TFindBar::Previous);

  ZoomInKey = new QAction(tr("Zoom the text in"), this);
  ZoomInKey->setObjectName(QStringLiteral("ZoomInKey"));
  // Ctrl+plus is Ctrl+= on keyboards where plus needs Shift.
  ZoomInKey->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(ZoomInKey, &QAction::triggered, this, [this] { ZoomView(1); });
  ZoomOutKey = new QAction(tr("Zoom the text out"), this);
  ZoomOutKey->setObjectName(QStringLiteral("ZoomOutKey"));
  ZoomOutKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  connect(ZoomOutKey, &QAction::triggered, this, [this] { ZoomView(-1); });
  ZoomResetKey = new QAction(tr("Text at its designed size"), this);
  ZoomResetKey->setObjectName(QStringLiteral("ZoomResetKey"));
  ZoomResetKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(ZoomResetKey, &QAction::triggered, this, &TMainForm::ZoomViewReset);
  addActions({FindNextKey, FindPreviousKey, ZoomInKey, ZoomOutKey, ZoomResetKey});
}

void TMainForm::createStatusLine() {
  // Below the designed client area, which keeps its size: the print panel's
  // four characters say little, this line says what happened.
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  PrintStatusLine = new QLabel(bar);
  PrintStatusLine->setObjectName(QStringLiteral("PrintStatusLine"));
  bar->addWidget(PrintStatusLine, 1);
}

void TMainForm::describeControls() {
  // What a screen reader says and what the pointer's hint tells, control by
  // control. SpinFont keeps the hint it was designed with.
  struct Description {
    QWidget* control;
    QString name;
    QString tip;
  };
  const Description descriptions[] = {
      {RaceDate, tr("Race date"), tr("The race date of the day's reports")},
      {ReportListBox, tr("Reports"),
       tr("The day's reports: select one to read it, check the ones to print (Space toggles a mark, "
          "Backspace goes back to the report before)")},
      {checkALL, tr("Check all"), tr("Check every report")},
      {clearALL, tr("Clear all"), tr("Clear every check mark")},
      {ListBox1, tr("Make the desktop launcher"), tr("Press to make the desktop launcher again")},
      {PrintButton, tr("Print"), tr("Print the checked reports (Ctrl+P)")},
      {PrintStatus, tr("Print status"), tr("The state of the last print job")},
      {SpinFont, tr("Print mode"), SpinFont->toolTip()},
      {FontSelect, tr("Change the print mode"), tr("Step through the eight print modes")},
      {IDlabel, tr("Your identifier"), tr("Your identifier, stamped into the reports (set it in Options)")},
      {PrintDuza, tr("Print the schedule"), tr("Print the post-time schedule of the checked reports' tracks")},
      {options, tr("Schedule options"), tr("Lines per page and the two-up layout of the schedule")},
      {MainMemo, tr("Report text"), tr("The report or legend on view")},
      {UpdateButton, tr("Update"), tr("Update")},
      {SaveButton, tr("Save an archive"), tr("Save the checked reports as an archive")},
      {LoadButton, tr("Load an archive"), tr("Load an archive as the day's reports")},
      {PrintStatusLine, tr("Print job"), tr("How the last print job went")},
  };
  for (const Description& d : descriptions) {
    d.control->setAccessibleName(d.name);
    d.control->setToolTip(d.tip);
  }
  // The scroll bars, which a reader meets as controls too.
  MainMemo->verticalScrollBar()->setAccessibleName(tr("Report, up and down"));
  MainMemo->horizontalScrollBar()->setAccessibleName(tr("Report, sideways"));
  ReportListBox->horizontalScrollBar()->setAccessibleName(tr("Report columns"));
  const std::pair<QAction*, QString> action_tips[] = {
      {Save1, tr("Save the checked reports as an archive")},
      {Load1, tr("Load an archive as the day's reports")},
      {ScratchX, tr("Edit the selected report to take out scratched horses and re-price its odds")},
      {Options1, tr("Choose the track groups, report types, performance lines and your identifier")},
      {AReport, tr("Show the legend of the A reports")},
      {EReport, tr("Show the legend of the E reports")},
      {test1, tr("Print what the text view shows")},
      {Preview1, tr("See on screen what PRINT would print now")},
  };
  for (const auto& [action, tip] : action_tips) action->setToolTip(tip);
  ArchiveMenu->menuAction()->setToolTip(tr("Save and load archives of report texts"));
  WTF->menuAction()->setToolTip(tr("The legends of the report types (F1)"));
}

void TMainForm::setTabOrder() {
  const QList<QWidget*> order{FontSelect, ReportListBox, checkALL, clearALL, PrintButton, ListBox1, PrintDuza, options};
  for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void TMainForm::centreOnScreen() {
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Before the window is shown its frame is not known: a title bar's
    // worth is allowed for, and the fit is made again once it is.
    fitOnScreen(area, QMargins(4, 30, 4, 4));
    fitMenuBar();
    move(area.center() - QPoint(width() / 2, height() / 2));
    PlaceOnScreen(area);
  }
}

void TMainForm::fitMenuBar() {
  // A larger font widens every entry: the empty ones make room, from the
  // right, until the last command is in the bar and none behind the
  // overflow arrow.
  QMenuBar* bar = menuBar();
  QList<QAction*> spacing;
  for (QAction* a : bar->actions())
    if (a->objectName() == QLatin1String("spacing")) {
      a->setVisible(true);
      spacing.prepend(a);
    }
  bar->adjustSize();
  // The bar gets the window's width, whatever width it was laid out at.
  auto fits = [&] {
    const QRect last = bar->actionGeometry(Preview1);
    return !last.isEmpty() && last.right() < std::min(bar->width(), width());
  };
  for (QAction* a : spacing) {
    if (fits()) break;
    a->setVisible(false);
  }
  // Still too narrow (a large system font on a small screen): the bar's
  // font goes down a size at a time until the commands fit.
  QFont font = bar->font();
  if (font.pixelSize() <= 0) font.setPixelSize(QFontInfo(font).pixelSize());
  while (!fits() && font.pixelSize() > 7) {
    font.setPixelSize(font.pixelSize() - 1);
    bar->setFont(font);
    bar->adjustSize();
  }
}

void TMainForm::fitOnScreen(const QRect& area, const QMargins& frame) {
  QWidget* client = findChild<QWidget*>(QStringLiteral("client"));
  // What the window needs around the client: menu bar, find bar, status line.
  const QSize around = size() - centralWidget()->size();
  const QSize room(area.width() - frame.left() - frame.right() - around.width(),
                   area.height() - frame.top() - frame.bottom() - around.height());
  // The design as large as the room allows, never larger than designed; at
  // less than half its size it would be unreadable, and scrolls instead.
  constexpr double kSmallest = 0.5;
  const double scale =
      std::clamp(std::min(double(room.width()) / kClientWidth, double(room.height()) / kClientHeight), kSmallest, 1.0);
  if (std::abs(scale - scale_) > 0.001) ScaleDesign(scale);
  const bool fits = client->width() <= room.width() && client->height() <= room.height();
  if (fits && !ClientScroll) {
    adjustSize();
    return;
  }
  if (!ClientScroll) {
    // A screen smaller than the design at its smallest: the client area
    // scrolls, so every control can still be reached (the focus brings it
    // in sight).
    takeCentralWidget();
    ClientScroll = new QScrollArea(this);
    ClientScroll->setObjectName(QStringLiteral("ClientScroll"));
    ClientScroll->setFrameShape(QFrame::NoFrame);
    ClientScroll->setFocusPolicy(Qt::NoFocus);  // the tab order stays the designed one
    ClientScroll->setWidget(client);
    setCentralWidget(ClientScroll);
  }
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QSize view(std::min(client->width(), room.width()), std::min(client->height(), room.height()));
  // A scroll bar for one direction takes room from the other.
  if (view.width() < client->width()) view.setHeight(std::min(client->height() + bar, room.height()));
  if (view.height() < client->height()) view.setWidth(std::min(client->width() + bar, room.width()));
  ClientScroll->setFixedSize(view.expandedTo(QSize(100, 100)));
  adjustSize();
}

void TMainForm::ScaleDesign(double scale) {
  scale_ = scale;
  QWidget* client = findChild<QWidget*>(QStringLiteral("client"));
  const auto at = [scale](int v) { return int(std::lround(v * scale)); };
  client->setFixedSize(at(kClientWidth), at(kClientHeight));
  client->setFont(LucidaConsole(std::max(6, at(12)), false));
  for (QWidget* c : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The designed place and font size, kept from the first time.
    if (!c->property("designRect").isValid()) {
      c->setProperty("designRect", c->geometry());
      c->setProperty("designPixels", c->font().pixelSize());
    }
    const QRect d = c->property("designRect").toRect();
    // Edges scaled, not sizes, so neighbours stay touching.
    c->setGeometry(QRect(QPoint(at(d.left()), at(d.top())), QPoint(at(d.right() + 1) - 1, at(d.bottom() + 1) - 1)));
    const int pixels = c->property("designPixels").toInt();
    if (c != MainMemo && pixels > 0) {
      QFont f = c->font();
      f.setPixelSize(std::max(6, at(pixels)));
      c->setFont(f);
    }
  }
  // The list keeps its two columns of 15 whole rows above its scroll bar.
  const int inner = ReportListBox->height() - 2 * ReportListBox->frameWidth();
  const int bar = ReportListBox->horizontalScrollBar()->sizeHint().height();
  const int row = std::min(at(kListRowHeight), (inner - bar - 1) / pm::kRowsPerColumn);
  // and no sixteenth: a wrapping list lays a row out where it fits whole
  // with a pixel to spare.
  const int rows_height = std::min(inner - bar, (pm::kRowsPerColumn + 1) * row);
  ReportListBox->resize(ReportListBox->width(), rows_height + bar + 2 * ReportListBox->frameWidth());
  ReportListBox->setGridSize(QSize((ReportListBox->width() - 2 * ReportListBox->frameWidth()) / 2, row));
  FitCheckBoxesToRows(ReportListBox, row);
  refresh();  // the view's font
}

void TMainForm::PlaceOnScreen(const QRect& area) {
  const QRect frame = frameGeometry();
  const QPoint shift(std::max(0, area.left() - frame.left()) - std::max(0, frame.right() - area.right()),
                     std::max(0, area.top() - frame.top()) - std::max(0, frame.bottom() - area.bottom()));
  QPoint at = pos() + shift;
  // Too big even so: the top left corner stays in sight.
  at.setX(std::max(at.x(), area.left()));
  at.setY(std::max(at.y(), area.top()));
  move(at);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // The frame is known once the window is on screen.
  QTimer::singleShot(0, this, [this] {
    QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect outer = frameGeometry(), inner = geometry();
    fitOnScreen(area, QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                               outer.bottom() - inner.bottom()));
    fitMenuBar();
    PlaceOnScreen(area);
  });
}

// ---------------------------------------------------------------- dialogs

void TMainForm::createDialogs() {
  optionsForm_ = new TOptionsForm(session_, this);
  editForm_ = new TEditForm(this);
  printerXForm_ = new TPrinterXForm(printers_, session_.pcl_options(), this);
  duzaOpts_ = new TDuzaOpts(session_.schedule_options(), this);
}

// ---------------------------------------------------------------- refresh

void TMainForm::refresh() {
  updating_ = true;
  setWindowTitle(FromUtf8(session_.Caption()));
  RaceDate->setText(FromCp437(session_.race_date()));
  IDlabel->setText(FromCp437(session_.IdLabel()));
  refreshList();
  refreshView();
  scheduleWatchMarks();
  PrintStatus->setText(FromCp437(session_.print_status()));
  PrintButton->setEnabled(session_.print_enabled());
  SaveButton->setEnabled(session_.archive_buttons_enabled());
  LoadButton->setEnabled(session_.archive_buttons_enabled());
  SpinFont->setText(FromCp437(pm::PrintModeText(session_.print_mode())));
  FontSelect->setPosition(session_.FontSelectPosition());
  // The zoom of the view, in the design's scale.
  const int view_pixels = std::max(6, int(std::lround(session_.view_pixels() * scale_)));
  if (MainMemo->font().pixelSize() != view_pixels) MainMemo->setFont(BoxGlyphFont(view_pixels));
  updating_ = false;
}

void TMainForm::refreshList() {
  const std::vector<pm::ListItem>& items = session_.items();
  const int count = static_cast<int>(items.size());
  if (shownList_ != session_.list_version()) {
    shownList_ = session_.list_version();
    ReportListBox->clear();
    listedRows_ = 0;
    // At a start whose report files follow the first paint, the list box
    // shows a few hundred of a day's thousands of items: the rest go in
    // after that paint, a slice at a time, while the files are written.
    constexpr int kFirstRows = 256;
    const bool early = firstViewEarly_ && session_.report_files_pending();
    addListRows(early ? std::min(count, std::max(session_.selected(), 0) + kFirstRows) : count);
  } else {
    // The rest of a list shown early goes in a slice at a time, between
    // events (AddListRowsLater); what is selected is there at once.
    addListRows(rowsLater_ ? std::min(count, std::max(listedRows_, session_.selected() + 1)) : count);
    // The same list: only the marks may have changed.
    for (int i = 0; i < listedRows_; ++i) {
      const Qt::CheckState want = items[i].checked ? Qt::Checked : Qt::Unchecked;
      QListWidgetItem* item = ReportListBox->item(i);
      if (item->checkState() != want) item->setCheckState(want);
    }
  }
  const int selected = session_.selected();
  if (ReportListBox->currentRow() != selected) {
    if (selected >= 0 && selected < ReportListBox->count())
      ReportListBox->setCurrentRow(selected);
    else
      ReportListBox->setCurrentRow(-1);
  }
}

void TMainForm::addListRows(int rows) {
  const std::vector<pm::ListItem>& items = session_.items();
  const int from = listedRows_;
  if (rows <= from) return;
  // Thousands of items go in as one insertion, and as the view lays new
  // rows out and paints them afresh, their flags and marks need not be
  // announced one by one.
  QStringList names;
  names.reserve(rows - from);
  for (int i = from; i < rows; ++i) names.append(FromCp437(items[static_cast<std::size_t>(i)].name));
  ReportListBox->insertItems(from, names);
  const QSignalBlocker quiet(ReportListBox->model());
  for (int i = from; i < rows; ++i) {
    QListWidgetItem* item = ReportListBox->item(i);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(items[static_cast<std::size_t>(i)].checked ? Qt::Checked : Qt::Unchecked);
  }
  listedRows_ = rows;
  markWatchedRows(from, rows);
}

void TMainForm::AddListRowsLater() {
  // A slice small enough that a click waits for it no longer than for its
  // own report.
  constexpr int kSlice = 2048;
  const int count = static_cast<int>(session_.items().size());
  rowsLater_ = listedRows_ < count;
  if (!rowsLater_) return;
  addListRows(std::min(count, listedRows_ + kSlice));
  QTimer::singleShot(0, this, [this] { AddListRowsLater(); });
}

void TMainForm::refreshView() {
  if (shownView_ == session_.view_version()) return;
  shownView_ = session_.view_version();
  MainMemo->setExtraSelections({});  // a find's mark belongs to the text it was found in
  MainMemo->setPlainText(pm::ReportViewText(session_.view_lines()));
}

// ---------------------------------------------------------------- commands

std::string TMainForm::Command(const std::function<void()>& command) {
  // After the close sequence the report files are gone: a dialog that was
  // open when the end came must not act on them.
  if (closed_) return {};
  FinishStartUp();  // these commands work on the report files
  return Browse(command);
}

std::string TMainForm::Browse(const std::function<void()>& command) {
  if (closed_) return {};
  std::string failure;
  try {
    command();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  refresh();
  // A report that could not be shown from the text waited for its file.
  ShowMessages(session_.TakeLateMessages());
  if (!failure.empty()) ShowMessage(this, FromUtf8(failure));
  return failure;
}

void TMainForm::ShowPrintOutcome(const QString& text) {
  statusBar()->clearMessage();  // a passing message would hide the line
  PrintStatusLine->setText(text);
  PrintStatusLine->repaint();
}

void TMainForm::ShowMessages(const std::vector<std::string>& messages) {
  for (const std::string& m : messages) ShowMessage(this, FromUtf8(m));
}

void TMainForm::DirtyUp() {
  std::vector<std::string> messages;
  Command([&] { messages = session_.StartUp(firstViewEarly_); });
  // The printer kept from the last run is gone: say where printing goes.
  if (!session_.printer_note().empty()) ShowPrintOutcome(FromUtf8(session_.printer_note()));
  // A first start says where the day's file goes; the view keeps its ruler.
  if (const std::string hint = session_.NoDayText(); !hint.empty()) {
    ShowPrintOutcome(FromUtf8(hint));
  } else if (session_.printer_note().empty() && !session_.items().empty()) {
    // Otherwise the day and how much of it is listed and checked.
    ShowPrintOutcome(FromCp437(session_.DayCountText()));
  }
  ShowMessages(messages);
}

void TMainForm::BeginWritingReportFiles() {
  if (closed_ || !session_.report_files_pending()) return;
  session_.StartWritingReportFiles();
  // The rest of the list goes into the list box while the files are written.
  AddListRowsLater();
}

void TMainForm::FinishStartUp() {
  if (!session_.report_files_pending()) return;
  // Still being written when a command needs them: a moment's wait.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<std::string> messages = session_.FinishStartUp();
  QApplication::restoreOverrideCursor();
  refresh();
  ShowMessages(messages);
}

void TMainForm::CleanUp() {
  if (closed_) return;
  std::vector<std::string> messages;
  Command([&] { messages = session_.Close(); });
  closed_ = true;
  ShowMessages(messages);
}

void TMainForm::CloseNow() {
  // Asked by the system (a signal, the session's end): nobody may be there
  // to answer a message box, so none is shown. What the close could not
  // fold back stays as it is; the settings are written; the reasons go to
  // standard error.
  if (!closed_) {
    closed_ = true;
    std::fprintf(stderr, "pacemark: closing at the system's request\n");
    std::vector<std::string> messages;
    try {
      messages = session_.Close();
    } catch (const std::exception& e) {
      messages.push_back(e.what());
    }
    for (const std::string& m : messages) std::fprintf(stderr, "pacemark: %s\n", m.c_str());
  }
  hide();
  QCoreApplication::quit();
}

void TMainForm::closeOnEndRequests() {
  closeSignals_ = std::make_unique<pm::CloseSignals>([this] { CloseNow(); });
  // The session manager may end the program without closing the window;
  // whichever comes first folds the reports back.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { CloseNow(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { CleanUp(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The window closes whatever the close sequence met: it has shown why.
  CleanUp();
  event->accept();
}

void TMainForm::ReportBoxClick(int row) {
  if (updating_ || row < 0) return;
  Browse([&] { session_.SelectItem(row); });
}

void TMainForm::ReportListBoxCheck(QListWidgetItem* item) {
  if (updating_) return;
  const int row = ReportListBox->row(item);
  const bool on = item->checkState() == Qt::Checked;
  Browse([&] { session_.SetChecked(row, on); });
}

void TMainForm::ReportListBoxKeyPress() {
  Browse([&] { session_.Backspace(); });
}

void TMainForm::CheckAllClick() {
  Browse([&] { session_.CheckAll(); });
}

void TMainForm::ClearAllClick() {
  Browse([&] { session_.ClearAll(); });
}

void TMainForm::ListBox1MouseDown() {
  Browse([&] { session_.RemakeShortcut(); });
}

void TMainForm::ListBox1MouseUp() {
  Browse([&] { session_.ClearPrintStatus(); });
}

void TMainForm::FontSelectClick() {
  const int position = FontSelect->position();
  Browse([&] { session_.ChangePrintMode(position); });
}

void TMainForm::SpinFontDblClick() {
  // Either dialog may change the printer: the next start keeps it.
  if (pm::IsPclMode(session_.print_mode())) {
    if (printerXForm_)
      Browse([&] {
        printerXForm_->Run();
        session_.KeepPrinterChoice();
      });
    return;
  }
  QPrinter* printer = driverPrinter_ ? driverPrinter_() : nullptr;
  if (!printer || printers_.CurrentIndex() < 0) {
    ShowMessage(this, FromUtf8(printers_.NoPrinterMessage()));
    return;
  }
  QStringList raw_queues;
  for (const std::string& name : printers_.Names())
    if (printers_.KindOf(name) == pm::QueueKind::kRaw) raw_queues << FromUtf8(name);
  PickDriverPrinter(printer, raw_queues, this);
  Browse([&] { session_.KeepPrinterChoice(); });
  // A raw queue chosen for a WIN mode is said now, not first by PRINT's
  // refusal (the system's own dialog, where it is one, cannot mark it).
  const std::string chosen = printers_.CurrentName();
  if (!chosen.empty() && printers_.KindOf(chosen) == pm::QueueKind::kRaw)
    ShowPrintOutcome(FromUtf8(pm::RawQueueText(chosen)));
}

void TMainForm::PreviewClick() {
  FinishStartUp();
  if (!session_.AnyChecked()) {
    // As PRINT: nothing is written and nothing opens; the window says why.
    ShowPrintOutcome(FromUtf8(pm::kNothingCheckedText));
    return;
  }
  std::unique_ptr<pm::JobPreview> preview;
  Command([&] { preview = session_.PreviewCheckedReports(pm::StampNow()); });
  if (!preview) return;
  QPrinter* driver = driverPrinter_ && printers_.CurrentIndex() >= 0 ? driverPrinter_() : nullptr;
  const bool print =
      RunPrintPreview(*preview, driver, FromUtf8(printers_.CurrentName()), FromCp437(session_.race_date()), this);
  preview.reset();  // its files go before PRINT makes its own
  if (print) PrintButtonClick();
}

void TMainForm::PrintButtonClick() {
  FinishStartUp();  // the count is of the report files there
  if (!session_.AnyChecked()) ShowPrintOutcome(FromUtf8(pm::kNothingCheckedText));
  // Disabled while the job runs; the session says how it ends.
  PrintButton->setEnabled(false);
  PrintButton->repaint();
  const int count = session_.CheckedReportCount();
  if (count > 0) ShowPrintOutcome(count == 1 ? tr("Printing 1 report...") : tr("Printing %1 reports...").arg(count));
  pm::PrintedJob job;
  const std::string failure = Command([&] { job = session_.PrintCheckedReports(pm::StampNow()); });
  if (count == 0) return;
  const QString queue = FromUtf8(job.printer.empty() ? printers_.CurrentName() : job.printer);
  const std::string what = count == 1 ? std::string("1 report") : std::to_string(count) + " reports";
  ShowPrintOutcome(
      FromUtf8(failure.empty() ? pm::JobOutcomeText(what, queue.toStdString(), job.route, job.fate) : failure));
}

void TMainForm::Quickie() {
  FinishStartUp();
  if (!session_.HasViewToPrint()) {
    ShowPrintOutcome(FromUtf8(pm::kNothingOnViewText));
    return;
  }
  PrintButton->setEnabled(false);
  PrintButton->repaint();
  ShowPrintOutcome(tr("Printing the current view..."));
  pm::PrintedJob job;
  const std::string failure = Command([&] { job = session_.PrintCurrentView(); });
  const QString queue = FromUtf8(job.printer.empty() ? printers_.CurrentName() : job.printer);
  ShowPrintOutcome(FromUtf8(
      failure.empty() ? pm::JobOutcomeText("the current view", queue.toStdString(), job.route, job.fate) : failure));
}

void TMainForm::PrintDuzaClick() {
  const bool two_up = duzaOpts_ && duzaOpts_->x2Checked();
  // The line tells this job's outcome, not the one before.
  ShowPrintOutcome(tr("Printing the schedule..."));
  pm::PrintedJob job;
  const std::string failure = Command([&] { job = session_.PrintSchedule(two_up); });
  if (!failure.empty())
    ShowPrintOutcome(FromUtf8(failure));
  else if (!job.sent)
    ShowPrintOutcome(tr("No schedule line for the checked reports' tracks: nothing was printed."));
  else
    ShowPrintOutcome(FromUtf8(pm::JobOutcomeText("the schedule", job.printer, job.route, job.fate)));
}

void TMainForm::optionsClick() {
  if (duzaOpts_) duzaOpts_->Run();
}

void TMainForm::OptionsMenuClick() {
  if (!optionsForm_) return;
  bool applied = false;
  Command([&] { applied = optionsForm_->Run(); });
  // After OK the user goes on in the rebuilt list.
  if (applied) ReportListBox->setFocus();
}

bool TMainForm::AskArchiveName(const QString& caption, const QString& prompt, std::string& name) {
  for (;;) {
    bool ok = false;
    const QString answer = InputBox(this, caption, prompt, &ok);
    // Cancel gives back the initial text, which is empty.
    if (!ok || answer.isEmpty()) return false;
    name = ToCp437(answer);
    // A name the rule refuses is asked for again, without a word.
    if (pm::ArchiveNameOk(name)) return true;
  }
}

void TMainForm::SaveButtonClick() {
  std::string name;
  if (!AskArchiveName(tr("Save File"), tr("Save Pacemark.TXT as: "), name)) return;
  Command([&] { session_.ArchiveSave(name); });
}

void TMainForm::LoadButtonClick() {
  std::string name;
  if (!AskArchiveName(tr("Load File"), tr("Load Pacemark.TXT from: "), name)) return;
  Command([&] { session_.ArchiveLoad(name); });
}

void TMainForm::MenuEditClick() {
  FinishStartUp();  // the editor opens the report's file
  // With no report selected the session says so, and nothing opens.
  std::filesystem::path file;
  std::string bytes;
  try {
    bytes = session_.ScratchLoad(file);
  } catch (const std::exception& e) {
    ShowMessage(this, FromUtf8(e.what()));
    return;
  }
  if (!editForm_ || !editForm_->Edit(bytes)) return;
  Command([&] { session_.ScratchCommit(file, bytes); });
  ReportListBox->setFocus();
}

void TMainForm::FindClick() { FindBar->Open(); }

void TMainForm::MovePane(int direction) {
  QList<QWidget*> panes{ReportListBox, MainMemo};
  if (FindBar->isVisible()) panes << FindBar;
  QWidget* focus = QApplication::focusWidget();
  int at = -1;
  for (int i = 0; i < panes.size(); ++i)
    if (focus && (focus == panes[i] || panes[i]->isAncestorOf(focus))) at = i;
  const int count = static_cast<int>(panes.size());
  QWidget* next = at < 0 ? ReportListBox : panes[(at + direction + count) % count];
  if (next == FindBar)
    FindBar->FocusField();
  else
    next->setFocus(Qt::OtherFocusReason);
}

bool TMainForm::ViewKey(const QKeyEvent* key) {
  QScrollBar* down = MainMemo->verticalScrollBar();
  QScrollBar* across = MainMemo->horizontalScrollBar();
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  if (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) return false;
  switch (key->key()) {
    case Qt::Key_Escape: ReportListBox->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Up: down->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Down: down->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_PageUp: down->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown: down->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Left: across->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: across->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Home: (ctrl ? down : across)->triggerAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: (ctrl ? down : across)->triggerAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
  }
}

void TMainForm::KeyboardClick() {
  const std::pair<const char*, const char*> keys[] = {
      {"F6, Shift+F6", "the next or the previous pane: the list, the report, the find bar"},
      {"Tab, Shift+Tab", "the next or the previous control"},
      {"Arrows", "in the list: another report; in the report: scroll"},
      {"PageUp, PageDown", "in the report: a page up or down"},
      {"Ctrl+Home, Ctrl+End", "in the report: its top or its foot"},
      {"Escape", "from the report or the find bar back to the list"},
      {"Space", "in the list: check or clear the selected report"},
      {"Backspace", "in the list: back to the report shown before"},
      {"Alt+K, Alt+R", "check every report, clear every mark"},
      {"Ctrl+P", "print the checked reports"},
      {"Alt+V", "preview what PRINT would print (Ctrl+S there saves a PDF)"},
      {"Ctrl+F, F3, Shift+F3", "find in the day, the next match, the match before"},
      {"Ctrl+W", "watch the text selected in the report (or the find bar's text)"},
      {"F4, Shift+F4", "the next or the previous place of a watched name"},
      {"Ctrl+plus, Ctrl+minus, Ctrl+0", "the report's text larger, smaller, as designed"},
      {"Enter, Space", "on a button: press it; on the mode arrows: the printer options"},
      {"F1", "the help menu"},
      {"Alt+A, Alt+S, Alt+O", "the Archive menu, ScratchX, Options"},
      {"Ctrl+Q", "close Pacemark"},
  };
  QString table = QStringLiteral("<table cellspacing=\"4\">");
  for (const auto& [key, what] : keys)
    table +=
        QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(tr(key).toHtmlEscaped(), tr(what).toHtmlEscaped());
  table += QStringLiteral("</table>");
  ShowMessage(this, table, tr("Keyboard"));
}

void TMainForm::ZoomView(int steps) {
  constexpr int kStep = 2;  // pixels
  const int pixels = session_.view_pixels() + steps * kStep;
  Browse([&] { session_.SetViewPixels(pixels); });
}

void TMainForm::ZoomViewReset() {
  Browse([&] { session_.SetViewPixels(pm::kViewPixelsDefault); });
}

void TMainForm::WTFClick() {
  Browse([&] { session_.HelpOpened(); });
}

void TMainForm::WTFClickA() {
  Browse([&] { session_.HelpA(); });
}

void TMainForm::WTFClickE() {
  Browse([&] { session_.HelpE(); });
}

// ---------------------------------------------------------------- events

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (MainMemo && watched == MainMemo->viewport() && event->type() == QEvent::Paint) {
    if (!writingBegun_ && session_.report_files_pending()) {
      writingBegun_ = true;
      QTimer::singleShot(0, this, [this] { BeginWritingReportFiles(); });
    }
    if (!painted_) {
      painted_ = true;
      if (watchMarksWanted_) QTimer::singleShot(0, this, [this] { refreshWatchMarks(); });
    }
  }
  if (MainMemo && watched == MainMemo->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One step per notch of the wheel; a touchpad's small deltas add up.
      wheelZoom_ += wheel->angleDelta().y();
      const int steps = wheelZoom_ / QWheelEvent::DefaultDeltasPerStep;
      wheelZoom_ -= steps * QWheelEvent::DefaultDeltasPerStep;
      if (steps) ZoomView(steps);
      return true;
    }
  }
  if (watched == MainMemo && event->type() == QEvent::KeyPress && ViewKey(static_cast<QKeyEvent*>(event))) return true;
  if (watched == ReportListBox && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    ReportListBoxKeyPress();
    return false;  // the list still gets the key
  }
  if (ListBox1 && watched == ListBox1->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) ListBox1MouseDown();
    if (event->type() == QEvent::MouseButtonRelease) ListBox1MouseUp();
  }
  if (watched == SpinFont &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    SpinFontDblClick();
    return true;
  }
  if (watched == FontSelect && event->type() == QEvent::KeyPress) {
    // Enter or Space on the mode arrows opens what a click on the mode's
    // label opens.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      SpinFontDblClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
