// The backend of a driver job into a PDF file with no printer named: the
// PDF canvas in this process, as no printing library is needed for it. It
// knows no printers (a job into a file goes to none) and spools nothing.
#include "cli/print_backend.h"
#include "platform/pdf/pdf_canvas.h"
#include "print/job_control.h"

namespace pm::cli {
namespace {

class PdfFileBackend : public PrintBackend, private Printers {
 public:
  Printers& printers() override { return *this; }
  RawSpooler& spooler() override { return no_spooler_; }
  void SetDriverOutput(const std::filesystem::path& file) override { pdf_.SetFile(file); }
  std::unique_ptr<Canvas> PdfCanvas(const std::filesystem::path& file, PdfPaper paper) override {
    return std::make_unique<pm::PdfCanvas>(file, paper);
  }

 private:
  // Printers
  std::vector<std::string> Names() override { return {}; }
  int CurrentIndex() override { return -1; }
  void SetCurrent(int) override {}
  std::string CurrentName() override { return {}; }
  Canvas& DriverCanvas() override { return pdf_; }

  pm::PdfCanvas pdf_{std::filesystem::path()};
  UnavailableSpooler no_spooler_{kNoPrinterText};
};

}  // namespace

std::unique_ptr<PrintBackend> MakePdfFileBackend() { return std::make_unique<PdfFileBackend>(); }

}  // namespace pm::cli
