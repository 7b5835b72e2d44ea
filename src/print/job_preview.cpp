#include "print/job_preview.h"

#include "print/page_renderer.h"
#include "print/pcl_writer.h"
#include "print/print_mode.h"
#include "store/files.h"

namespace pm {

JobPreview::JobPreview(const PrintJob& job, std::unique_ptr<JobFiles> files) : job_(job), files_(std::move(files)) {
  if (!pcl()) return;
  PclPrintFile(files_->prn(), files_->pcl(), LayoutLetter(job_.mode), job_.legal, job_.duplex, job_.stroke_weight);
  sheets_ = ReadPclSheets(files_->pcl());
  DeleteIfExists(files_->pcl());
}

bool JobPreview::pcl() const { return IsPclMode(job_.mode); }

void JobPreview::Render(Canvas& canvas) const {
  // The long-paper result is the printer's business at PRINT; a preview
  // keeps the Legal flag as it is.
  WinPrintFile(files_->prn(), LayoutLetter(job_.mode), canvas);
}

}  // namespace pm
