// The raw printing backend: the printers as CUPS lists them, raw and IPP
// jobs through CUPS, and PDF jobs for the PCL pages drawn, with no toolkit
// loaded.
#include "cli/print_backend.h"
#include "platform/posix/cups_pdf_canvas.h"
#include "platform/posix/cups_printers.h"
#include "platform/posix/cups_spooler.h"

namespace pm::cli {
namespace {

// A PCL job for a printer without PCL is drawn, as a PDF to its queue: the
// PDF canvas needs no toolkit.
class RawPrinters : public pm::CupsPrinters {
 public:
  pm::Canvas& DriverCanvas() override {
    canvas_.SelectPrinter(CurrentName());
    return canvas_;
  }

 private:
  pm::CupsPdfCanvas canvas_;
};

class RawBackend : public PrintBackend {
 public:
  pm::Printers& printers() override { return printers_; }
  pm::RawSpooler& spooler() override { return spooler_; }
  void SetDriverOutput(const std::filesystem::path&) override {}
  std::unique_ptr<pm::Canvas> PdfCanvas(const std::filesystem::path&, PdfPaper) override {
    throw pm::PrinterError("PDF files need the Qt printer.");
  }

 private:
  RawPrinters printers_;
  pm::CupsSpooler spooler_;
};

}  // namespace

std::unique_ptr<PrintBackend> MakeRawBackend() { return std::make_unique<RawBackend>(); }

}  // namespace pm::cli
