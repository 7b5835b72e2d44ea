#include "ui/print_preview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

#include <exception>
#include <string>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_pcl_painter.h"
#include "print/job_preview.h"
#include "ui/message_box.h"

namespace {

constexpr int kDeviceDpi = 600;  // the driver layouts' device

QAction* PrintAction(QPrintPreviewDialog& dialog) {
  for (QToolBar* bar : dialog.findChildren<QToolBar*>())
    for (QAction* action : bar->actions())
      // The dialog's own caption for it, in the language the toolkit speaks.
      if (action->text().remove(QLatin1Char('&')) == QPrintPreviewDialog::tr("Print")) return action;
  return nullptr;
}

// The controls of the toolkit's preview that change only the preview: the
// paper, the orientation and its own printer set-up. PRINT follows none
// of them, so they go.
void RemoveControlsPrintIgnores(QPrintPreviewDialog& dialog) {
  const QStringList ignored{QPrintPreviewDialog::tr("Portrait"), QPrintPreviewDialog::tr("Landscape"),
                            QPrintPreviewDialog::tr("Page setup")};
  for (QToolBar* bar : dialog.findChildren<QToolBar*>())
    for (QAction* action : bar->actions())
      if (ignored.contains(action->text().remove(QLatin1Char('&')))) bar->removeAction(action);
}

}  // namespace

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
    if (failure.empty()) failure = e.what();
  }
}

void SetUpPreviewPrinter(QPrinter& printer, const pm::JobPreview& preview, const QPrinter* driver) {
  printer.setOutputFormat(QPrinter::PdfFormat);  // never sent anywhere: the preview only draws on it
  if (preview.pcl()) return;                     // the sheets set their paper themselves
  if (driver)
    printer.setPageLayout(driver->pageLayout());
  else
    printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setResolution(kDeviceDpi);
}

bool RunPrintPreview(const pm::JobPreview& preview, const QPrinter* driver, const QString& printer_name,
                     const QString& race_date, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPreviewPrinter(printer, preview, driver);
  std::string failure;
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  RemoveControlsPrintIgnores(dialog);
  dialog.setWindowTitle(PreviewTitle(preview, printer, printer_name));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&](QPrinter* p) { PaintPreview(preview, p, failure); });

  bool print = false;
  QToolBar* bar = nullptr;
  if (QAction* action = PrintAction(dialog)) {
    // PRINT itself prints, so printing from here gives what PRINT gives.
    QObject::disconnect(action, nullptr, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, &dialog, [&] {
      print = true;
      dialog.accept();
    });
    action->setObjectName(QStringLiteral("PreviewPrint"));
    for (QToolBar* b : dialog.findChildren<QToolBar*>())
      if (b->actions().contains(action)) bar = b;
  }
  if (!bar) bar = dialog.findChild<QToolBar*>();
  if (bar) {
    QAction* save = bar->addAction(QCoreApplication::translate("PrintPreview", "Save PDF..."));
    save->setObjectName(QStringLiteral("SavePdf"));
    QObject::connect(save, &QAction::triggered, &dialog, [&] {
      const QString title = QStringLiteral("Pacemark ") + race_date;
      const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      QFileDialog ask(&dialog, QCoreApplication::translate("PrintPreview", "Save PDF"),
                      QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(title + QStringLiteral(".pdf")),
                      QCoreApplication::translate("PrintPreview", "PDF files (*.pdf)"));
      ask.setObjectName(QStringLiteral("SavePdfDialog"));
      ask.setAcceptMode(QFileDialog::AcceptSave);
      ask.setOption(QFileDialog::DontUseNativeDialog);
      ask.setDefaultSuffix(QStringLiteral("pdf"));
      if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty()) return;
      QPrinter pdf(QPrinter::HighResolution);
      pdf.setOutputFormat(QPrinter::PdfFormat);
      pdf.setOutputFileName(ask.selectedFiles().front());
      pdf.setDocName(title);  // the PDF's title
      pdf.setPageLayout(printer.pageLayout());
      pdf.setResolution(printer.resolution());
      std::string saved_failure;
      PaintPreview(preview, &pdf, saved_failure);
      if (!saved_failure.empty()) ShowMessage(&dialog, QString::fromStdString(saved_failure));
    });
  }
  dialog.exec();
  if (!failure.empty()) ShowMessage(parent, QString::fromStdString(failure));
  return print;
}
