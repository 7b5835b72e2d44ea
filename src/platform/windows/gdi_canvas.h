// The driver printer's canvas on Windows without a toolkit: a GDI printer
// device context, drawn in "Courier New" as the layouts ask.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "print/canvas.h"

namespace pm {

class GdiPrinterCanvas : public Canvas {
 public:
  // Starts with no printer: BeginDoc fails with "No printer is installed."
  // until one is chosen.
  GdiPrinterCanvas() = default;
  ~GdiPrinterCanvas() override;
  GdiPrinterCanvas(const GdiPrinterCanvas&) = delete;
  GdiPrinterCanvas& operator=(const GdiPrinterCanvas&) = delete;

  // Prints on the printer `name` (its own paper and resolution); empty: none.
  void SelectPrinter(const std::string& name);
  // The driver's output goes into `file` instead of the printer; empty: the printer.
  void SetOutputFile(const std::filesystem::path& file) { output_ = file; }

  void SetOrientation(Orientation o) override;
  int PrintableWidth() override;
  int PrintableHeight() override;
  int Resolution() override;
  void BeginDoc() override;
  void SetFont(const std::string& name, int points, bool bold) override;
  // The text's top-left corner at (x, y) of the printable area.
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  void SetJobName(const std::string& utf8) override { job_name_ = utf8; }
  int LastJobId() override { return last_job_; }

 private:
  void* Dc();  // HDC for the printer in the current orientation; nullptr when there is none
  void ReleaseDc();
  void ApplyFont();

  std::string printer_;
  std::filesystem::path output_;
  Orientation orientation_ = Orientation::Portrait;
  void* dc_ = nullptr;    // HDC
  void* font_ = nullptr;  // HFONT
  std::string font_name_ = "Courier New";
  int points_ = 10;
  bool bold_ = false;
  bool in_doc_ = false;
  bool in_page_ = false;
  std::string job_name_;
  int job_ = 0;       // the document being printed
  int last_job_ = 0;  // the one last ended
};

}  // namespace pm
