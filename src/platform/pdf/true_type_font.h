// A TrueType font file as a PDF embeds it: the metrics a PDF font
// dictionary states, the glyph of a character, and the file cut down to the
// glyphs a document used. Glyph numbers stay those of the whole font, so a
// page can name them before the document knows which it will use; the
// outlines of the glyphs it never used are left out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// A font file that cannot be read or is no TrueType font we can embed.
class FontFileError : public std::runtime_error {
 public:
  explicit FontFileError(const std::string& message) : std::runtime_error(message) {}
};

class TrueTypeFont {
 public:
  // The face `index` of the file (a collection holds several). FontFileError
  // when the file cannot be read or lacks a table a PDF needs.
  TrueTypeFont(const std::filesystem::path& file, int index);

  // Metrics in thousandths of an em, truncated toward zero as PDF writers
  // state them.
  const std::string& postscript_name() const { return name_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int cap_height() const { return cap_height_; }
  const int (&bbox() const)[4] { return bbox_; }
  int italic_angle() const { return italic_angle_; }
  bool fixed_pitch() const { return fixed_pitch_; }
  int glyph_count() const { return glyph_count_; }

  // The glyph the font's Unicode map gives `code`, 0 (the missing glyph)
  // where it has none.
  std::uint16_t GlyphOf(char32_t code) const;
  int Width(std::uint16_t glyph) const;  // the advance, thousandths of an em

  // The font file with the outlines of the glyphs marked in `used` (and the
  // parts of composite ones) and of glyph 0; every other glyph is empty.
  // FontFileError when the outlines are not as the font's tables say.
  std::string Subset(const std::vector<bool>& used) const;

 private:
  struct Table {
    std::uint32_t tag = 0, offset = 0, length = 0;
  };
  const Table* Find(const char (&tag)[5]) const;
  std::string_view Bytes(const Table& t) const { return std::string_view(data_).substr(t.offset, t.length); }
  std::uint32_t GlyphOffset(int glyph) const;

  std::string data_;
  std::vector<Table> tables_;
  std::string name_;
  int units_per_em_ = 1000;
  int ascent_ = 0, descent_ = 0, cap_height_ = 0, italic_angle_ = 0;
  int bbox_[4] = {0, 0, 0, 0};
  bool fixed_pitch_ = false;
  int glyph_count_ = 0;
  bool long_offsets_ = false;
  std::vector<std::uint16_t> advances_;  // per glyph, font units
  std::vector<std::uint16_t> bmp_;       // the glyph of every code below 0x10000
};

}  // namespace pm
