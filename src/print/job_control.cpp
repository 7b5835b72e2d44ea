#include "print/job_control.h"

#include "print/page_renderer.h"
#include "print/pcl_writer.h"
#include "print/print_mode.h"
#include "store/files.h"

namespace pm {
namespace fs = std::filesystem;

JobFiles::JobFiles(const fs::path& folder)
    : prn_(ResolveName(folder, "Pacemark.PRN")), pcl_(ResolveName(folder, "Pacemark.PCL")) {}

JobFiles::~JobFiles() {
  if (removed_) return;
  // A failed job leaves no temporary file behind either; its own error is
  // the one the user sees.
  try {
    DeleteIfExists(prn_);
  } catch (...) {
  }
  try {
    DeleteIfExists(pcl_);
  } catch (...) {
  }
}

void JobFiles::Remove() {
  removed_ = true;
  DeleteIfExists(prn_);
  DeleteIfExists(pcl_);
}

JobResult DispatchJob(const PrintJob& job, const JobFiles& files, Canvas& canvas, RawSpooler& spooler) {
  const char letter = LayoutLetter(job.mode);
  JobResult result;
  if (!IsPclMode(job.mode)) {
    result.long_paper = WinPrintFile(files.prn(), letter, canvas);
    return result;
  }
  PclPrintFile(files.prn(), files.pcl(), letter, job.legal, job.duplex);
  spooler.SpoolRawFile(job.printer, files.pcl());
  return result;
}

void FileSpooler::SpoolRawFile(const std::string&, const fs::path& file) {
  InFile in(file);
  ReplaceFile out(target_);
  char buffer[16384];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) out.Write(buffer, n);
  out.Commit();
}

}  // namespace pm
