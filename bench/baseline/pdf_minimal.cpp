// The floor for writing the driver pages as a PDF: the renderer's own layout
// on a canvas that writes each page as it ends, one text command per line in
// the base-14 Courier-Bold (nothing embedded), nothing compressed, one page
// object per page under one flat page tree. What is left is the layout, the
// formatting of each line and the writing of its bytes.
//
//   baseline-pdf-minimal PRNFILE PDFFILE [LAYOUT]
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "print/canvas.h"
#include "print/page_renderer.h"

namespace {

class MinimalPdf : public pm::Canvas {
 public:
  explicit MinimalPdf(const char* path) : out_(std::fopen(path, "wb")) {}
  bool ok() const { return out_ != nullptr; }

  void SetOrientation(pm::Orientation o) override { landscape_ = o == pm::Orientation::Landscape; }
  int PrintableWidth() override { return landscape_ ? 6434 : 4934; }
  int PrintableHeight() override { return landscape_ ? 4934 : 6434; }
  int Resolution() override { return 600; }
  void BeginDoc() override {
    Put("%PDF-1.4\n");
    // 1: the catalogue, 2: the page tree, 3: the font; written at the end.
    offsets_.assign(3, 0);
  }
  void SetFont(const std::string&, int points, bool) override { size_ = std::lround(points * 600 / 72.0) * 0.12; }
  void TextOut(int x, int y, std::string_view text) override {
    if (text.empty()) return;
    page_ += "1 0 0 1 ";
    Number(9.96 + x * 0.12);
    page_ += ' ';
    Number(height_pt() - 9.96 - (y + size_ / 0.12 * 0.832) * 0.12);
    page_ += " Tm(";
    for (char c : text) {
      if (c == '(' || c == ')' || c == '\\') page_ += '\\';
      page_ += c;
    }
    page_ += ")Tj\n";
  }
  void NewPage() override { EndPage(); }
  void EndDoc() override {
    EndPage();
    Object(3, "<</Type/Font/Subtype/Type1/BaseFont/Courier-Bold/Encoding/WinAnsiEncoding>>");
    std::string kids;
    for (int id : pages_) kids += std::to_string(id) + " 0 R ";
    Object(2, "<</Type/Pages/Count " + std::to_string(pages_.size()) + "/Kids[" + kids + "]>>");
    Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    const long xref = offset_;
    Put("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (long at : offsets_) {
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", at);
      Put(entry);
    }
    Put("trailer\n<</Size " + std::to_string(offsets_.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    std::fclose(out_);
  }

 private:
  double height_pt() const { return landscape_ ? 612 : 792; }
  void Number(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2).ptr;
    page_.append(text, end);
  }
  void EndPage() {
    char font[48];
    std::snprintf(font, sizeof font, "BT/F1 %.2f Tf\n", size_);
    const std::string content = font + page_ + "ET\n";
    page_.clear();
    const int content_id = New();
    Object(content_id, "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream");
    const int page_id = New();
    pages_.push_back(page_id);
    Object(page_id, std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 ") + (landscape_ ? "792 612" : "612 792") +
                        "]/Resources<</Font<</F1 3 0 R>>>>/Contents " + std::to_string(content_id) + " 0 R>>");
  }
  int New() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
  }
  void Put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), out_);
    offset_ += static_cast<long>(s.size());
  }
  void Object(int id, const std::string& body) {
    offsets_[static_cast<std::size_t>(id - 1)] = offset_;
    Put(std::to_string(id) + " 0 obj\n" + body + "\nendobj\n");
  }

  std::FILE* out_;
  bool landscape_ = false;
  double size_ = 7;
  std::string page_;
  std::vector<int> pages_;
  std::vector<long> offsets_;
  long offset_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: baseline-pdf-minimal PRNFILE PDFFILE [LAYOUT]\n", stderr);
    return 2;
  }
  MinimalPdf pdf(argv[2]);
  if (!pdf.ok()) return 1;
  pm::WinPrintFile(argv[1], argc > 3 ? argv[3][0] : 'G', pdf);
  return 0;
}
