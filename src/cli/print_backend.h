// What pacemark-cli prints through, kept apart from the commands that only
// read and write files so that those load no printing library at all. On
// POSIX pacemark-cli has no printing library: its backend is the printing
// helper, a program of its own started for the job (pacemark-print-raw for
// the printer list and raw jobs through CUPS, pacemark-print-qt for the Qt
// printer as well), spoken to as cli/helper_protocol.h says. On Windows the
// backend is built in (the spooler's printer list, winspool and a GDI
// canvas).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "print/canvas.h"
#include "print/pcl_sheets.h"
#include "print/pdf_paper.h"
#include "print/raw_spooler.h"

namespace pm::cli {

class PrintBackend {
 public:
  virtual ~PrintBackend() = default;
  virtual Printers& printers() = 0;
  virtual RawSpooler& spooler() = 0;
  // From now on the driver canvas prints into `file` instead of the printer:
  // a PDF with the Qt printer, the driver's own output with GDI.
  virtual void SetDriverOutput(const std::filesystem::path& file) = 0;
  // A canvas drawing into the PDF file `file` at 600 dpi on that paper;
  // PrinterError where the system cannot make PDF files. It lives no longer
  // than the backend.
  virtual std::unique_ptr<Canvas> PdfCanvas(const std::filesystem::path& file, PdfPaper paper) = 0;
  // Draws PCL sheets into the PDF file `file` as the print preview shows
  // them, the PDF titled `title`; PrinterError where this build cannot.
  virtual void WritePclPdf(const std::vector<PclSheet>& /*sheets*/, const std::filesystem::path& /*file*/,
                           const std::string& /*title*/) {
    throw PrinterError("PDF files need the Qt printer, which this build of pacemark-cli does not have.");
  }
};

// kRaw: the printer list and raw jobs; kDriver: the driver printer as well.
enum class BackendKind { kRaw, kDriver };

// The backend of that kind. PrinterError when there is none: on POSIX a
// helper that is missing or does not speak this program's protocol, with a
// message naming where it was looked for and the protocol wanted.
std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind kind);

// A driver job into a PDF file, drawn in this process: no printers, no
// spooler (where the CLI has the PDF writer).
std::unique_ptr<PrintBackend> MakePdfFileBackend();

// The in-process backends the POSIX helpers are built with.
std::unique_ptr<PrintBackend> MakeRawBackend();
std::unique_ptr<PrintBackend> MakeQtBackend();

// The printers and spooler of a print job, on the backend loaded once the
// session has said what the job needs. Used before that, they are a fault
// of the caller's and say so.
class JobPrinting : public Printers, public RawSpooler {
 public:
  void Use(std::unique_ptr<PrintBackend> backend) { backend_ = std::move(backend); }
  bool loaded() const { return backend_ != nullptr; }
  PrintBackend& backend();

  std::vector<std::string> Names() override { return backend().printers().Names(); }
  int CurrentIndex() override { return backend().printers().CurrentIndex(); }
  void SetCurrent(int index) override { backend().printers().SetCurrent(index); }
  std::string CurrentName() override { return backend().printers().CurrentName(); }
  Canvas& DriverCanvas() override { return backend().printers().DriverCanvas(); }
  std::string NoPrinterMessage() override { return backend().printers().NoPrinterMessage(); }
  QueueKind KindOf(const std::string& printer) override { return backend().printers().KindOf(printer); }
  PrinterKind KindOfPrinter(const std::string& printer) override { return backend().printers().KindOfPrinter(printer); }
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file,
                   const std::string& job_name) override {
    return backend().spooler().SpoolRawFile(printer, file, job_name);
  }
  SpooledJob SpoolPclFile(const std::string& printer, const std::filesystem::path& file, const std::string& job_name,
                          PrintRoute route) override {
    return backend().spooler().SpoolPclFile(printer, file, job_name, route);
  }

  // Makes the printer of that name current; false when there is none.
  bool SelectByName(const std::string& name);

 private:
  std::unique_ptr<PrintBackend> backend_;
};

}  // namespace pm::cli
