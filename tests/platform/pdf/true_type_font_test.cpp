// The font file as the PDF canvas embeds it: the subset keeps the metrics,
// the glyph numbers and the outlines drawn (with the parts of a composite
// glyph), and drops the rest; a file that is no font is refused.
#include "platform/pdf/true_type_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

std::filesystem::path BoldMonospace() {
  const test::CommandResult r = test::RunCommand("fc-match -f '%{file}' 'Courier New:bold'");
  EXPECT_EQ(r.status, 0) << r.errors;
  return r.output;
}

std::vector<bool> Glyphs(const TrueTypeFont& font, std::u32string_view text) {
  std::vector<bool> used(static_cast<std::size_t>(font.glyph_count()), false);
  for (char32_t c : text) used[font.GlyphOf(c)] = true;
  return used;
}

TEST(TrueTypeFontTest, TheSubsetKeepsMetricsGlyphNumbersAndTheOutlinesDrawn) {
  const std::filesystem::path file = BoldMonospace();
  const TrueTypeFont font(file, 0);
  EXPECT_EQ(font.postscript_name(), "LiberationMono-Bold");
  EXPECT_EQ(font.ascent(), 832);  // 1705 / 2048 em, truncated
  EXPECT_EQ(font.descent(), -300);
  EXPECT_TRUE(font.fixed_pitch());
  EXPECT_EQ(font.Width(font.GlyphOf(U'A')), 600);
  EXPECT_NE(font.GlyphOf(U'\u2554'), 0);  // a box corner, drawn through the Unicode face
  EXPECT_EQ(font.GlyphOf(U'\uFFFE'), 0);

  test::TempDir dir;
  const std::string none = font.Subset(Glyphs(font, U""));
  const std::string letters = font.Subset(Glyphs(font, U"AB"));
  const std::string accented = font.Subset(Glyphs(font, U"\u00E9"));  // a composite of e and an accent
  test::WriteAll(dir.path() / "sub.ttf", letters);
  const TrueTypeFont subset(dir.path() / "sub.ttf", 0);
  EXPECT_EQ(subset.glyph_count(), font.glyph_count());
  EXPECT_EQ(subset.GlyphOf(U'A'), font.GlyphOf(U'A'));
  EXPECT_EQ(subset.GlyphOf(U'\u2554'), font.GlyphOf(U'\u2554'));
  EXPECT_EQ(subset.ascent(), font.ascent());
  EXPECT_EQ(subset.Width(subset.GlyphOf(U'B')), 600);
  // The outlines: far smaller than the whole font; two letters' worth more
  // than none; the composite glyph brings its parts (some 200 bytes more
  // than its own 44).
  EXPECT_LT(letters.size() * 2, std::filesystem::file_size(file));
  EXPECT_GT(letters.size(), none.size() + 200);
  EXPECT_GT(accented.size(), none.size() + 200);
  // A reader of the subset finds every table where its directory says.
  const TrueTypeFont again(dir.path() / "sub.ttf", 0);
  EXPECT_EQ(again.Subset(Glyphs(again, U"AB")), letters);
}

TEST(TrueTypeFontTest, AFileThatIsNoFontIsRefused) {
  test::TempDir dir;
  const std::string whole = test::ReadAll(BoldMonospace());
  test::WriteAll(dir.path() / "cut.ttf", whole.substr(0, 1000));
  test::WriteAll(dir.path() / "text.ttf", "not a font at all, just some words\n");
  for (const char* name : {"cut.ttf", "text.ttf", "missing.ttf"}) {
    EXPECT_THROW(TrueTypeFont(dir.path() / name, 0), FontFileError) << name;
  }
}

}  // namespace
}  // namespace pm
