// The driver printer's canvas for PDF files and PDF print jobs: a PDF
// writer of our own (platform/pdf/pdf_file.h) that puts each page in the
// file as soon as it is drawn, with every line one text command in the
// embedded font, cut to the glyphs the document used, every page
// compressed. Memory stays flat at any number of pages: one page's content
// and a few bytes for each page written.
//
// The pages are those of the Qt printer's PDF: the paper at `dpi` device
// pixels to the inch, a 10-point margin on every side, text drawn in the font
// fontconfig matches for the name (bold "Courier New" is Liberation Mono
// Bold) at the whole pixel size and rounded ascent the toolkit gives it, so a
// line lands where it did.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "print/canvas.h"
#include "print/pdf_paper.h"

namespace pm {

class PdfCanvas : public Canvas {
 public:
  // Draws into `file`: written beside it and renamed over it at EndDoc, so
  // a file of that name is replaced only by a complete document.
  explicit PdfCanvas(const std::filesystem::path& file, PdfPaper paper = PdfPaper::kLetter, int dpi = 600);
  ~PdfCanvas() override;
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  // The next document goes into `file` instead (before BeginDoc).
  void SetFile(const std::filesystem::path& file) { file_ = file; }
  const std::filesystem::path& file() const { return file_; }
  // A paper of any size, portrait, in points (before BeginDoc).
  void SetPaperPoints(double width, double height);

  void SetOrientation(Orientation o) override;
  int PrintableWidth() override;
  int PrintableHeight() override;
  int Resolution() override { return dpi_; }
  // PrinterError when the file cannot be created.
  void BeginDoc() override;
  // A name without a monospaced face takes fontconfig's monospace one;
  // PrinterError only when there is no font at all.
  void SetFont(const std::string& name, int points, bool bold) override;
  void TextOut(int x, int y, std::string_view text) override;
  // FileError when the page could not be written.
  void NewPage() override;
  // FileError when the file could not be written, PrinterError for any other
  // failure of the PDF writer.
  void EndDoc() override;
  // Ends the document, leaving the file as it was.
  void Abort() override;
  void SetJobName(const std::string& utf8) override { title_ = utf8; }

  struct Doc;  // the document being written

 private:
  double PaperWidth() const;  // points, in the current orientation
  double PaperHeight() const;
  Doc& Begun();

  std::filesystem::path file_;
  double paper_width_, paper_height_;  // points, portrait
  int dpi_;
  Orientation orientation_ = Orientation::Portrait;
  std::string title_;
  std::string font_name_ = "Courier New";
  int font_points_ = 10;
  bool font_bold_ = false;
  std::unique_ptr<Doc> doc_;
};

}  // namespace pm
