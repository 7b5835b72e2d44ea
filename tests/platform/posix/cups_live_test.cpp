// Raw spooling and driver printing through a real scheduler. These run only
// inside the CUPS integration test (CTest does not list them), which starts
// its private cupsd and a socket:// raw queue and names them in
// PACEMARK_LIVE_QUEUE (the queue) and PACEMARK_LIVE_CAPTURE (where the
// queue's listener stores job-N.bin).
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <thread>

#include "platform/platform_test_support.h"
#include "platform/posix/cups_dest_name.h"
#include "platform/posix/cups_spooler.h"
#include "platform/print_service.h"
#include "platform/qt/qt_printers.h"
#include "print/page_renderer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

class LiveCupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* queue = std::getenv("PACEMARK_LIVE_QUEUE");
    const char* capture = std::getenv("PACEMARK_LIVE_CAPTURE");
    if (queue == nullptr || capture == nullptr) GTEST_SKIP() << "run by the CUPS integration test";
    queue_ = queue;
    capture_ = capture;
  }

  // Notes which job number the listener will give the next job.
  void NextJob() {
    int n = 1;
    while (std::filesystem::exists(capture_ / ("job-" + std::to_string(n) + ".bin"))) ++n;
    next_ = n;
  }
  // The bytes of that job, once it has arrived.
  std::string WaitJob() {
    const std::filesystem::path file = capture_ / ("job-" + std::to_string(next_) + ".bin");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(file)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no job arrived at " << file;
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadAll(file);
  }

  std::string queue_;
  std::filesystem::path capture_;
  int next_ = 0;
  TempDir dir_;
};

TEST_F(LiveCupsTest, RawBytesArriveUnchanged) {
  // Every byte value, and sizes around the 16384-byte transfer buffer.
  std::mt19937 random(7);
  for (std::size_t size : {std::size_t{16385}, std::size_t{16384}, std::size_t{100000}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() & 0xFF);
    WriteAll(dir_ / "Pacemark.PCL", bytes);
    NextJob();
    CupsSpooler().SpoolRawFile(queue_, dir_ / "Pacemark.PCL", "Pacemark");
    EXPECT_EQ(WaitJob(), bytes) << size << " bytes";
  }
}

TEST_F(LiveCupsTest, AnInstancePrintsOnItsQueue) {
  // The printer list names instances "queue/instance".
  WriteAll(dir_ / "Pacemark.PCL",
           "\x1b"
           "E instance");
  NextJob();
  CupsSpooler().SpoolRawFile(queue_ + "/draft", dir_ / "Pacemark.PCL", "Pacemark");
  EXPECT_EQ(WaitJob(),
            "\x1b"
            "E instance");
}

// What the service tells of a queue it tells of the queue's instances: each
// lookup asks for the queue, not the whole "queue/instance".
TEST_F(LiveCupsTest, AnInstanceIsLookedUpAsItsQueue) {
  ASSERT_TRUE(QueueIsRaw(queue_));
  EXPECT_TRUE(QueueIsRaw(queue_ + "/draft"));
  const std::optional<MediaSize> media = QueueDefaultMedia(queue_);
  const std::optional<MediaSize> instance_media = QueueDefaultMedia(queue_ + "/draft");
  ASSERT_EQ(media.has_value(), instance_media.has_value());
  if (media) {
    EXPECT_EQ(media->name, instance_media->name);
  }
  cups_dest_t* dest = GetNamedDest(queue_ + "/draft");
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(std::string(dest->name), queue_);
  cupsFreeDests(1, dest);
  EXPECT_FALSE(QueueIsRaw("gone-" + queue_ + "/draft"));
}

TEST_F(LiveCupsTest, EmptyFileSendsNoJob) {
  WriteAll(dir_ / "Pacemark.PCL", "");
  NextJob();
  const int empty_would_be = next_;
  EXPECT_NO_THROW(CupsSpooler().SpoolRawFile(queue_, dir_ / "Pacemark.PCL", "Pacemark"));
  // The next real job takes the number: nothing reached the printer before it.
  WriteAll(dir_ / "Pacemark.PCL",
           "\x1b"
           "E");
  CupsSpooler().SpoolRawFile(queue_, dir_ / "Pacemark.PCL", "Pacemark");
  EXPECT_EQ(WaitJob(),
            "\x1b"
            "E");
  EXPECT_EQ(next_, empty_would_be);
}

TEST_F(LiveCupsTest, UnknownQueueIsReportedWithItsName) {
  for (const std::string bytes : {"\x1b"
                                  "E",
                                  ""}) {
    WriteAll(dir_ / "Pacemark.PCL", bytes);
    try {
      CupsSpooler().SpoolRawFile("gone-" + queue_, dir_ / "Pacemark.PCL", "Pacemark");
      ADD_FAILURE() << "a job of " << bytes.size() << " bytes went to a queue that does not exist";
    } catch (const SpoolError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Printer \"gone-" + queue_ + "\": ", 0), 0u) << what;
    }
  }
}

TEST_F(LiveCupsTest, DriverCanvasPrintsOnTheQueue) {
  test::EnsureGuiApp();
  QtPrinters printers;
  ASSERT_TRUE(printers.SelectByName(queue_));
  EXPECT_EQ(printers.CurrentName(), queue_);

  Canvas& canvas = printers.DriverCanvas();
  canvas.SetOrientation(Orientation::Portrait);
  NextJob();
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  canvas.TextOut(0, 0, "through the queue \xC9\xCD\xBB");
  canvas.EndDoc();

  // Qt hands the queue a PDF, which the raw queue passes on as it is.
  const std::string job = WaitJob();
  ASSERT_EQ(job.rfind("%PDF-", 0), 0u) << job.substr(0, 40);
  WriteAll(dir_ / "job.pdf", job);
  test::CommandResult text = test::RunCommand("pdftotext " + test::ShellQuote((dir_ / "job.pdf").string()) + " -");
  EXPECT_NE(text.output.find("through the queue ╔═╗"), std::string::npos) << text.output;
}

TEST_F(LiveCupsTest, DriverLinesKeepTheirPitchOnTheQueue) {
  // A short column advances by the 120-pixel cap: a fifth of an inch on the
  // 600-dpi device the layouts are made for (at 1200 dpi the lines would run
  // into each other).
  test::EnsureGuiApp();
  QtPrinters printers;
  ASSERT_TRUE(printers.SelectByName(queue_));
  WriteAll(dir_ / "Pacemark.PRN", "first line\r\nsecond line\r\nthird line\r\n");
  NextJob();
  WinPrintFile(dir_ / "Pacemark.PRN", 'J', printers.DriverCanvas());

  WriteAll(dir_ / "job.pdf", WaitJob());
  const std::string bbox =
      test::RunCommand("pdftotext -bbox " + test::ShellQuote((dir_ / "job.pdf").string()) + " -").output;
  auto top = [&](const std::string& word) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(bbox, m, std::regex(R"re(yMin="([0-9.]+)"[^>]*>)re" + word + "<"))) << bbox;
    return m.empty() ? 0.0 : std::stod(m[1]);
  };
  EXPECT_NEAR(top("second") - top("first"), 72.0 * 120 / 600, 0.5);
  EXPECT_NEAR(top("third") - top("second"), 72.0 * 120 / 600, 0.5);
}

TEST_F(LiveCupsTest, DriverCanvasRefusesAPrinterThatIsGone) {
  test::EnsureGuiApp();
  auto expect_refused = [](QtPrinterCanvas& canvas, const std::string& name) {
    try {
      canvas.BeginDoc();
      canvas.Abort();
      ADD_FAILURE() << "a document began on " << name << ", which does not exist";
    } catch (const PrinterError& e) {
      EXPECT_EQ(std::string(e.what()), "Printer \"" + name + "\" is not available.");
    }
  };
  // Never known: Qt would keep the printer it had and print there.
  QPrinter unknown_printer(QPrinter::HighResolution);
  QtPrinterCanvas unknown(unknown_printer);
  unknown.SelectPrinter("gone-" + queue_);
  expect_refused(unknown, "gone-" + queue_);

  // Removed after it was chosen.
  const std::string brief = "brief-" + queue_;
  ASSERT_EQ(test::RunCommand("lpadmin -p " + brief + " -E -v socket://127.0.0.1:9").status, 0);
  QPrinter removed_printer(QPrinter::HighResolution);
  QtPrinterCanvas removed(removed_printer);
  removed.SelectPrinter(brief);
  ASSERT_EQ(test::RunCommand("lpadmin -x " + brief).status, 0);
  expect_refused(removed, brief);
}

}  // namespace
}  // namespace pm
