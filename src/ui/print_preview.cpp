/*
 * Shows a print job page by page before it is printed and can save it as a PDF. Jobs come in two
 * kinds, and much of the code branches on that: PCL jobs hold finished sheets, while the others
 * are laid out on a QPrinter that serves the view only for its measurements. RunPrintPreview sets
 * up that printer, then builds PreviewPages, which records the layout once and paints single pages
 * on demand through a small cache. Failures in layout and saving travel as text. Choosing Print
 * only ends the dialog with true; the printing is left to the caller.
 */
#include "ui/print_preview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_pcl_painter.h"
#include "platform/qt/qt_text.h"
#include "print/job_preview.h"
#include "ui/message_box.h"

namespace {

constexpr int kDeviceDpi = 600;  // the driver layouts' device
// Counted per page and scale. Raising it costs memory: a page of 5100 by 6600 dots at a scale of
// 0.2 is 1020 by 1320 pixels, about 5.4 MB at four bytes each.
constexpr std::size_t kPagesKept = 4;
constexpr int kMargin = 12;  // around the page, in widget pixels

}  // namespace

PreviewPages::PreviewPages(const pm::JobPreview& preview, QPrinter& printer, std::string& failure, QWidget* parent)
    : QWidget(parent), preview_(preview), printer_(printer) {
  setObjectName(QStringLiteral("PreviewPages"));
  if (preview_.pcl()) return;
  // The layout alone, with no painting: it gives the page count and what
  // each page holds; the painting waits until a page is shown.
  try {
    pm::QtPrinterCanvas geometry(printer_);
    geometry.UsePrinterAsIs();
    pm::PageRecorder recorder(geometry);
    preview_.Render(recorder);
    pages_ = std::move(recorder.pages());
  } catch (const std::exception& e) {
    // The pages are then never stored, so the page count is 0 and the view shows a blank sheet.
    if (failure.empty()) failure = e.what();
  }
}

int PreviewPages::pageCount() const {
  return static_cast<int>(preview_.pcl() ? preview_.sheets().size() : pages_.pages.size());
}

void PreviewPages::setCurrentPage(int page) {
  // Numbers out of range are pulled in, so going back from page 1 or on from the last page changes
  // nothing. The inner max serves a job without pages, where the upper bound would be 0, and
  // std::clamp is undefined when it lies below the lower one.
  page = std::clamp(page, 1, std::max(1, pageCount()));
  // This also ends the round trip with the spin box: pageChanged sets the box, whose valueChanged
  // calls back with the same page.
  if (page == current_) return;
  current_ = page;
  update();
  emit pageChanged(page);
}

void PreviewPages::fitInView() {
  zoom_ = 1.0;
  // Without a minimum, the scroll area sizes the widget to its viewport, and paintEvent fits the
  // page to the widget.
  setMinimumSize(0, 0);
  update();
}

void PreviewPages::zoomIn() {
  // Zooming works through the widget's size, since paintEvent scales the page to fill it. From 800
  // by 900, one step asks for a minimum of 1000 by 1125, and the scroll area shows bars for what
  // does not fit.
  const QSize fitted = size();
  zoom_ = std::min(zoom_ * 1.25, 8.0);
  setMinimumSize(fitted * 1.25);
  update();
}

void PreviewPages::zoomOut() {
  if (zoom_ <= 1.0) return fitInView();
  zoom_ = std::max(zoom_ / 1.25, 1.0);
  setMinimumSize(size() / 1.25);
  update();
}

QString PreviewPages::pageText(int page) const {
  QString text;
  // Pages count from 1 and the vectors from 0; a page outside the job gives an empty text.
  if (page < 1 || page > pageCount()) return text;
  if (preview_.pcl()) {
    for (const pm::PclText& t : preview_.sheets()[page - 1].texts) text += pm::FromCp437(t.text) + QLatin1Char('\n');
  } else {
    for (const pm::RecordedText& t : pages_.pages[page - 1]) text += pm::FromCp437(t.text) + QLatin1Char('\n');
  }
  return text;
}

QSizeF PreviewPages::PaperSize() const {
  if (preview_.pcl()) {
    // With no sheet to measure, a fixed size lets paintEvent still work out a scale.
    if (preview_.sheets().empty()) return {6120, 7920};
    const pm::PclPageGeometry g = pm::GeometryOf(preview_.sheets()[current_ - 1]);
    return {double(g.width), double(g.height)};
  }
  // The whole paper with its margins, in device pixels: Letter at 600 dots per inch is 5100 by
  // 6600.
  return printer_.paperRect(QPrinter::DevicePixel).size();
}

QImage PreviewPages::Render(int page, double scale) const {
  // The scale is part of the key and must match exactly, so a resize or zoom paints new images and
  // the old ones drop out at the back.
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (it->first == std::make_pair(page, scale)) {
      // Moves the page found to the front without copying its image, so the one dropped from the
      // back is the one unused for longest.
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
  QSizeF paper = PaperSize();
  // PaperSize measures the current page, but this may be painting the next one, whose sheet can
  // have another size.
  if (preview_.pcl() && page >= 1 && page <= pageCount()) {
    const pm::PclPageGeometry g = pm::GeometryOf(preview_.sheets()[page - 1]);
    paper = QSizeF(g.width, g.height);
  }
  // At least 1 by 1, since an image without pixels is null and cannot be painted on.
  QImage image((paper * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (page >= 1 && page <= pageCount()) {
    if (!preview_.pcl()) {
      // The fonts' points come out as many pixels as on the printer.
      const int per_meter = qRound(printer_.resolution() / 0.0254);
      image.setDotsPerMeterX(per_meter);
      image.setDotsPerMeterY(per_meter);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    if (preview_.pcl()) {
      pm::PaintPclSheet(preview_.sheets()[page - 1], painter);
    } else {
      // The recorded positions start at the corner of the printable area and the image at the
      // corner of the paper, so the margins are added here.
      painter.translate(printer_.pageRect(QPrinter::DevicePixel).topLeft());
      pm::PaintRecordedPage(pages_, page - 1, painter);
    }
  }
  // The painter is gone by now, so the image is finished. QImage shares its pixels, and neither
  // the cache entry nor the returned value copies them.
  cache_.emplace_front(std::make_pair(page, scale), image);
  if (cache_.size() > kPagesKept) cache_.pop_back();
  return image;
}

void PreviewPages::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  const QSizeF paper = PaperSize();
  if (paper.isEmpty()) return;
  // The smaller ratio keeps the whole page in sight. For a widget of 824 by 1344 and paper of 5100
  // by 6600 the ratios are 800 / 5100 = 0.157 and 1320 / 6600 = 0.2, so 0.157 is taken.
  const double scale = std::min((width() - 2 * kMargin) / paper.width(), (height() - 2 * kMargin) / paper.height());
  // A widget no larger than its two margins leaves no room for a page.
  if (scale <= 0) return;
  const QImage page = Render(current_, scale);
  painter.drawImage(QPoint((width() - page.width()) / 2, (height() - page.height()) / 2), page);
  // The next page, painted while nothing else is to be done, turns at once.
  if (current_ < pageCount())
    QTimer::singleShot(0, this, [this, next = current_ + 1, scale] {
      // The image returned is dropped on purpose: the call is made for its cache entry, which the
      // next page's paint finds if the scale is still the same.
      if (next <= pageCount()) Render(next, scale);
    });
}

// A PCL job is named after its first sheet, or Letter if it has none; any other job after the page
// layout of the printer it is shown on.
QString PreviewTitle(const pm::JobPreview& preview, const QPrinter& shown_on, const QString& printer) {
  QString paper;
  if (preview.pcl())
    paper = !preview.sheets().empty() && preview.sheets().front().legal ? QStringLiteral("Legal")
                                                                        : QStringLiteral("Letter");
  else
    switch (shown_on.pageLayout().pageSize().id()) {
      // The short names the papers go by here ("Letter / ANSI A" says more).
      case QPageSize::Letter: paper = QStringLiteral("Letter"); break;
      case QPageSize::Legal: paper = QStringLiteral("Legal"); break;
      case QPageSize::A4: paper = QStringLiteral("A4"); break;
      default: paper = shown_on.pageLayout().pageSize().name();
    }
  const QString where = printer.isEmpty() ? QCoreApplication::translate("PrintPreview", "no printer") : printer;
  // Both values go in with one call; with chained calls, a "%2" within a printer's name would be
  // taken for a placeholder.
  return QCoreApplication::translate("PrintPreview", "Print Preview - %1, %2").arg(where, paper);
}

// A failure is kept to be told once the preview is back in the window's
// hands: an exception must not cross Qt's code.
void PaintPreview(const pm::JobPreview& preview, QPrinter* printer, std::string& failure) {
  try {
    if (preview.pcl()) {
      pm::PaintPclSheets(preview.sheets(), *printer);
    } else {
      pm::QtPrinterCanvas canvas(*printer);
      canvas.UsePrinterAsIs();
      preview.Render(canvas);
    }
  } catch (const std::exception& e) {
    // The first failure stands; a text already there is not replaced.
    if (failure.empty()) failure = e.what();
  }
}

void SetUpPreviewPrinter(QPrinter& printer, const pm::JobPreview& preview, const QPrinter* driver) {
  printer.setOutputFormat(QPrinter::PdfFormat);  // never sent anywhere: the preview only draws on it
  if (preview.pcl()) return;                     // the sheets set their paper themselves
  // The driver's paper, orientation and margins decide where the pages break, so they are taken
  // over; without a driver the preview assumes Letter.
  if (driver)
    printer.setPageLayout(driver->pageLayout());
  else
    printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setResolution(kDeviceDpi);
}

bool RunPrintPreview(const pm::JobPreview& preview, const QPrinter* driver, const QString& printer_name,
                     const QString& race_date, QWidget* parent) {
  // Declared before the dialog and so destroyed after it, as the PreviewPages inside the dialog
  // uses it to the end. It must also be set up before PreviewPages is built, whose constructor
  // lays the job out on it.
  QPrinter printer(QPrinter::HighResolution);
  SetUpPreviewPrinter(printer, preview, driver);
  std::string failure;
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  // A free function has no class to give the translation context, so it is named here.
  const auto tr = [](const char* text) { return QCoreApplication::translate("PrintPreview", text); };

  auto* pages = new PreviewPages(preview, printer, failure);
  dialog.setWindowTitle(PreviewTitle(preview, printer, printer_name));
  auto* bar = new QToolBar(&dialog);
  auto* scroll = new QScrollArea(&dialog);
  scroll->setWidget(pages);
  // The page widget fills the viewport unless its minimum is larger, which fitting and zooming
  // both rely on.
  scroll->setWidgetResizable(true);
  scroll->setAlignment(Qt::AlignCenter);
  // What the last save did.
  auto* status = new QStatusBar(&dialog);
  status->setObjectName(QStringLiteral("PreviewStatus"));
  status->setSizeGripEnabled(false);
  auto* said = new QLabel(status);
  said->setObjectName(QStringLiteral("PreviewStatusLine"));
  status->addWidget(said, 1);
  QPalette failedPalette = said->palette();
  failedPalette.setColor(QPalette::WindowText, QColor(160, 0, 0));
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(scroll, 1);
  layout->addWidget(status);

  // The handlers may hold references to this function's locals because they run while
  // dialog.exec() below is under way.
  const auto add = [&](const char* name, const char* text, const QKeySequence& key, auto&& run) {
    QAction* action = bar->addAction(tr(text));
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, &dialog, run);
    return action;
  };
  // Print and Save PDF first: they stay in sight however narrow the bar.
  // PRINT itself prints, so printing from here gives what PRINT gives.
  bool print = false;
  add("PreviewPrint", "Print", QKeySequence::Print, [&] {
    // Only the wish is noted; closing the dialog in another way leaves it false.
    print = true;
    dialog.accept();
  });
  add("SavePdf", "Save PDF...", QKeySequence(Qt::CTRL | Qt::Key_S), [&] {
    const QString title = QStringLiteral("Pacemark ") + race_date;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog ask(&dialog, tr("Save PDF"),
                    QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(title + QStringLiteral(".pdf")),
                    tr("PDF files (*.pdf)"));
    ask.setObjectName(QStringLiteral("SavePdfDialog"));
    ask.setAcceptMode(QFileDialog::AcceptSave);
    ask.setOption(QFileDialog::DontUseNativeDialog);
    ask.setDefaultSuffix(QStringLiteral("pdf"));
    if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty()) return;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(ask.selectedFiles().front());
    pdf.setDocName(title);  // the PDF's title
    // Layout and resolution must equal the preview's, or the saved pages would break elsewhere
    // than those on the screen.
    pdf.setPageLayout(printer.pageLayout());
    pdf.setResolution(printer.resolution());
    std::string saved_failure;
    PaintPreview(preview, &pdf, saved_failure);
    const QString path = QDir::toNativeSeparators(pdf.outputFileName());
    // A file that could not be written need not raise an exception, so the file itself is looked
    // for.
    if (saved_failure.empty() && !QFileInfo(pdf.outputFileName()).isFile())
      saved_failure = tr("Cannot create file \"%1\".").arg(path).toStdString();
    // The default palette takes away the red of an earlier failed save.
    said->setPalette(saved_failure.empty() ? QPalette() : failedPalette);
    const int count = pages->pageCount();
    said->setText(saved_failure.empty() ? (count == 1 ? tr("Saved 1 page to %1").arg(path)
                                                      : tr("Saved %1 pages to %2").arg(count).arg(path))
                                        : QString::fromStdString(saved_failure));
  });
  bar->addSeparator();

  add("PreviewFirst", "First page", QKeySequence(Qt::CTRL | Qt::Key_Home), [pages] { pages->setCurrentPage(1); });
  add("PreviewPrevious", "Previous page", QKeySequence(Qt::Key_PageUp),
      [pages] { pages->setCurrentPage(pages->currentPage() - 1); });
  auto* number = new QSpinBox(bar);
  number->setObjectName(QStringLiteral("PreviewPageNumber"));
  // Without pages the box still holds 1, in step with the clamp in setCurrentPage.
  number->setRange(1, std::max(1, pages->pageCount()));
  bar->addWidget(number);
  bar->addWidget(new QLabel(QStringLiteral(" / %1 ").arg(pages->pageCount()), bar));
  QObject::connect(number, &QSpinBox::valueChanged, pages, &PreviewPages::setCurrentPage);
  QObject::connect(pages, &PreviewPages::pageChanged, number, &QSpinBox::setValue);
  add("PreviewNext", "Next page", QKeySequence(Qt::Key_PageDown),
      [pages] { pages->setCurrentPage(pages->currentPage() + 1); });
  add("PreviewLast", "Last page", QKeySequence(Qt::CTRL | Qt::Key_End),
      [pages] { pages->setCurrentPage(pages->pageCount()); });
  bar->addSeparator();
  add("PreviewFit", "Fit page", QKeySequence(), [pages] { pages->fitInView(); });
  add("PreviewZoomIn", "Zoom in", QKeySequence::ZoomIn, [pages] { pages->zoomIn(); });
  add("PreviewZoomOut", "Zoom out", QKeySequence::ZoomOut, [pages] { pages->zoomOut(); });
  // Wide enough for the whole bar (within the screen): nothing of it hides
  // behind the bar's overflow.
  QSize opening(std::max(720, bar->sizeHint().width()), 900);
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    opening = opening.boundedTo(screen->availableGeometry().size() * 0.95);
  dialog.resize(opening);
  dialog.exec();
  // Holds a failure from the layout in the PreviewPages constructor, told only after the dialog
  // has closed.
  if (!failure.empty()) ShowMessage(parent, QString::fromStdString(failure));
  return print;
}
