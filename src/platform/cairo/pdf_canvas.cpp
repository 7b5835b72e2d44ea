#include "platform/cairo/pdf_canvas.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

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

FT_Library FreeType() {
  // One library for the process: cairo keeps faces made from it in its
  // caches beyond any one canvas.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The font file fontconfig gives for the name, bold or not; a name whose
// match is not monospaced takes the monospace family's face, as the toolkit's
// typewriter hint does.
std::optional<std::pair<std::string, int>> MatchFont(const std::string& name, bool bold) {
  if (!FcInit()) return std::nullopt;
  auto match = [&](const char* family) -> std::optional<std::pair<std::string, int>> {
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
    int index = 0, spacing = FC_PROPORTIONAL;
    std::optional<std::pair<std::string, int>> out;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(found, FC_INDEX, 0, &index);
      FcPatternGetInteger(found, FC_SPACING, 0, &spacing);
      if (spacing == FC_MONO || std::string(family) == "monospace")
        out = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
    }
    FcPatternDestroy(found);
    return out;
  };
  if (auto found = match(name.c_str())) return found;
  return match("monospace");
}

}  // namespace

// A font face with what drawing CP437 bytes needs.
struct PdfCanvas::Face {
  cairo_font_face_t* cairo = nullptr;  // holds the FreeType face
  double ascender = 0, advance = 0;    // in em
  std::array<unsigned long, 256> glyph{};  // of each CP437 byte's character

  ~Face() {
    if (cairo) cairo_font_face_destroy(cairo);
  }
};

struct PdfCanvas::Doc {
  explicit Doc(const std::filesystem::path& file) : out(file) {}
  ~Doc() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  OutFile out;
  std::exception_ptr write_error;  // the first failure of a write
  bool discard = false;            // aborted: nothing more goes out
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::shared_ptr<Face> face;
  double size = 0;         // pixels to the em
  int ascent = 0;          // whole pixels from the top to the baseline
  double advance = 0;      // pixels per character
  // The lines drawn since the last flush, as one call to cairo: its cost is
  // by call far more than by glyph, and it still writes one text run for
  // each line. The text layer comes from the font's own character map, one
  // character to a glyph.
  std::vector<cairo_glyph_t> glyphs;

  void Flush() {
    if (!glyphs.empty()) cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    glyphs.clear();
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* doc = static_cast<Doc*>(closure);
    if (doc->discard) return CAIRO_STATUS_SUCCESS;
    if (doc->write_error) return CAIRO_STATUS_WRITE_ERROR;
    try {
      doc->out.Write(data, length);
      return CAIRO_STATUS_SUCCESS;
    } catch (...) {
      doc->write_error = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
  }
};

namespace {

// Faces stay for the run: a job sets the same one or two fonts again and
// again.
std::shared_ptr<PdfCanvas::Face> FaceFor(const std::string& name, bool bold) {
  static std::map<std::pair<std::string, bool>, std::shared_ptr<PdfCanvas::Face>> faces;
  auto key = std::make_pair(name, bold);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  std::optional<std::pair<std::string, int>> file = MatchFont(name, bold);
  FT_Face ft = nullptr;
  if (!file || !FreeType() || FT_New_Face(FreeType(), file->first.c_str(), file->second, &ft) != 0)
    throw PrinterError("No font for \"" + name + "\" is installed.");
  auto face = std::make_shared<PdfCanvas::Face>();
  face->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
  static cairo_user_data_key_t owner;
  if (cairo_font_face_set_user_data(face->cairo, &owner, ft, DoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face->cairo);
    face->cairo = nullptr;
    FT_Done_Face(ft);
    throw PrinterError("No font for \"" + name + "\" is installed.");
  }
  const double em = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
  face->ascender = ft->ascender / em;
  for (int b = 0; b < 256; ++b) {
    const char16_t u = Cp437ToUnicode(static_cast<unsigned char>(b));
    face->glyph[static_cast<std::size_t>(b)] = FT_Get_Char_Index(ft, u);
  }
  // Monospaced: one advance for every character.
  if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, 'M'), FT_LOAD_NO_SCALE) == 0) face->advance = ft->glyph->advance.x / em;
  faces.emplace(key, face);
  return face;
}

}  // namespace

PdfCanvas::PdfCanvas(const std::filesystem::path& file, PdfPaper paper, int dpi)
    : file_(file), paper_(paper), dpi_(dpi) {}

PdfCanvas::~PdfCanvas() {
  if (doc_) Abort();
}

double PdfCanvas::PaperWidth() const {
  auto [w, h] = PaperPoints(paper_);
  return orientation_ == Orientation::Landscape ? h : w;
}

double PdfCanvas::PaperHeight() const {
  auto [w, h] = PaperPoints(paper_);
  return orientation_ == Orientation::Landscape ? w : h;
}

void PdfCanvas::SetOrientation(Orientation o) { orientation_ = o; }

int PdfCanvas::PrintableWidth() { return PrintableLength(PaperWidth(), dpi_); }

int PdfCanvas::PrintableHeight() { return PrintableLength(PaperHeight(), dpi_); }

PdfCanvas::Doc& PdfCanvas::Begun() {
  if (!doc_) throw PrinterError("The print job has not begun.");
  return *doc_;
}

void PdfCanvas::BeginDoc() {
  if (doc_) throw PrinterError("A print job is already running.");
  std::unique_ptr<Doc> doc;
  try {
    doc = std::make_unique<Doc>(file_);
  } catch (const FileError&) {
    throw PrinterError("Cannot create file \"" + file_.string() + "\" for printing.");
  }
  doc->surface = cairo_pdf_surface_create_for_stream(&Doc::Write, doc.get(), PaperWidth(), PaperHeight());
  if (!title_.empty()) cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_TITLE, title_.c_str());
  cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_CREATOR, "Pacemark");
  doc->cr = cairo_create(doc->surface);
  if (cairo_status(doc->cr) != CAIRO_STATUS_SUCCESS)
    throw PrinterError("The PDF file \"" + file_.string() + "\" cannot be started.");
  // Device pixels from the printable area's top-left corner, which the
  // toolkit puts on a whole device pixel.
  const double origin = static_cast<double>(std::lround(kMarginPoints * dpi_ / 72.0)) * 72.0 / dpi_;
  cairo_translate(doc->cr, origin, origin);
  cairo_scale(doc->cr, 72.0 / dpi_, 72.0 / dpi_);
  cairo_set_source_rgb(doc->cr, 0, 0, 0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(doc->cr, options);
  cairo_font_options_destroy(options);
  doc_ = std::move(doc);
  SetFont(font_name_, font_points_, font_bold_);
}

void PdfCanvas::SetFont(const std::string& name, int points, bool bold) {
  font_name_ = name;
  font_points_ = points;
  font_bold_ = bold;
  if (!doc_) return;
  Doc& doc = *doc_;
  doc.Flush();
  doc.face = FaceFor(name, bold);
  // The toolkit draws at a whole pixel size and rounds the ascent.
  doc.size = static_cast<double>(std::lround(points * dpi_ / 72.0));
  doc.ascent = static_cast<int>(std::lround(doc.face->ascender * doc.size));
  doc.advance = doc.face->advance * doc.size;
  cairo_set_font_face(doc.cr, doc.face->cairo);
  cairo_set_font_size(doc.cr, doc.size);
}

void PdfCanvas::TextOut(int x, int y, std::string_view text) {
  Doc& doc = Begun();
  if (text.empty()) return;
  const Face& face = *doc.face;
  const double baseline = y + doc.ascent;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    doc.glyphs.push_back({face.glyph[b], x + doc.advance * static_cast<double>(i), baseline});
  }
}

void PdfCanvas::NewPage() {
  Doc& doc = Begun();
  doc.Flush();
  cairo_show_page(doc.cr);
}

void PdfCanvas::EndDoc() {
  Doc& doc = Begun();
  doc.Flush();
  cairo_surface_finish(doc.surface);
  const cairo_status_t status = cairo_surface_status(doc.surface);
  std::unique_ptr<Doc> done = std::move(doc_);
  if (std::exception_ptr error = done->write_error) {
    done.reset();
    std::rethrow_exception(error);
  }
  if (status != CAIRO_STATUS_SUCCESS)
    throw PrinterError(std::string("The PDF file could not be written: ") + cairo_status_to_string(status) + ".");
  done->out.Close();
}

void PdfCanvas::Abort() {
  if (!doc_) return;
  doc_->discard = true;
  doc_.reset();  // closes the file
  try {
    DeleteIfExists(file_);
  } catch (const FileError&) {
    // Nothing more can be done about a file that will not go.
  }
}

}  // namespace pm
