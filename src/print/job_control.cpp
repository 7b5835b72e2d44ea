/*
 * Takes a finished print file to paper or to a file and clears up the job's temporary files.
 * DispatchJob branches on the mode: driver modes draw the print file on the canvas, while PCL
 * modes first write the PCL file, then draw its sheets or hand it to the spooler. The print file
 * must be complete before that call, and Remove belongs after it.
 */
#include "print/job_control.h"

#include "print/page_renderer.h"
#include "print/pcl_drawing.h"
#include "print/pcl_sheets.h"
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
    // Has its own try, so a failure on the print file doesn't keep this one from being deleted.
    DeleteIfExists(pcl_);
  } catch (...) {
  }
}

void JobFiles::Remove() {
  removed_ = true;
  DeleteIfExists(prn_);
  DeleteIfExists(pcl_);
}

std::string ReportsJobName(int reports) {
  return "Pacemark - " + std::to_string(reports) + (reports == 1 ? " report" : " reports");
}
std::string FileJobName(const std::string& file_name_utf8) { return "Pacemark - " + file_name_utf8; }
std::string ScheduleJobName() { return "Pacemark - schedule"; }

JobResult DispatchJob(const PrintJob& job, const JobFiles& files, Canvas& canvas, RawSpooler& spooler) {
  const char letter = LayoutLetter(job.mode);
  JobResult result;
  if (!IsPclMode(job.mode)) {
    // Set ahead of WinPrintFile, which begins the document itself.
    canvas.SetJobName(job.name);
    result.long_paper = WinPrintFile(files.prn(), letter, canvas);
    result.job_id = canvas.LastJobId();
    return result;
  }
  PclPrintFile(files.prn(), files.pcl(), letter, job.legal, job.duplex, job.stroke_weight);
  if (job.route == PrintRoute::kDrawnPcl) {
    // Read back from the stream itself, as the preview shows it.
    canvas.SetJobName(job.name);
    DrawPclSheets(ReadPclSheets(files.pcl()), canvas);
    // Asked once the drawing has ended its document, as the number belongs to the last ended one.
    result.job_id = canvas.LastJobId();
    result.fate = canvas.LastJobFate();
    return result;
  }
  const SpooledJob sent = spooler.SpoolPclFile(job.printer, files.pcl(), job.name, job.route);
  result.job_id = sent.id;
  result.fate = sent.fate;
  return result;
}

int FileSpooler::SpoolRawFile(const std::string&, const fs::path& file, const std::string&) {
  InFile in(file);
  ReplaceFile out(target_);
  char buffer[16384];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) out.Write(buffer, n);
  // Reached when Read returns 0; an exception in the loop skips it.
  out.Commit();
  return 0;
}

}  // namespace pm
