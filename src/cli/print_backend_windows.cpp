// The Windows printing backend, built into the program: the spooler's
// printers with a GDI canvas, and winspool for raw jobs.
#include "cli/print_backend.h"
#include "platform/windows/win_printers.h"
#include "platform/windows/winspool_spooler.h"

namespace pm::cli {

namespace {

constexpr const char* kNoPdfText = "PDF files need the Qt printer, which this build of pacemark-cli does not have.";

class WindowsBackend : public PrintBackend {
 public:
  Printers& printers() override { return printers_; }
  RawSpooler& spooler() override { return spooler_; }
  // The driver modes' output file is a PDF on every system; the GDI driver
  // would write its own printer language (PostScript, say) under that name.
  void SetDriverOutput(const std::filesystem::path&) override { throw PrinterError(kNoPdfText); }
  std::unique_ptr<Canvas> PdfCanvas(const std::filesystem::path&, PdfPaper) override { throw PrinterError(kNoPdfText); }

 private:
  WinPrinters printers_;
  WinspoolSpooler spooler_;
};

}  // namespace

// Everything is built in: one backend for either kind.
std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind) { return std::make_unique<WindowsBackend>(); }

}  // namespace pm::cli
