// Which printer takes which job, against a real scheduler: the driver jobs
// (PRINT in a WIN mode, PRINT Current View, the schedule) aimed at a raw
// queue send nothing and name the queue; on a driver queue they print. Run
// by the queue-kinds integration test, which starts a private cupsd with
// both queues and lays out a sample day:
//   PACEMARK_LIVE_RAW_QUEUE, PACEMARK_LIVE_DRIVER_QUEUE  the two queues
//   PACEMARK_LIVE_DRIVER_CAPTURE  where the driver queue's listener stores job-N.bin
//   PACEMARK_LIVE_WORKDIR         the sample day's working folder
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/session.h"
#include "platform/platform_test_support.h"
#include "platform/posix/cups_printers.h"
#include "platform/posix/cups_spooler.h"
#include "platform/print_service.h"
#include "platform/qt/qt_printers.h"
#include "print/job_control.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

int JobsIn(const std::filesystem::path& capture) {
  int n = 0;
  while (std::filesystem::exists(capture / ("job-" + std::to_string(n + 1) + ".bin"))) ++n;
  return n;
}

TEST(LiveQueueKindsTest, DriverJobsGoOnlyWhereADriverPrintsThem) {
  const std::string raw = Env("PACEMARK_LIVE_RAW_QUEUE"), driver = Env("PACEMARK_LIVE_DRIVER_QUEUE");
  const std::filesystem::path capture = Env("PACEMARK_LIVE_DRIVER_CAPTURE"), folder = Env("PACEMARK_LIVE_WORKDIR");
  if (raw.empty() || driver.empty() || capture.empty() || folder.empty())
    GTEST_SKIP() << "run by the queue-kinds integration test";
  test::EnsureGuiApp();

  // The print service tells the kinds apart, and both printer lists say so.
  EXPECT_TRUE(QueueIsRaw(raw));
  EXPECT_FALSE(QueueIsRaw(driver));
  EXPECT_FALSE(QueueIsRaw("gone-" + raw));
  QtPrinters printers;
  EXPECT_EQ(printers.KindOf(raw), QueueKind::kRaw);
  EXPECT_EQ(printers.KindOf(driver), QueueKind::kDriver);
  EXPECT_EQ(CupsPrinters().KindOf(raw), QueueKind::kRaw);

  CupsSpooler spooler;
  SessionEnv env;
  env.working_folder = folder;
  env.services.printers = &printers;
  env.services.spooler = &spooler;
  Session session(env);
  ASSERT_TRUE(session.StartUp().empty());
  session.CheckAll();
  ASSERT_GT(session.CheckedReportCount(), 0);
  ASSERT_TRUE(session.HasViewToPrint());
  session.SetJobPrintMode(0);

  const struct {
    const char* what;
    std::string job_name;
    std::function<PrintedJob()> run;
  } jobs[] = {
      {"PRINT", ReportsJobName(session.CheckedReportCount()),
       [&] {
         return session.PrintCheckedReports(JobStamp{3, 14, 5, 9});
       }},
      {"PRINT Current View", FileJobName(session.current_view_file().filename().string()),
       [&] { return session.PrintCurrentView(); }},
      {"the schedule", ScheduleJobName(), [&] { return session.PrintSchedule(false); }},
  };

  ASSERT_TRUE(printers.SelectByName(raw));
  for (const auto& job : jobs) {
    try {
      job.run();
      ADD_FAILURE() << job.what << " went to the raw queue " << raw;
    } catch (const PrinterError& e) {
      EXPECT_EQ(std::string(e.what()), RawQueueText(raw)) << job.what;
      EXPECT_NE(std::string(e.what()).find("\"" + raw + "\""), std::string::npos);
    }
    EXPECT_EQ(NewestJobNamed(raw, job.job_name), 0) << job.what << " reached the scheduler";
  }

  ASSERT_TRUE(printers.SelectByName(driver));
  const int before = JobsIn(capture);
  for (const auto& job : jobs) {
    const PrintedJob printed = job.run();
    EXPECT_TRUE(printed.sent) << job.what;
    EXPECT_EQ(printed.printer, driver) << job.what;
    EXPECT_GT(NewestJobNamed(driver, job.job_name), 0) << job.what << " never reached " << driver;
  }
  // Each job's pages reach the printer as the driver made them (a PDF in
  // the printer's job language).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (JobsIn(capture) < before + 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(JobsIn(capture), before + 3);
  for (int n = before + 1; n <= before + 3; ++n)
    EXPECT_NE(test::ReadAll(capture / ("job-" + std::to_string(n) + ".bin")).find("%PDF-"), std::string::npos)
        << "job " << n;
  EXPECT_TRUE(session.Close().empty());
}

}  // namespace
}  // namespace pm
