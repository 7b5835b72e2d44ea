// The raw printing backend: the printers as CUPS lists them and raw jobs
// through CUPS, with no toolkit loaded.
#include "cli/print_backend.h"
#include "platform/posix/cups_printers.h"
#include "platform/posix/cups_spooler.h"

namespace pm::cli {
namespace {

class RawBackend : public PrintBackend {
 public:
  pm::Printers& printers() override { return printers_; }
  pm::RawSpooler& spooler() override { return spooler_; }
  void SetDriverOutput(const std::filesystem::path&) override {}
  std::unique_ptr<pm::Canvas> PdfCanvas(const std::filesystem::path&, PdfPaper) override {
    throw pm::PrinterError("PDF files need the Qt printer.");
  }

 private:
  pm::CupsPrinters printers_;
  pm::CupsSpooler spooler_;
};

}  // namespace

std::unique_ptr<PrintBackend> MakeRawBackend() { return std::make_unique<RawBackend>(); }

}  // namespace pm::cli
