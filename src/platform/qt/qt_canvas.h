// The driver printer's canvas: QPainter on a QPrinter it is handed (a system
// (CUPS) printer, a PDF file, or the print preview's printer).
#pragma once
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <memory>
#include <string>

#include "print/canvas.h"
#include "print/page_recorder.h"
#include "print/pdf_paper.h"

namespace pm {

class QtPrinterCanvas : public Canvas {
 public:
  // Paints on `printer`, which outlives the canvas. Starts with no target:
  // BeginDoc fails with "No printer is installed." until one is chosen, or
  // UsePrinterAsIs says the printer is set up already. Needs a
  // QGuiApplication.
  explicit QtPrinterCanvas(QPrinter& printer);
  ~QtPrinterCanvas() override;
  QtPrinterCanvas(const QtPrinterCanvas&) = delete;
  QtPrinterCanvas& operator=(const QtPrinterCanvas&) = delete;

  // Prints on the system printer `name` at 600 dpi, on its own default
  // paper unless `keep_paper` (the printer dialog chose it); an empty name
  // means there is none.
  void SelectPrinter(const std::string& name, bool keep_paper = false);
  // Prints into the PDF file `file`, on Letter paper (unless told) at `dpi`.
  void SelectPdf(const std::filesystem::path& file, int dpi = 600, PdfPaper paper = PdfPaper::kLetter);
  // Paints on the printer as its owner set it up (the print preview's).
  void UsePrinterAsIs();

  // The printer itself, for the standard printer dialog.
  QPrinter& printer() { return printer_; }

  void SetOrientation(Orientation o) override;
  int PrintableWidth() override;
  int PrintableHeight() override;
  int Resolution() override;
  // PrinterError with a clear text when the document cannot begin.
  void BeginDoc() override;
  void SetFont(const std::string& name, int points, bool bold) override;
  // The text's top-left corner at (x, y) of the printable area, so its
  // baseline is at y + the font's ascent.
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  void SetJobName(const std::string& utf8) override;
  // The job number the print service gave the document last ended on a
  // system printer (looked up by its name, as Qt keeps it to itself).
  int LastJobId() override { return last_job_id_; }

 private:
  QPrinter& printer_;
  std::unique_ptr<QPainter> painter_;
  QFont font_;
  enum class Target { kNone, kSystem, kPdf, kAsIs };
  Target target_ = Target::kNone;
  std::string printer_name_;  // the system printer chosen
  bool known_ = false;        // Qt accepted that name
  int last_job_id_ = 0;
};

// The font QtPrinterCanvas draws with for a layout's font name and size.
QFont LayoutFont(const std::string& name, int points, bool bold);

// Draws one recorded page as QtPrinterCanvas would have drawn it on the
// printer: `painter` works in that printer's device pixels, origin at its
// printable area, on a device whose resolution is the printer's (so that the
// points of a font come out as many pixels).
void PaintRecordedPage(const RecordedPages& pages, int page, QPainter& painter);

}  // namespace pm
