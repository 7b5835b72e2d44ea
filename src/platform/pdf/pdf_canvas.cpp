#include "platform/pdf/pdf_canvas.h"

#include <fontconfig/fontconfig.h>
#include <hpdf.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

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
// the rest goes through the font's Unicode form.
std::array<char, 256> WinAnsiBytes() {
  std::array<char, 256> out{};
  for (int b = 0; b < 256; ++b) {
    const char16_t u = Cp437ToUnicode(static_cast<unsigned char>(b));
    if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF)) out[static_cast<std::size_t>(b)] = static_cast<char>(u);
  }
  return out;
}

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* doc);

}  // namespace

struct PdfCanvas::Doc {
  Doc() : pdf(HPDF_New(&OnError, this)) {}
  ~Doc() {
    if (pdf) HPDF_Free(pdf);
  }

  HPDF_Doc pdf;
  std::unique_ptr<ReplaceFile> out;
  HPDF_STATUS error = HPDF_OK, detail = HPDF_OK;  // the first failure
  HPDF_Page page = nullptr;
  double width = 0, height = 0;  // of the pages, points
  // A font as loaded for this document: its name, and its faces in the two
  // encodings (the Unicode one made only when a line needs it).
  struct Loaded {
    const char* name = nullptr;
    HPDF_Font win_ansi = nullptr, unicode = nullptr;
  };
  std::map<std::pair<std::string, bool>, Loaded> fonts;
  Loaded* font = nullptr;
  HPDF_Font page_font = nullptr;  // the face the page's text object uses now
  double size = 0;                // pixels to the em
  int ascent = 0;                 // whole pixels from the top to the baseline
  std::string text;               // the line as the face's encoding has it
};

namespace {

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* doc) {
  auto* d = static_cast<PdfCanvas::Doc*>(doc);
  if (d->error == HPDF_OK) {
    d->error = error;
    d->detail = detail;
  }
}

}  // namespace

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

std::string ErrorText(const PdfCanvas::Doc& doc) {
  char code[48];
  std::snprintf(code, sizeof code, "0x%04X/%u", static_cast<unsigned>(doc.error), static_cast<unsigned>(doc.detail));
  return std::string("The PDF writer failed (") + code + ").";
}

void StartPage(PdfCanvas::Doc& doc) {
  doc.page = HPDF_AddPage(doc.pdf);
  HPDF_Page_SetWidth(doc.page, static_cast<HPDF_REAL>(doc.width));
  HPDF_Page_SetHeight(doc.page, static_cast<HPDF_REAL>(doc.height));
  HPDF_Page_BeginText(doc.page);
  doc.page_font = nullptr;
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
  if (!doc->pdf) throw PrinterError("The PDF writer cannot start a document.");
  HPDF_SetCompressionMode(doc->pdf, HPDF_COMP_ALL);
  HPDF_SetInfoAttr(doc->pdf, HPDF_INFO_CREATOR, "Pacemark");
  if (!title_.empty()) HPDF_SetInfoAttr(doc->pdf, HPDF_INFO_TITLE, title_.c_str());
  doc->width = PaperWidth();
  doc->height = PaperHeight();
  StartPage(*doc);
  if (doc->error != HPDF_OK) throw PrinterError(ErrorText(*doc));
  doc_ = std::move(doc);
  SetFont(font_name_, font_points_, font_bold_);
}

void PdfCanvas::SetFont(const std::string& name, int points, bool bold) {
  font_name_ = name;
  font_points_ = points;
  font_bold_ = bold;
  if (!doc_) return;
  Doc& doc = *doc_;
  Doc::Loaded& font = doc.fonts[{name, bold}];
  if (!font.name) {
    const std::optional<FontFile> file = MatchFont(name, bold);
    if (!file) throw PrinterError("No font for \"" + name + "\" is installed.");
    font.name = file->index > 0 ? HPDF_LoadTTFontFromFile2(doc.pdf, file->path.c_str(), file->index, HPDF_TRUE)
                                : HPDF_LoadTTFontFromFile(doc.pdf, file->path.c_str(), HPDF_TRUE);
    if (font.name) font.win_ansi = HPDF_GetFont(doc.pdf, font.name, "WinAnsiEncoding");
    if (!font.name || !font.win_ansi) {
      doc.fonts.erase({name, bold});
      throw PrinterError("The font \"" + file->path + "\" cannot be embedded.");
    }
  }
  doc.font = &font;
  doc.page_font = nullptr;
  // The toolkit draws at a whole pixel size and rounds the ascent.
  doc.size = static_cast<double>(std::lround(points * dpi_ / 72.0));
  doc.ascent = static_cast<int>(std::lround(HPDF_Font_GetAscent(font.win_ansi) / 1000.0 * doc.size));
}

void PdfCanvas::TextOut(int x, int y, std::string_view text) {
  Doc& doc = Begun();
  if (text.empty()) return;
  static const std::array<char, 256> win_ansi = WinAnsiBytes();
  doc.text.resize(text.size());
  bool plain = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = win_ansi[static_cast<unsigned char>(text[i])];
    plain = plain && c != 0;
    doc.text[i] = c;
  }
  HPDF_Font face = doc.font->win_ansi;
  if (!plain) {
    if (!doc.font->unicode) {
      HPDF_UseUTFEncodings(doc.pdf);
      doc.font->unicode = HPDF_GetFont(doc.pdf, doc.font->name, "UTF-8");
      if (!doc.font->unicode) throw PrinterError(ErrorText(doc));
    }
    face = doc.font->unicode;
    doc.text.clear();
    for (char b : text) doc.text += b == 0 ? std::string(" ") : Cp437ToUtf8(std::string_view(&b, 1));
  }
  const double scale = 72.0 / dpi_;
  const double origin = static_cast<double>(std::lround(kMarginPoints / scale)) * scale;
  if (face != doc.page_font) {
    HPDF_Page_SetFontAndSize(doc.page, face, static_cast<HPDF_REAL>(doc.size * scale));
    doc.page_font = face;
  }
  HPDF_Page_SetTextMatrix(doc.page, 1, 0, 0, 1, static_cast<HPDF_REAL>(origin + x * scale),
                          static_cast<HPDF_REAL>(doc.height - origin - (y + doc.ascent) * scale));
  HPDF_Page_ShowText(doc.page, doc.text.c_str());
  if (doc.error != HPDF_OK) throw PrinterError(ErrorText(doc));
}

void PdfCanvas::NewPage() {
  Doc& doc = Begun();
  HPDF_Page_EndText(doc.page);
  StartPage(doc);
  if (doc.error != HPDF_OK) throw PrinterError(ErrorText(doc));
}

void PdfCanvas::EndDoc() {
  std::unique_ptr<Doc> doc = std::move(doc_);
  if (!doc) throw PrinterError("The print job has not begun.");
  HPDF_Page_EndText(doc->page);
  HPDF_SaveToStream(doc->pdf);
  if (doc->error != HPDF_OK) throw PrinterError(ErrorText(*doc));
  std::array<HPDF_BYTE, 1 << 16> chunk;
  for (;;) {
    HPDF_UINT32 size = chunk.size();
    const HPDF_STATUS status = HPDF_ReadFromStream(doc->pdf, chunk.data(), &size);
    doc->out->Write(chunk.data(), size);
    if (status == HPDF_STREAM_EOF) break;
    if (status != HPDF_OK) throw PrinterError(ErrorText(*doc));
  }
  doc->out->Commit();
}

void PdfCanvas::Abort() { doc_.reset(); }  // the work file goes with it

}  // namespace pm
