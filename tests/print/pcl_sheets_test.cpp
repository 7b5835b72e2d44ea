// The PCL writer's stream read back as sheets: what the preview of the PCL
// modes draws.
#include "print/pcl_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/pcl_writer.h"
#include "print/print_fixture.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::BlocksPage;
using test::TextBlock;

std::vector<PclSheet> SheetsOf(const std::string& prn, char layout, bool legal) {
  test::TempDir dir;
  test::WriteAll(dir / "p.PRN", prn);
  PclPrintFile(dir / "p.PRN", dir / "p.PCL", layout, legal, false);
  return ReadPclSheets(dir / "p.PCL");
}

TEST(PclSheets, FollowTheWritersLayout) {
  struct Case {
    const char* what;
    std::string prn;
    char layout;
    bool legal;
    std::size_t sheets;
    bool landscape;
    int first_x, second_x;  // of the first sheet's first and last line
    double pitch;
  };
  const Case cases[] = {
      {"J on letter, one column", TextBlock(10), 'J', false, 1, false, 540, 540, 12.0},
      {"J, 200 lines in two blocks: two sheets", BlocksPage({100, 99}), 'J', false, 2, false, 540, 540, 12.0},
      {"H on legal", TextBlock(30), 'H', true, 1, false, 1080, 1080, 16.67},
      {"G letter, two columns side by side", BlocksPage({45, 45}), 'G', false, 1, true, 180, 4050, 16.67},
      {"G legal moves both columns", BlocksPage({45, 45}), 'G', true, 1, true, 720, 5670, 16.67},
  };
  for (const Case& c : cases) {
    const std::vector<PclSheet> sheets = SheetsOf(c.prn, c.layout, c.legal);
    ASSERT_EQ(sheets.size(), c.sheets) << c.what;
    const PclSheet& s = sheets.front();
    EXPECT_EQ(s.landscape, c.landscape) << c.what;
    EXPECT_EQ(s.legal, c.legal) << c.what;
    EXPECT_DOUBLE_EQ(s.pitch, c.pitch) << c.what;
    EXPECT_EQ(s.stroke_weight, 2) << c.what;
    ASSERT_FALSE(s.texts.empty()) << c.what;
    EXPECT_EQ(s.texts.front().x, c.first_x) << c.what;
    EXPECT_EQ(s.texts.front().y, 90) << c.what;
    EXPECT_EQ(s.texts.back().x, c.second_x) << c.what;
  }
}

TEST(PclSheets, EveryLineAtItsPlaceWithItsBytes) {
  // 10 lines on letter in J: the pitch is capped at 120 decipoints.
  std::string prn = "line \xC9\xCD\xBB one\r\n" + TextBlock(9);
  const std::vector<PclSheet> sheets = SheetsOf(prn, 'J', false);
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].texts.size(), 10u);
  EXPECT_EQ(sheets[0].texts[0].text, "line \xC9\xCD\xBB one");  // CP437 as it is
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(sheets[0].texts[i].y, 90 + 120 * static_cast<int>(i));
  EXPECT_EQ(sheets[0].texts[9].text, "L9");
}

TEST(PclSheets, StrokeWeightAndCharacterAdvanceComeFromTheFont) {
  // The weight of the font in force when the text is printed; a reset
  // brings back the printer's own weight 0.
  const std::vector<PclSheet> sheets = ParsePclSheets(
      "\x1b(s0p16.67h8.50v0s6b0TA\f\x1b(s0p12.00h10.00v0s-3b0TB\f\x1b"
      "EC\f");
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].stroke_weight, 6);
  EXPECT_EQ(sheets[1].stroke_weight, -3);
  EXPECT_EQ(sheets[2].stroke_weight, 0);
  // Characters step by the pitch in decipoints: 43.19 at 16.67 per inch,
  // 60 at 12, 72 at the printer's own 10.
  EXPECT_NEAR(CharacterAdvance(sheets[0]), 43.19, 0.005);
  EXPECT_DOUBLE_EQ(CharacterAdvance(sheets[1]), 60.0);
  EXPECT_DOUBLE_EQ(CharacterAdvance(sheets[2]), 72.0);
}

TEST(PclSheets, ResetsFormFeedsAndUnknownCommands) {
  // A sheet per form feed; a reset starts from letter portrait again; an
  // unknown command is skipped.
  const std::string esc = "\x1b";
  const std::string bytes = esc + "E" + esc + "&l1O" + esc + "&l3A" + esc + "*p5X" + esc + "&a090v0720Hfirst\f" + esc +
                            "E" + esc + "E" + esc + "&a0100v0200Hsecond\fthird" + esc + "E";
  const std::vector<PclSheet> sheets = ParsePclSheets(bytes);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_TRUE(sheets[0].landscape);
  EXPECT_TRUE(sheets[0].legal);
  ASSERT_EQ(sheets[0].texts.size(), 1u);
  EXPECT_EQ(sheets[0].texts[0].text, "first");
  EXPECT_EQ(sheets[0].texts[0].x, 720);
  EXPECT_FALSE(sheets[1].landscape);
  EXPECT_FALSE(sheets[1].legal);
  EXPECT_EQ(sheets[1].texts[0].text, "second");
  EXPECT_EQ(sheets[1].texts[0].y, 100);
  EXPECT_EQ(sheets[2].texts[0].text, "third");  // ejected by the reset

  // An ESC in a report line ends at the first byte that does not fit and
  // takes no form feed with it.
  const std::vector<PclSheet> stray = ParsePclSheets(esc + "&a090v0540Hbad " + esc + "&\xFE" + esc + "\fnext\f");
  ASSERT_EQ(stray.size(), 2u);
  EXPECT_EQ(stray[0].texts[0].text, "bad ");
  EXPECT_EQ(stray[1].texts[0].text, "next");

  const PclPageGeometry letter = GeometryOf(sheets[1]), legal_landscape = GeometryOf(sheets[0]);
  EXPECT_EQ(letter.width, 6120);
  EXPECT_EQ(letter.height, 7920);
  EXPECT_EQ(letter.origin_x, 180);
  EXPECT_EQ(legal_landscape.width, 10080);
  EXPECT_EQ(legal_landscape.height, 6120);
  EXPECT_EQ(legal_landscape.origin_y, 360);
}

TEST(PclSheets, AResetBetweenTwoTextsEndsTheSheet) {
  // The printer ejects at the reset: "two" is on a sheet of its own, with
  // the settings the reset restored.
  const std::string esc = "\x1b";
  const std::vector<PclSheet> sheets = ParsePclSheets(esc + "&l1O" + esc + "&a100v200Hone" + esc + "Etwo");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_TRUE(sheets[0].landscape);
  ASSERT_EQ(sheets[0].texts.size(), 1u);
  EXPECT_EQ(sheets[0].texts[0].text, "one");
  EXPECT_FALSE(sheets[1].landscape);
  ASSERT_EQ(sheets[1].texts.size(), 1u);
  EXPECT_EQ(sheets[1].texts[0].text, "two");
  EXPECT_EQ(sheets[1].texts[0].x, 0);
}

TEST(PclSheets, NumbersBeyondThePrintersRangeAreClamped) {
  // Report text reaches the reader unchanged, so any digits can follow an
  // ESC; each value is held to the printer's range before it becomes an int
  // (the sanitizer build turns an overflow here into a failure).
  const std::string esc = "\x1b";
  struct Case {
    const char* what;
    std::string bytes;
    int x, y;  // of the last text
    double pitch, points;
  };
  const std::string many_digits(400, '9');
  const Case cases[] = {
      {"a row far below the page", esc + "&a99999999999Vx", 0, 32767, 10.0, 12.0},
      {"a column far left", esc + "&a-99999999999Hx", -32767, 0, 10.0, 12.0},
      {"hundreds of digits", esc + "&a" + many_digits + "v" + many_digits + "Hx", 32767, 32767, 10.0, 12.0},
      {"a pitch next to nothing", esc + "(s0.0000000001H" + "abc" + esc + "&a0v0Hx", 0, 0, 0.1, 12.0},
      {"text moves the cursor past the limit", esc + "&a2147483000Habc" + esc + "(s0.0000000001Hdef" + esc + "&a0Vx",
       32767, 0, 0.1, 12.0},
      {"a huge type and pitch", esc + "(s99999999h99999999Vx", 0, 0, 32767.0, 32767.0},
      {"a point and sign alone", esc + "&a.v-Hx", 0, 0, 10.0, 12.0},
  };
  for (const Case& c : cases) {
    const std::vector<PclSheet> sheets = ParsePclSheets(c.bytes);
    ASSERT_EQ(sheets.size(), 1u) << c.what;
    ASSERT_FALSE(sheets[0].texts.empty()) << c.what;
    const PclText& last = sheets[0].texts.back();
    EXPECT_EQ(last.text, "x") << c.what;
    EXPECT_EQ(last.x, c.x) << c.what;
    EXPECT_EQ(last.y, c.y) << c.what;
    EXPECT_DOUBLE_EQ(sheets[0].pitch, c.pitch) << c.what;
    EXPECT_DOUBLE_EQ(sheets[0].points, c.points) << c.what;
  }
}

}  // namespace
}  // namespace pm
