#include "platform/posix/cups_pdf_canvas.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/cups_dest_name.h"
#include "platform/posix/cups_spooler.h"
#include "platform/print_service.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {

namespace {

// A new, private file for one job's PDF: the folder for temporary files,
// made by mkstemp so no other file is ever taken over.
std::filesystem::path NewJobFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pacemark-job-XXXXXX.pdf";
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) throw PrinterError("No temporary file for the print job can be made.");
  ::close(fd);
  return pattern;
}

void RemoveQuietly(const std::filesystem::path& file) {
  try {
    DeleteIfExists(file);
  } catch (const FileError&) {
    // A job file that will not go is left to the system's clean-up.
  }
}

}  // namespace

CupsPdfCanvas::CupsPdfCanvas() : pdf_(std::filesystem::path()) {}

CupsPdfCanvas::~CupsPdfCanvas() {
  if (!file_.empty()) Abort();
}

void CupsPdfCanvas::SelectPrinter(const std::string& name) {
  if (name == printer_) return;
  printer_ = name;
  paper_chosen_ = false;
}

void CupsPdfCanvas::ChoosePaper() {
  if (paper_chosen_) return;
  paper_chosen_ = true;
  // The queue's own default paper, as the Qt printer takes it; Letter, for
  // which the reports are laid out, when the queue names none.
  double width = 612, height = 792;
  if (!printer_.empty()) {
    if (std::optional<MediaSize> media = QueueDefaultMedia(printer_)) {
      width = media->width / 100.0 / 25.4 * 72.0;
      height = media->length / 100.0 / 25.4 * 72.0;
    }
  }
  pdf_.SetPaperPoints(width, height);
}

int CupsPdfCanvas::PrintableWidth() {
  ChoosePaper();
  return pdf_.PrintableWidth();
}

int CupsPdfCanvas::PrintableHeight() {
  ChoosePaper();
  return pdf_.PrintableHeight();
}

void CupsPdfCanvas::BeginDoc() {
  if (!file_.empty()) throw PrinterError("A print job is already running.");
  if (printer_.empty()) throw PrinterError(NoPrinterMessage());
  // Never print on another printer than the one chosen, nor on one gone.
  cups_dest_t* dest = GetNamedDest(printer_);
  if (!dest) throw PrinterError("Printer \"" + printer_ + "\" is not available.");
  cupsFreeDests(1, dest);
  ChoosePaper();
  last_job_ = {};
  file_ = NewJobFile();
  pdf_.SetFile(file_);
  try {
    pdf_.BeginDoc();
  } catch (...) {
    RemoveQuietly(std::exchange(file_, {}));
    throw;
  }
}

void CupsPdfCanvas::EndDoc() {
  if (file_.empty()) throw PrinterError("The print job has not begun.");
  const std::filesystem::path file = std::exchange(file_, {});
  try {
    pdf_.EndDoc();
    last_job_ = SpoolDocumentFile(printer_, file, job_name_, CUPS_FORMAT_PDF);
  } catch (...) {
    RemoveQuietly(file);
    throw;
  }
  RemoveQuietly(file);
}

void CupsPdfCanvas::Abort() {
  if (file_.empty()) return;
  pdf_.Abort();
  RemoveQuietly(std::exchange(file_, {}));
}

}  // namespace pm
