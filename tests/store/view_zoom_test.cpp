#include "store/view_zoom.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace pm {
namespace {

// The zoom file's line is a number and nothing else, else it means "not
// zoomed": a number followed by anything is no number.
TEST(ViewZoom, TheFirstLineIsReadWholeAsANumberOrNotAtAll) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "Pacemark.ZOM";
  EXPECT_EQ(ReadViewPixels(file), 12);  // no file
  const struct {
    std::string bytes;
    int pixels;
  } cases[] = {
      {"20\r\n", 20},       {"20", 20}, {"20junk\r\n", 12}, {"20 \r\n", 12}, {" 20\r\n", 12}, {"junk\r\n", 12},
      {"\r\n", 12},         {"", 12},   {"2.5\r\n", 12},    {"7\r\n", 8},    {"40\r\n", 32},  {"-5\r\n", 8},
      {"16\r\n99\r\n", 16},
  };
  for (const auto& c : cases) {
    test::WriteAll(file, c.bytes);
    EXPECT_EQ(ReadViewPixels(file), c.pixels) << c.bytes;
  }
  WriteViewPixels(file, 40);
  EXPECT_EQ(test::ReadAll(file), "32\r\n");
}

}  // namespace
}  // namespace pm
