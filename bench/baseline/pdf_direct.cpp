// The floor for driver printing to PDF: the renderer's own layout code on a
// canvas that writes the PDF itself, one text command per line, every page
// compressed, the TrueType font file embedded whole. No font subsetting, no
// glyph mapping beyond ASCII (the renderer maps the box characters already),
// no checks: the least a PDF of these pages can cost.
//
//   baseline-pdf PRNFILE PDFFILE [LAYOUT]
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/canvas.h"
#include "print/page_renderer.h"

namespace {

// Builds the PDF front to back with no seeking. Canvas calls gather one page's text in memory,
// EndPage writes it out as a compressed object, and EndDoc adds the font, the page tree and the
// cross-reference table, which need numbers known only by then. Orientation and font must be set
// before the text they apply to, and EndDoc must be the last call because it closes the output.
class DirectPdf : public pm::Canvas {
 public:
  DirectPdf(const char* path, std::string font) : out_(std::fopen(path, "wb")), font_(std::move(font)) {}
  bool ok() const { return out_ != nullptr; }

  void SetOrientation(pm::Orientation o) override { landscape_ = o == pm::Orientation::Landscape; }
  // Letter at 600 dpi less 83 dots on each side: 11 in gives 6600 - 166 = 6434, and 8.5 in gives
  // 5100 - 166 = 4934. TextOut adds the same 83 dots back as 9.96 pt.
  int PrintableWidth() override { return landscape_ ? 6434 : 4934; }
  int PrintableHeight() override { return landscape_ ? 4934 : 6434; }
  int Resolution() override { return 600; }
  void BeginDoc() override { Put("%PDF-1.4\n"); }
  // Rounds to whole dots first, then converts back to points: 7 pt is 58.33 dots, so 58 * 0.12 =
  // 6.96 pt.
  void SetFont(const std::string&, int points, bool) override { size_ = std::lround(points * 600 / 72.0) * 0.12; }
  void TextOut(int x, int y, std::string_view text) override {
    if (text.empty()) return;
    char head[96];
    // One dot is 72/600 = 0.12 pt. PDF measures y up from the bottom edge and places text by its
    // baseline, so y is flipped and lowered by the ascent: y = 0 in landscape at 6.96 pt gives 612
    // - 9.96 - 5.79 = 596.25.
    std::snprintf(head, sizeof head, "1 0 0 1 %.2f %.2f Tm(", 9.96 + x * 0.12,
                  height_pt() - 9.96 - y * 0.12 - size_ * 0.8325);
    page_ += head;
    for (char c : text) {
      // Parentheses delimit a PDF string and the backslash escapes, so each needs a backslash
      // before it.
      if (c == '(' || c == ')' || c == '\\') page_ += '\\';
      page_ += c;
    }
    page_ += ")Tj\n";
  }
  void NewPage() override { EndPage(); }
  void EndDoc() override {
    EndPage();
    // The font: the file whole, compressed.
    std::ifstream in(font_, std::ios::binary);
    std::string ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Length1 is the font's size before compression; Stream itself writes the compressed Length.
    const int file = Stream(ttf, "/Length1 " + std::to_string(ttf.size()));
    const int descriptor = Object(
        "<</Type/FontDescriptor/FontName/LiberationMono-Bold/Flags 33"
        "/FontBBox[-20 -300 620 830]/ItalicAngle 0/Ascent 833/Descent -300/CapHeight 600"
        "/StemV 80/FontFile2 " +
        std::to_string(file) + " 0 R>>");
    std::string widths;
    for (int c = 32; c < 127; ++c) widths += "600 ";
    font_object_ = Object(
        "<</Type/Font/Subtype/TrueType/BaseFont/LiberationMono-Bold/FirstChar 32/LastChar 126"
        "/Widths[" +
        widths + "]/Encoding/WinAnsiEncoding/FontDescriptor " + std::to_string(descriptor) + " 0 R>>");
    // The pages object comes first, so the pages that follow know its number.
    const int pages_id = static_cast<int>(objects_.size()) + 1;
    std::vector<int> page_ids;
    // Page numbers are predicted, so nothing may be written between the pages object and the
    // pages. With 3 pages, contents are 1 to 3, the font takes 4 to 6, the pages object is 7 and
    // the pages are 8 to 10.
    for (std::size_t i = 0; i < contents_.size(); ++i) page_ids.push_back(pages_id + 1 + static_cast<int>(i));
    Object("<</Type/Pages/Count " + std::to_string(contents_.size()) + "/Kids[" + Kids(page_ids) + "]>>");
    // Every page gets the orientation in force now, so it must not change within a document.
    for (std::size_t i = 0; i < contents_.size(); ++i)
      Object("<</Type/Page/Parent " + std::to_string(pages_id) + " 0 R/MediaBox[0 0 " +
             std::string(landscape_ ? "792 612" : "612 792") + "]/Resources<</Font<</F1 " +
             std::to_string(font_object_) + " 0 R>>>>/Contents " + std::to_string(contents_[i]) + " 0 R>>");
    const int catalog = Object("<</Type/Catalog/Pages " + std::to_string(pages_id) + " 0 R>>");
    const long xref = offset_;
    // Entry 0 heads the list of free objects, hence one more entry than there are objects.
    Put("xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n");
    for (long at : objects_) {
      char entry[24];
      // A cross-reference entry must be exactly 20 bytes, including the space before the newline.
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", at);
      Put(entry);
    }
    Put("trailer\n<</Size " + std::to_string(objects_.size() + 1) + "/Root " + std::to_string(catalog) +
        " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    std::fclose(out_);
  }

 private:
  double height_pt() const { return landscape_ ? 612 : 792; }
  static std::string Kids(const std::vector<int>& ids) {
    std::string s;
    for (int id : ids) s += std::to_string(id) + " 0 R ";
    return s;
  }
  void EndPage() {
    char font[48];
    std::snprintf(font, sizeof font, "BT/F1 %.2f Tf\n", size_);
    contents_.push_back(Stream(font + page_ + "ET\n", ""));
    page_.clear();
  }
  // All output must pass through here, or the offsets in the cross-reference table would be wrong.
  void Put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), out_);
    offset_ += static_cast<long>(s.size());
  }
  int Object(const std::string& body) {
    // The offset is taken before the object is written; its number is its 1-based place in this
    // list.
    objects_.push_back(offset_);
    const int id = static_cast<int>(objects_.size());
    Put(std::to_string(id) + " 0 obj\n" + body + "\nendobj\n");
    return id;
  }
  int Stream(const std::string& data, const std::string& extra) {
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    // On entry size is the room available, on return the bytes used, which the resize and Length
    // rely on.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
              Z_DEFAULT_COMPRESSION);
    packed.resize(size);
    objects_.push_back(offset_);
    const int id = static_cast<int>(objects_.size());
    Put(std::to_string(id) + " 0 obj\n<</Length " + std::to_string(size) + "/Filter/FlateDecode" + extra +
        ">>stream\n");
    Put(packed);
    Put("\nendstream\nendobj\n");
    return id;
  }

  std::FILE* out_;
  std::string font_;
  bool landscape_ = false;
  double size_ = 7;
  std::string page_;
  std::vector<int> contents_;
  std::vector<long> objects_;
  long offset_ = 0;
  int font_object_ = 0;
};

std::string FontFile() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Courier New:bold"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  std::string path;
  // The string belongs to the pattern, so the path is copied out.
  if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: baseline-pdf PRNFILE PDFFILE [LAYOUT]\n", stderr);
    return 2;
  }
  DirectPdf pdf(argv[2], FontFile());
  if (!pdf.ok()) return 1;
  pm::WinPrintFile(argv[1], argc > 3 ? argv[3][0] : 'G', pdf);
  return 0;
}
