// The driver printer's canvas: a QPrinter painted with QPainter, either on a
// system (CUPS) printer or into a PDF file.
#pragma once
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <memory>
#include <string>

#include "print/canvas.h"

namespace pm {

class QtPrinterCanvas : public Canvas {
 public:
  // Starts with no printer: BeginDoc fails with "No printer is installed."
  // until a target is chosen. Needs a QGuiApplication.
  QtPrinterCanvas();
  // Prints into the PDF file `pdf` (as SelectPdf).
  explicit QtPrinterCanvas(const std::filesystem::path& pdf, int dpi = 600);
  ~QtPrinterCanvas() override;

  // Prints on the system printer `name` on its own paper at 600 dpi; an
  // empty name means there is none.
  void SelectPrinter(const std::string& name);
  // Prints into the PDF file `file`, on Letter paper at `dpi`.
  void SelectPdf(const std::filesystem::path& file, int dpi = 600);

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

 private:
  QPrinter printer_;
  std::unique_ptr<QPainter> painter_;
  QFont font_;
  enum class Target { kNone, kSystem, kPdf };
  Target target_ = Target::kNone;
  std::string printer_name_;  // the system printer chosen
  bool known_ = false;        // Qt accepted that name
};

}  // namespace pm
