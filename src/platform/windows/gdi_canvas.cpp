/*
 * Prints through a GDI device context that is made on first use and dropped when the printer or
 * orientation changes, so the next use builds one with the new settings. BeginDoc opens the job
 * and its first page, NewPage closes one page and opens the next, and EndDoc or Abort closes the
 * job. Two flags record whether a document and a page are open, and the other methods decide by
 * them what is allowed. The chosen font is stored as plain values and becomes a GDI font only
 * inside a document.
 */
#include "platform/windows/gdi_canvas.h"

#include "platform/windows/win_api.h"

#include <vector>

#include "platform/windows/win_text.h"
#include "store/cp437.h"
#include "store/utf8_path.h"

namespace pm {

namespace {
HDC AsDc(void* p) { return static_cast<HDC>(p); }
}  // namespace

GdiPrinterCanvas::~GdiPrinterCanvas() {
  if (in_doc_) Abort();
  ReleaseDc();
}

void GdiPrinterCanvas::ReleaseDc() {
  // The device context goes first: GDI does not delete a font that is still selected into one.
  if (dc_ != nullptr) DeleteDC(AsDc(dc_));
  dc_ = nullptr;
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
  font_ = nullptr;
}

void GdiPrinterCanvas::SelectPrinter(const std::string& name) {
  // The device context carries the running job, so a change in the middle of a document is
  // ignored.
  if (in_doc_) return;
  printer_ = name;
  ReleaseDc();
}

void GdiPrinterCanvas::SetOrientation(Orientation o) {
  if (in_doc_ || o == orientation_) return;
  orientation_ = o;
  ReleaseDc();  // the next use makes one in the new orientation
}

// Null when no printer is chosen or the device context cannot be made. A failure is not
// remembered, so the next call tries again.
void* GdiPrinterCanvas::Dc() {
  if (dc_ != nullptr || printer_.empty()) return dc_;
  // The printer's own settings with our orientation.
  std::wstring name = WideFromUtf8(printer_);
  std::vector<char> devmode;
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.data(), &printer, nullptr)) {
    // Asked with mode 0, the driver returns the bytes it needs. That can exceed sizeof(DEVMODEW),
    // as drivers append data of their own, hence the byte buffer.
    LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size > 0) {
      devmode.resize(static_cast<std::size_t>(size));
      auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
      if (DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
        dm->dmFields |= DM_ORIENTATION;
        dm->dmOrientation = orientation_ == Orientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      } else {
        // An empty buffer makes CreateDCW take the printer's default settings.
        devmode.clear();
      }
    }
    ClosePrinter(printer);
  }
  dc_ = CreateDCW(L"WINSPOOL", name.c_str(), nullptr,
                  devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()));
  return dc_;
}

int GdiPrinterCanvas::PrintableWidth() {
  HDC dc = AsDc(Dc());
  return dc != nullptr ? GetDeviceCaps(dc, HORZRES) : 0;
}

int GdiPrinterCanvas::PrintableHeight() {
  HDC dc = AsDc(Dc());
  return dc != nullptr ? GetDeviceCaps(dc, VERTRES) : 0;
}

int GdiPrinterCanvas::Resolution() {
  HDC dc = AsDc(Dc());
  return dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 600;
}

void GdiPrinterCanvas::BeginDoc() {
  if (in_doc_) throw PrinterError("A print job is already running.");
  if (printer_.empty()) throw PrinterError("No printer is installed.");
  HDC dc = AsDc(Dc());
  if (dc == nullptr) throw PrinterError("Printer \"" + printer_ + "\" is not available.");
  // Both strings are named locals because DOCINFOW holds only pointers, which must stay valid
  // through StartDocW.
  const std::wstring output = output_.wstring();
  const std::wstring name = job_name_.empty() ? std::wstring(L"Pacemark") : WideFromUtf8(job_name_);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name.c_str();
  doc.lpszOutput = output.empty() ? nullptr : output.c_str();
  const int job = StartDocW(dc, &doc);
  if (job <= 0) {
    if (!output.empty()) throw PrinterError("Cannot create file \"" + Utf8Name(output_) + "\" for printing.");
    throw PrinterError("Printer \"" + printer_ + "\" cannot start a document.");
  }
  in_doc_ = true;
  // The job number waits in job_ and is published only when EndDoc succeeds, so a failed or
  // aborted job leaves 0.
  last_job_ = 0;
  job_ = job;
  if (StartPage(dc) <= 0) {
    // The job is already open here. It is aborted and the flag cleared, so that the destructor
    // does not abort it a second time.
    AbortDoc(dc);
    in_doc_ = false;
    throw PrinterError("The printer cannot start a new page.");
  }
  in_page_ = true;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  ApplyFont();
}

void GdiPrinterCanvas::SetFont(const std::string& name, int points, bool bold) {
  font_name_ = name;
  points_ = points;
  bold_ = bold;
  // Outside a document the values are only stored; BeginDoc applies them.
  if (in_doc_) ApplyFont();
}

void GdiPrinterCanvas::ApplyFont() {
  HDC dc = AsDc(dc_);
  // Points to device pixels: a negative height asks for the character
  // height without the internal leading, as a point size means.
  const int height = -MulDiv(points_, GetDeviceCaps(dc, LOGPIXELSY), 72);
  // At 600 dpi, 12 points give -100 and 10 points give -83 (6000 / 72, rounded).
  HFONT font = CreateFontW(height, 0, 0, 0, bold_ ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                           WideFromUtf8(font_name_).c_str());
  if (font == nullptr) return;  // the old font stays
  SelectObject(dc, font);       // deselects the old one, which may then go
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
  font_ = font;
}

// With the alignment set in BeginDoc, (x, y) is the top-left corner of the text. The length passed
// to GDI counts UTF-16 units, which is what wchar_t holds on Windows.
void GdiPrinterCanvas::TextOut(int x, int y, std::string_view text) {
  if (!in_doc_) throw PrinterError("The print job has not begun.");
  // Report text is CP437 (box drawing included); the wide call draws those
  // characters whatever the system's code page.
  const std::u16string wide = Cp437ToUtf16(text);
  ::TextOutW(AsDc(dc_), x, y, reinterpret_cast<const wchar_t*>(wide.data()), static_cast<int>(wide.size()));
}

void GdiPrinterCanvas::NewPage() {
  if (!in_doc_) throw PrinterError("The print job has not begun.");
  HDC dc = AsDc(dc_);
  // Cleared before the calls that can fail: if either does, EndDoc will not try to end a page that
  // is no longer open.
  in_page_ = false;
  if (EndPage(dc) <= 0 || StartPage(dc) <= 0) throw PrinterError("The printer cannot start a new page.");
  in_page_ = true;
  // A new page starts with the device context's defaults again.
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  if (font_ != nullptr) SelectObject(dc, static_cast<HFONT>(font_));
}

void GdiPrinterCanvas::EndDoc() {
  if (!in_doc_) throw PrinterError("The print job has not begun.");
  HDC dc = AsDc(dc_);
  // The document is ended even when its last page fails, and the flags are cleared before any
  // throw, so a new document can begin afterwards.
  const bool page_ok = !in_page_ || EndPage(dc) > 0;
  const bool doc_ok = ::EndDoc(dc) > 0;
  in_doc_ = in_page_ = false;
  if (page_ok && doc_ok) last_job_ = job_;
  if (!page_ok || !doc_ok) {
    if (!output_.empty()) throw PrinterError("The output file could not be written.");
    throw PrinterError("Printer \"" + printer_ + "\" could not finish the document.");
  }
}

void GdiPrinterCanvas::Abort() {
  if (!in_doc_) return;
  // The device context and font are kept for the next document.
  AbortDoc(AsDc(dc_));
  in_doc_ = in_page_ = false;
}

}  // namespace pm
