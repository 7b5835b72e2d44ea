#include "platform/pdf/pdf_canvas.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/pdf/pdf_file.h"
#include "platform/pdf/true_type_font.h"
#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {

namespace {

constexpr double kMarginPoints = 10.0;  // the Qt printer's default for PDF

// The paper in points, portrait; the toolkit rounds A4 to whole points too.
std::pair<double, double> PaperPoints(PdfPaper paper) {
  switch (paper) {
    case PdfPaper::kLegal: return {612, 1008};
    case PdfPaper::kA4: return {595, 842};
    case PdfPaper::kLetter: break;
  }
  return {612, 792};
}

// The printable length in device pixels as the toolkit rounds it: both edges
// of the area rounded, then subtracted.
int PrintableLength(double paper_points, int dpi) {
  const double margin = kMarginPoints * dpi / 72.0;
  const double length = (paper_points - 2 * kMarginPoints) * dpi / 72.0;
  return static_cast<int>(std::lround(margin + length) - std::lround(margin));
}

struct FontFile {
  std::string path;
  int index = 0;
};

// The font file fontconfig gives for the name, bold or not; a name whose
// match is not monospaced takes the monospace family's face, as the toolkit's
// typewriter hint does.
std::optional<FontFile> MatchFont(const std::string& name, bool bold) {
  if (!FcInit()) return std::nullopt;
  auto match = [&](const char* family, bool any_spacing) -> std::optional<FontFile> {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;
    FcChar8* file = nullptr;
    int spacing = FC_PROPORTIONAL;
    std::optional<FontFile> out;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      FontFile f{reinterpret_cast<const char*>(file), 0};
      FcPatternGetInteger(found, FC_INDEX, 0, &f.index);
      FcPatternGetInteger(found, FC_SPACING, 0, &spacing);
      if (any_spacing || spacing == FC_MONO) out = f;
    }
    FcPatternDestroy(found);
    return out;
  };
  if (auto found = match(name.c_str(), false)) return found;
  return match("monospace", true);
}

// The WinAnsi byte of a CP437 byte's character, 0 where WinAnsi has none.
// The report text is ASCII once the renderer has mapped its box characters;
// the rest goes through the font's Unicode form. Where WinAnsi has these
// characters its codes are those of Unicode.
std::array<unsigned char, 256> WinAnsiBytes() {
  std::array<unsigned char, 256> out{};
  for (int b = 0; b < 256; ++b) {
    const char16_t u = Cp437ToUnicode(static_cast<unsigned char>(b));
    if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF))
      out[static_cast<std::size_t>(b)] = static_cast<unsigned char>(u);
  }
  return out;
}

// A value in thousandths of a point, written as a PDF number: no exponent,
// no trailing zeros.
void AppendMilli(std::string& out, std::int64_t v) {
  if (v < 0) {
    out += '-';
    v = -v;
  }
  char digits[24];
  int n = 0;
  std::int64_t whole = v / 1000;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (n) out += digits[--n];
  int fraction = static_cast<int>(v % 1000);
  if (fraction) {
    out += '.';
    for (int scale = 100; fraction; scale /= 10) {
      out += static_cast<char>('0' + fraction / scale);
      fraction %= scale;
    }
  }
}

std::int64_t Milli(double points) { return std::llround(points * 1000.0); }

// A text string of the document information: literal where it is ASCII,
// else UTF-16 with its byte-order mark.
std::string PdfText(const std::string& utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  std::string out;
  if (ascii) {
    out += '(';
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ')';
  }
  static const char kHex[] = "0123456789ABCDEF";
  auto unit = [&](unsigned v) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  };
  out += "<FEFF";
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t code = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + static_cast<unsigned>(code >> 10));
      unit(0xDC00 + static_cast<unsigned>(code & 0x3FF));
    } else {
      unit(static_cast<unsigned>(code));
    }
  }
  return out + '>';
}

std::string Ref(int id) { return std::to_string(id) + " 0 R"; }

}  // namespace

struct PdfCanvas::Doc {
  // A font file as this document embeds it, in two faces: WinAnsi codes for
  // the plain lines and glyph numbers (made only when a line needs it) for
  // the rest.
  struct Font {
    std::unique_ptr<TrueTypeFont> ttf;
    int number = 0;                       // its faces are /F<number> and /U<number>
    std::array<bool, 256> codes{};        // WinAnsi codes drawn
    std::vector<char32_t> unicode_of;     // per glyph drawn in the Unicode face, its character
    int win_ansi_id = 0, unicode_id = 0;  // the faces' objects, once drawn with
  };

  std::unique_ptr<ReplaceFile> out;  // first made, last gone
  std::unique_ptr<PdfFile> pdf;
  double width = 0, height = 0;  // of the pages, points
  int resources = 0;
  std::map<std::pair<std::string, int>, std::unique_ptr<Font>> files;  // by font file and face
  std::map<std::pair<std::string, bool>, Font*> by_name;
  Font* font = nullptr;
  double size = 0;  // pixels to the em
  int ascent = 0;   // whole pixels from the top to the baseline
  // The page being drawn: its content, and the text state it has set.
  std::string page;
  const void* page_face = nullptr;
  double page_size = 0;
};

PdfCanvas::PdfCanvas(const std::filesystem::path& file, PdfPaper paper, int dpi) : file_(file), dpi_(dpi) {
  std::tie(paper_width_, paper_height_) = PaperPoints(paper);
}

void PdfCanvas::SetPaperPoints(double width, double height) {
  paper_width_ = width;
  paper_height_ = height;
}

PdfCanvas::~PdfCanvas() = default;

double PdfCanvas::PaperWidth() const { return orientation_ == Orientation::Landscape ? paper_height_ : paper_width_; }

double PdfCanvas::PaperHeight() const { return orientation_ == Orientation::Landscape ? paper_width_ : paper_height_; }

void PdfCanvas::SetOrientation(Orientation o) { orientation_ = o; }

int PdfCanvas::PrintableWidth() { return PrintableLength(PaperWidth(), dpi_); }

int PdfCanvas::PrintableHeight() { return PrintableLength(PaperHeight(), dpi_); }

PdfCanvas::Doc& PdfCanvas::Begun() {
  if (!doc_) throw PrinterError("The print job has not begun.");
  return *doc_;
}

namespace {

void StartPage(PdfCanvas::Doc& doc) {
  doc.page.assign("BT\n");
  doc.page_face = nullptr;
}

// The page's content and the page; its fonts and its place in the page tree
// are written at the end.
void EndPage(PdfCanvas::Doc& doc) {
  doc.page += "ET\n";
  const PdfFile::PageIds ids = doc.pdf->AddPage();
  const int content = doc.pdf->Reserve();
  doc.pdf->Stream(content, doc.page);
  std::string page = "<</Type/Page/Parent " + Ref(ids.parent) + "/MediaBox[0 0 ";
  AppendMilli(page, Milli(doc.width));
  page += ' ';
  AppendMilli(page, Milli(doc.height));
  page += "]/Resources " + Ref(doc.resources) + "/Contents " + Ref(content) + ">>";
  doc.pdf->Object(ids.page, page);
}

// Six capital letters that name this subset, from the glyphs in it.
std::string SubsetTag(const std::vector<bool>& glyphs) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t g = 0; g < glyphs.size(); ++g)
    if (glyphs[g]) hash = (hash ^ static_cast<std::uint32_t>(g)) * 16777619u;
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The font's faces that were drawn with, over the one subset of its file.
void WriteFont(PdfFile& pdf, const PdfCanvas::Doc::Font& font) {
  const TrueTypeFont& ttf = *font.ttf;
  std::vector<bool> glyphs(static_cast<std::size_t>(ttf.glyph_count()), false);
  for (int c = 0; c < 256; ++c)
    if (font.codes[static_cast<std::size_t>(c)]) glyphs[ttf.GlyphOf(static_cast<char32_t>(c))] = true;
  for (std::size_t g = 0; g < font.unicode_of.size(); ++g)
    if (font.unicode_of[g]) glyphs[g] = true;
  const std::string name = SubsetTag(glyphs) + "+" + ttf.postscript_name();
  const std::string subset = ttf.Subset(glyphs);
  const int file = pdf.Reserve();
  pdf.Stream(file, subset, "/Length1 " + std::to_string(subset.size()));
  auto descriptor = [&](int flags) {
    const auto& b = ttf.bbox();
    const int id = pdf.Reserve();
    pdf.Object(id, "<</Type/FontDescriptor/FontName/" + name + "/Flags " + std::to_string(flags) + "/FontBBox[" +
                       std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + " " +
                       std::to_string(b[3]) + "]/ItalicAngle " + std::to_string(ttf.italic_angle()) + "/Ascent " +
                       std::to_string(ttf.ascent()) + "/Descent " + std::to_string(ttf.descent()) + "/CapHeight " +
                       std::to_string(ttf.cap_height()) + "/StemV 80/FontFile2 " + Ref(file) + ">>");
    return id;
  };
  const int fixed = ttf.fixed_pitch() ? 1 : 0;
  const int missing = ttf.Width(0);
  if (font.win_ansi_id) {
    std::string widths;
    for (int c = 32; c < 256; ++c) {
      const bool latin = c < 0x7F || c >= 0xA0;
      widths += std::to_string(latin ? ttf.Width(ttf.GlyphOf(static_cast<char32_t>(c))) : missing);
      widths += c < 255 ? " " : "";
    }
    const int d = descriptor(32 | fixed);
    pdf.Object(font.win_ansi_id, "<</Type/Font/Subtype/TrueType/BaseFont/" + name +
                                     "/FirstChar 32/LastChar 255/Widths[" + widths +
                                     "]/Encoding/WinAnsiEncoding/FontDescriptor " + Ref(d) + ">>");
  }
  if (font.unicode_id) {
    static const char kHex[] = "0123456789ABCDEF";
    auto hex4 = [](std::string& s, unsigned v) {
      for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(v >> shift) & 0xF];
    };
    const int space = ttf.Width(ttf.GlyphOf(U' '));
    std::string w, map;
    int entries = 0;
    std::string block;
    for (std::size_t g = 0; g < font.unicode_of.size(); ++g) {
      const char32_t u = font.unicode_of[g];
      if (!u) continue;
      const int width = ttf.Width(static_cast<std::uint16_t>(g));
      if (width != space) w += std::to_string(g) + "[" + std::to_string(width) + "]";
      block += '<';
      hex4(block, static_cast<unsigned>(g));
      block += "><";
      hex4(block, static_cast<unsigned>(u));
      block += ">\n";
      if (++entries == 100) {
        map += "100 beginbfchar\n" + block + "endbfchar\n";
        block.clear();
        entries = 0;
      }
    }
    if (entries) map += std::to_string(entries) + " beginbfchar\n" + block + "endbfchar\n";
    const int to_unicode = pdf.Reserve();
    pdf.Stream(to_unicode,
               "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
               "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
               "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n" +
                   map + "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    const int d = descriptor(4 | fixed);
    const int cid = pdf.Reserve();
    pdf.Object(cid, "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " + Ref(d) +
                        "/DW " + std::to_string(space) + (w.empty() ? "" : "/W[" + w + "]") +
                        "/CIDToGIDMap/Identity>>");
    pdf.Object(font.unicode_id, "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                                    "/Encoding/Identity-H/DescendantFonts[" + Ref(cid) + "]/ToUnicode " +
                                    Ref(to_unicode) + ">>");
  }
}

}  // namespace

void PdfCanvas::BeginDoc() {
  if (doc_) throw PrinterError("A print job is already running.");
  auto doc = std::make_unique<Doc>();
  // The work file beside the PDF is made now, so a name that cannot be
  // written fails before the job draws anything; a file of that name stays
  // as it was until the document is complete.
  try {
    doc->out = std::make_unique<ReplaceFile>(file_);
  } catch (const FileError&) {
    throw PrinterError("Cannot create file \"" + file_.string() + "\" for printing.");
  }
  doc->pdf = std::make_unique<PdfFile>(*doc->out);
  doc->resources = doc->pdf->Reserve();
  doc->width = PaperWidth();
  doc->height = PaperHeight();
  StartPage(*doc);
  doc_ = std::move(doc);
  SetFont(font_name_, font_points_, font_bold_);
}

void PdfCanvas::SetFont(const std::string& name, int points, bool bold) {
  font_name_ = name;
  font_points_ = points;
  font_bold_ = bold;
  if (!doc_) return;
  Doc& doc = *doc_;
  Doc::Font*& font = doc.by_name[{name, bold}];
  if (!font) {
    const std::optional<FontFile> file = MatchFont(name, bold);
    if (!file) {
      doc.by_name.erase({name, bold});
      throw PrinterError("No font for \"" + name + "\" is installed.");
    }
    std::unique_ptr<Doc::Font>& loaded = doc.files[{file->path, file->index}];
    if (!loaded) {
      auto f = std::make_unique<Doc::Font>();
      try {
        f->ttf = std::make_unique<TrueTypeFont>(file->path, file->index);
      } catch (const FontFileError&) {
        doc.files.erase({file->path, file->index});
        doc.by_name.erase({name, bold});
        throw PrinterError("The font \"" + file->path + "\" cannot be embedded.");
      }
      f->number = static_cast<int>(doc.files.size()) - 1;
      loaded = std::move(f);
    }
    font = loaded.get();
  }
  doc.font = font;
  // The toolkit draws at a whole pixel size and rounds the ascent.
  doc.size = static_cast<double>(std::lround(points * dpi_ / 72.0));
  doc.ascent = static_cast<int>(std::lround(font->ttf->ascent() / 1000.0 * doc.size));
}

void PdfCanvas::TextOut(int x, int y, std::string_view text) {
  Doc& doc = Begun();
  if (text.empty()) return;
  static const std::array<unsigned char, 256> win_ansi = WinAnsiBytes();
  if (!doc.font) throw PrinterError("No font for \"" + font_name_ + "\" is installed.");  // its choice failed
  Doc::Font& font = *doc.font;
  const double scale = 72.0 / dpi_;
  const double origin = static_cast<double>(std::lround(kMarginPoints / scale)) * scale;
  const std::int64_t mx = Milli(origin + x * scale), my = Milli(doc.height - origin - (y + doc.ascent) * scale);
  std::string& page = doc.page;
  const std::size_t start = page.size();
  auto select = [&](const void* face, char letter) {
    if (face == doc.page_face && doc.size == doc.page_size) return;
    page += '/';
    page += letter;
    page += std::to_string(font.number);
    page += ' ';
    AppendMilli(page, Milli(doc.size * scale));
    page += " Tf\n";
    doc.page_face = face;
    doc.page_size = doc.size;
  };
  // Each line at its own place, not moved from the last: a reader adds
  // relative moves up and may then see a line a hair off its neighbours.
  auto move = [&] {
    page += "1 0 0 1 ";
    AppendMilli(page, mx);
    page += ' ';
    AppendMilli(page, my);
    page += " Tm";
  };
  // The plain line, in one pass; undone for the Unicode face at the first
  // character WinAnsi lacks.
  const void* const plain_face = &font.codes;
  const void* const saved_face = doc.page_face;
  const double saved_size = doc.page_size;
  select(plain_face, 'F');
  move();
  page += '(';
  bool plain = true;
  for (char ch : text) {
    const unsigned char c = win_ansi[static_cast<unsigned char>(ch)];
    if (c == 0) {
      plain = false;
      break;
    }
    if (c == '(' || c == ')' || c == '\\') page += '\\';
    page += static_cast<char>(c);
    font.codes[c] = true;
  }
  if (plain) {
    page += ")Tj\n";
    if (!font.win_ansi_id) font.win_ansi_id = doc.pdf->Reserve();
  } else {
    page.resize(start);
    doc.page_face = saved_face;
    doc.page_size = saved_size;
    select(&font.unicode_of, 'U');
    move();
    page += '<';
    static const char kHex[] = "0123456789ABCDEF";
    const TrueTypeFont& ttf = *font.ttf;
    if (font.unicode_of.empty()) font.unicode_of.assign(static_cast<std::size_t>(ttf.glyph_count()), 0);
    for (char ch : text) {
      const unsigned char b = static_cast<unsigned char>(ch);
      const char32_t u = b == 0 ? U' ' : Cp437ToUnicode(b);
      const std::uint16_t g = ttf.GlyphOf(u);
      for (int shift = 12; shift >= 0; shift -= 4) page += kHex[(g >> shift) & 0xF];
      if (g < font.unicode_of.size() && !font.unicode_of[g]) font.unicode_of[g] = u;
    }
    page += ">Tj\n";
    if (!font.unicode_id) font.unicode_id = doc.pdf->Reserve();
  }
}

void PdfCanvas::NewPage() {
  Doc& doc = Begun();
  EndPage(doc);
  StartPage(doc);
}

void PdfCanvas::EndDoc() {
  std::unique_ptr<Doc> doc = std::move(doc_);
  if (!doc) throw PrinterError("The print job has not begun.");
  EndPage(*doc);
  std::string fonts;
  for (const auto& [file, font] : doc->files) {
    if (!font->win_ansi_id && !font->unicode_id) continue;  // chosen, never drawn with
    try {
      WriteFont(*doc->pdf, *font);
    } catch (const FontFileError&) {
      throw PrinterError("The font \"" + file.first + "\" cannot be embedded.");
    }
    const std::string n = std::to_string(font->number);
    if (font->win_ansi_id) fonts += "/F" + n + " " + Ref(font->win_ansi_id);
    if (font->unicode_id) fonts += "/U" + n + " " + Ref(font->unicode_id);
  }
  doc->pdf->Object(doc->resources, "<</Font<<" + fonts + ">>/ProcSet[/PDF/Text]>>");
  const int info = doc->pdf->Reserve();
  doc->pdf->Object(info, "<</Creator(Pacemark)/Producer(Pacemark)" +
                             (title_.empty() ? std::string() : "/Title" + PdfText(title_)) + ">>");
  doc->pdf->Finish(info);
  doc->pdf.reset();
  doc->out->Commit();
}

void PdfCanvas::Abort() { doc_.reset(); }  // the work file goes with it

}  // namespace pm
