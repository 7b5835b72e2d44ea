// What pacemark-cli prints through, kept apart from the commands that only
// read and write files so that those load no printing library at all. On
// POSIX, pacemark-cli itself has no backend and is linked statically; a
// command that prints runs, in its place, the helper build that has the one
// it needs: pacemark-cli-raw (the printer list and raw jobs through CUPS) or
// pacemark-cli-qt (the Qt printer as well, for driver printing and PDF). On
// Windows both are built in (the spooler's printer list, winspool and a GDI
// canvas).
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
  // PrinterError where the system cannot make PDF files.
  virtual std::unique_ptr<Canvas> PdfCanvas(const std::filesystem::path& file, PdfPaper paper) = 0;
  // Draws PCL sheets into the PDF file `file` as the print preview shows
  // them, the PDF titled `title`; PrinterError where this build cannot.
  virtual void WritePclPdf(const std::vector<PclSheet>& /*sheets*/, const std::filesystem::path& /*file*/,
                           const std::string& /*title*/) {
    throw PrinterError("PDF files need the Qt printer, which this build of pacemark-cli does not have.");
  }
};

enum class BackendKind { kRaw, kDriver };

// The backend of that kind; PrinterError when this build has none.
std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind kind);

// Returns when this build has the backend of that kind. Otherwise runs the
// helper build that has it, with the same arguments `argv`, in place of this
// process (it never returns then); PrinterError when the helper cannot be run.
// Call it before the command has written anything.
void RunInPrintingHelper(BackendKind kind, char** argv);

// The backends of the POSIX helper builds.
std::unique_ptr<PrintBackend> MakeRawBackend();
std::unique_ptr<PrintBackend> MakeQtBackend();

// The session's printers and spooler, loading a backend only when first
// used: the raw one for the printer list and the spooler, the driver one
// (which takes over the current printer) once a driver canvas is needed.
class OnDemandPrinting : public Printers, public RawSpooler {
 public:
  std::vector<std::string> Names() override { return Listing().printers().Names(); }
  int CurrentIndex() override { return Listing().printers().CurrentIndex(); }
  void SetCurrent(int index) override { Listing().printers().SetCurrent(index); }
  std::string CurrentName() override { return Listing().printers().CurrentName(); }
  // Loads the driver backend when first drawn on, not when asked for.
  Canvas& DriverCanvas() override { return canvas_; }
  std::string NoPrinterMessage() override { return Listing().printers().NoPrinterMessage(); }
  QueueKind KindOf(const std::string& printer) override { return Listing().printers().KindOf(printer); }
  int SpoolRawFile(const std::string& printer, const std::filesystem::path& file,
                   const std::string& job_name) override {
    return Listing().spooler().SpoolRawFile(printer, file, job_name);
  }

  // Makes the printer of that name current; false when there is none.
  bool SelectByName(const std::string& name);
  // The driver canvas prints into `file` (see PrintBackend).
  void SetDriverOutput(const std::filesystem::path& file);

 private:
  // The driver printer's canvas, reached through the driver backend.
  class LazyCanvas : public Canvas {
   public:
    explicit LazyCanvas(OnDemandPrinting& owner) : owner_(owner) {}
    void SetOrientation(Orientation o) override { Real().SetOrientation(o); }
    int PrintableWidth() override { return Real().PrintableWidth(); }
    int PrintableHeight() override { return Real().PrintableHeight(); }
    int Resolution() override { return Real().Resolution(); }
    void BeginDoc() override { Real().BeginDoc(); }
    void SetFont(const std::string& name, int points, bool bold) override { Real().SetFont(name, points, bold); }
    void TextOut(int x, int y, std::string_view text) override { Real().TextOut(x, y, text); }
    void NewPage() override { Real().NewPage(); }
    void EndDoc() override { Real().EndDoc(); }
    // Nothing begun without the backend: nothing to end.
    void Abort() override {
      if (owner_.driver_) Real().Abort();
    }
    void SetJobName(const std::string& utf8) override { Real().SetJobName(utf8); }
    int LastJobId() override { return owner_.driver_ ? Real().LastJobId() : 0; }

   private:
    Canvas& Real() { return owner_.Driver().printers().DriverCanvas(); }
    OnDemandPrinting& owner_;
  };

  PrintBackend& Listing() { return driver_ ? *driver_ : Raw(); }
  PrintBackend& Raw();
  PrintBackend& Driver();

  std::unique_ptr<PrintBackend> raw_;
  std::unique_ptr<PrintBackend> driver_;
  std::optional<std::filesystem::path> output_;
  LazyCanvas canvas_{*this};
};

}  // namespace pm::cli
