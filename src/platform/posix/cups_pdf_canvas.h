// Driver printing on a CUPS queue through the PDF canvas: the job is drawn
// into a PDF on the queue's default paper and handed to CUPS as a PDF
// document, which the queue's filters print. The pages are those of a PDF
// file: one text command per line in the embedded font.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pdf/pdf_canvas.h"
#include "print/canvas.h"
#include "print/raw_spooler.h"

namespace pm {

class CupsPdfCanvas : public Canvas {
 public:
  CupsPdfCanvas();
  ~CupsPdfCanvas() override;

  // The queue ("queue" or "queue/instance") the next document goes to; an
  // empty name means there is none.
  void SelectPrinter(const std::string& name);

  void SetOrientation(Orientation o) override { pdf_.SetOrientation(o); }
  int PrintableWidth() override;
  int PrintableHeight() override;
  int Resolution() override { return pdf_.Resolution(); }
  // PrinterError with the no-printer sentence, or when the queue is gone.
  void BeginDoc() override;
  void SetFont(const std::string& name, int points, bool bold) override { pdf_.SetFont(name, points, bold); }
  void TextOut(int x, int y, std::string_view text) override { pdf_.TextOut(x, y, text); }
  void NewPage() override { pdf_.NewPage(); }
  // Writes the PDF and sends it; SpoolError when CUPS refuses it.
  void EndDoc() override;
  void Abort() override;
  void SetJobName(const std::string& utf8) override {
    job_name_ = utf8;
    pdf_.SetJobName(utf8);
  }
  int LastJobId() override { return last_job_.id; }
  JobFate LastJobFate() override { return last_job_.fate; }

 private:
  void ChoosePaper();  // the queue's default, once per printer

  std::string printer_;
  bool paper_chosen_ = false;
  std::filesystem::path file_;  // the job's PDF while it is drawn and sent
  PdfCanvas pdf_;
  std::string job_name_;
  SpooledJob last_job_;
};

}  // namespace pm
