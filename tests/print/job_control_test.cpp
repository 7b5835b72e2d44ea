// Job dispatch by the print mode, the job's name and number, and its
// temporary files on every way out.
#include "print/job_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/recording_canvas.h"
#include "store/file_error.h"
#include "support/temp_dir.h"

namespace pm {
namespace {
namespace fs = std::filesystem;

// Stands in for the spooler and keeps what each job delivered. The file is read during the call,
// because the job's files may be gone when a test looks. A refused job is not recorded, and the
// first accepted one gets number 42.
class NamingSpooler : public RawSpooler {
 public:
  int SpoolRawFile(const std::string& printer, const fs::path& file, const std::string& job_name) override {
    if (fail) throw SpoolError("Printer \"" + printer + "\": refused");
    jobs.push_back({printer, job_name, test::ReadAll(file)});
    return 41 + static_cast<int>(jobs.size());
  }
  struct Job {
    std::string printer, name, bytes;
  };
  std::vector<Job> jobs;
  bool fail = false;
};

class JobControlTest : public ::testing::Test {
 protected:
  // DispatchJob takes its input from this file, so each test writes it before dispatching.
  void WritePrn(const JobFiles& files) { test::WriteAll(files.prn(), "\f@A1xTam01\r\nline one\r\nline two\r\n"); }
  test::TempDir dir_;
  test::RecordingCanvas canvas_;
  NamingSpooler spooler_;
};

TEST_F(JobControlTest, EachModeGoesItsWayWithTheJobsName) {
  // 3 and 4 are the two sides of the border: modes below 4 draw on the canvas, the others send a
  // file to the spooler.
  for (int mode : {0, 3, 4, 7}) {
    JobFiles files(dir_.path());
    WritePrn(files);
    // The canvas is shared by all passes; without clearing, the count of begun documents and the
    // check for an untouched canvas would see earlier modes.
    canvas_.ops.clear();
    canvas_.job_id = 17;
    PrintJob job{mode, false, false, "laser", "Pacemark - 2 reports"};
    JobResult r = DispatchJob(job, files, canvas_, spooler_);
    if (mode < 4) {
      EXPECT_EQ(canvas_.job_name, "Pacemark - 2 reports");
      EXPECT_EQ(canvas_.count(test::CanvasOp::kBegin), 1) << mode;
      EXPECT_EQ(r.job_id, 17);
      EXPECT_TRUE(r.long_paper.has_value());
    } else {
      ASSERT_FALSE(spooler_.jobs.empty());
      EXPECT_EQ(spooler_.jobs.back().name, "Pacemark - 2 reports");
      EXPECT_EQ(spooler_.jobs.back().printer, "laser");
      // rfind with position 0 can match only at the start, so this tests a prefix. The literal is
      // in two parts because E is a hex digit and would otherwise join the \x1b escape.
      EXPECT_EQ(spooler_.jobs.back().bytes.rfind("\x1b"
                                                 "E",
                                                 0),
                0u);
      EXPECT_EQ(r.job_id, 41 + static_cast<int>(spooler_.jobs.size()));
      EXPECT_TRUE(canvas_.ops.empty());
      EXPECT_FALSE(r.long_paper.has_value());
    }
    files.Remove();
    EXPECT_FALSE(fs::exists(files.prn()));
    EXPECT_FALSE(fs::exists(files.pcl()));
  }
}

TEST_F(JobControlTest, FilesGoWhenTheJobFails) {
  spooler_.fail = true;
  // The paths are kept outside the try block, since the JobFiles object is destroyed while the
  // exception unwinds and the checks come after that.
  fs::path prn, pcl;
  try {
    JobFiles files(dir_.path());
    prn = files.prn();
    pcl = files.pcl();
    WritePrn(files);
    DispatchJob({4, true, true, "laser", "x"}, files, canvas_, spooler_);
    FAIL() << "the refused job did not fail";
  } catch (const SpoolError&) {
  }
  EXPECT_TRUE(fs::exists(dir_.path()));
  EXPECT_FALSE(fs::exists(prn));
  EXPECT_FALSE(fs::exists(pcl));
}

TEST_F(JobControlTest, StandInsFailWithTheirSentence) {
  JobFiles files(dir_.path());
  WritePrn(files);
  UnavailableCanvas no_printer(kNoPrinterText);
  UnavailableSpooler no_spooler(kNoPrinterText);
  EXPECT_THROW(DispatchJob({2, false, false, "", "x"}, files, no_printer, no_spooler), PrinterError);
  EXPECT_THROW(DispatchJob({6, false, false, "", "x"}, files, no_printer, no_spooler), SpoolError);

  FileSpooler to_file(dir_ / "out.pcl");
  // The canvas is still the unavailable one: a spooler mode succeeds without a printer. Writing to
  // a file gives job number 0, and the job's own PCL file remains for the comparison while the
  // JobFiles object lives.
  EXPECT_EQ(DispatchJob({6, false, false, "", "x"}, files, no_printer, to_file).job_id, 0);
  EXPECT_EQ(test::ReadAll(dir_ / "out.pcl"), test::ReadAll(files.pcl()));
}

TEST(JobNames, SayWhatIsPrinted) {
  EXPECT_EQ(ReportsJobName(12), "Pacemark - 12 reports");
  EXPECT_EQ(ReportsJobName(1), "Pacemark - 1 report");
  EXPECT_EQ(FileJobName("E-Report.HLP"), "Pacemark - E-Report.HLP");
  EXPECT_EQ(ScheduleJobName(), "Pacemark - schedule");
}

}  // namespace
}  // namespace pm
