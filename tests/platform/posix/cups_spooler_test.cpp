/*
 * Checks how a printer name is split into queue and instance, and which error a raw file send
 * raises when no CUPS server answers. The split cases need no server. The spooler cases share a
 * fixture that points libcups at a socket path nobody listens on, so each send has to end in an
 * exception whose type and text are compared.
 */
#include "platform/posix/cups_spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "platform/posix/cups_dest_name.h"
#include "store/file_error.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::TempDir;

// The printer list's "queue/instance": the service is asked for the queue,
// with the instance apart, never for the whole name.
TEST(CupsDestName, AnInstanceIsCutFromItsQueueAtTheFirstSlash) {
  // Later slashes stay in the instance: "pclq/draft/two" gives "pclq" and "draft/two". A trailing
  // slash gives the same empty instance as no slash.
  const struct {
    std::string printer, queue, instance;
  } cases[] = {
      {"pclq", "pclq", ""},
      {"pclq/draft", "pclq", "draft"},
      {"pclq/draft/two", "pclq", "draft/two"},
      {"pclq/", "pclq", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const CupsDestName name = SplitDestName(c.printer);
    EXPECT_EQ(name.queue, c.queue) << c.printer;
    EXPECT_EQ(name.instance, c.instance) << c.printer;
  }
}

class SpoolerErrorsTest : public ::testing::Test {
 protected:
  SpoolerErrorsTest() {
    // The literal is split because E is a hex digit: "\x1bE" would be read as one escape.
    test::WriteAll(file_,
                   "\x1b"
                   "E\r\n");
    cupsSetServer((dir_ / "no-cupsd.sock").c_str());
  }
  // The server name is libcups state outside the fixture, so it is put back to the default for
  // later tests.
  ~SpoolerErrorsTest() override { cupsSetServer(nullptr); }
  TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  std::filesystem::path file_ = dir_ / "Pacemark.PCL";
};

TEST_F(SpoolerErrorsTest, NoPrinterSelectedWithNoPrintService) {
  // The one sentence for nothing to print on, here that the service is down.
  try {
    CupsSpooler().SpoolRawFile("", file_, "Pacemark - 1 report");
    FAIL();
  } catch (const SpoolError& e) {
    // With an empty name the whole text must match, with no printer prefix.
    EXPECT_STREQ(e.what(), "The print service is not running.");
  }
}

TEST_F(SpoolerErrorsTest, UnreachableQueueNamesThePrinterAndTheReason) {
  try {
    CupsSpooler().SpoolRawFile("LaserJet", file_, "Pacemark");
    FAIL();
  } catch (const SpoolError& e) {
    const std::string what = e.what();
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(what.rfind("Printer \"LaserJet\": ", 0), 0u) << what;
    EXPECT_GT(what.size(), std::string("Printer \"LaserJet\": ").size()) << what;
    EXPECT_NE(what.find("The print service is not running."), std::string::npos) << what;
  }
}

TEST_F(SpoolerErrorsTest, EmptyFileStillNeedsThePrinter) {
  // Replaces the fixture's bytes: having nothing to send must not skip the printer error.
  test::WriteAll(file_, "");
  try {
    CupsSpooler().SpoolRawFile("LaserJet", file_, "Pacemark");
    FAIL();
  } catch (const SpoolError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Printer \"LaserJet\": ", 0), 0u) << e.what();
  }
}

TEST_F(SpoolerErrorsTest, MissingFileIsAFileError) {
  try {
    CupsSpooler().SpoolRawFile("LaserJet", dir_ / "none.PCL", "Pacemark");
    FAIL();
  } catch (const FileError& e) {
    // The printer is unreachable here too, yet the missing file is what gets reported.
    EXPECT_EQ(std::string(e.what()), "File not found: \"" + (dir_ / "none.PCL").string() + "\"");
  }
}

}  // namespace
}  // namespace pm
