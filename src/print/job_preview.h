// What a print job would put on paper, kept for a preview: the job's print
// file, and in the PCL modes the sheets of the PCL writer's own stream. It
// prints nothing and changes nothing; its files go with it.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "print/canvas.h"
#include "print/job_control.h"
#include "print/pcl_sheets.h"

namespace pm {

class JobPreview {
 public:
  // `files` holds the job's complete print file. In the PCL modes the PCL
  // file is written and read back here. Throws FileError.
  JobPreview(const PrintJob& job, std::unique_ptr<JobFiles> files);

  const PrintJob& job() const { return job_; }
  bool pcl() const;
  // The driver modes: draws the pages on `canvas` as the renderer prints
  // them (the canvas begins and ends its document). Throws what it throws.
  void Render(Canvas& canvas) const;
  // The PCL modes: the sheets the printer would print.
  const std::vector<PclSheet>& sheets() const { return sheets_; }

 private:
  PrintJob job_;
  std::unique_ptr<JobFiles> files_;
  std::vector<PclSheet> sheets_;
};

}  // namespace pm
