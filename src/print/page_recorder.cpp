/*
 * Records drawing calls instead of painting them. SetFont selects an index into one font list
 * shared by the pages, and TextOut stores that index with each text on the last page. BeginDoc
 * must come first, since it creates the page the others need.
 */
#include "print/page_recorder.h"

namespace pm {

void PageRecorder::BeginDoc() {
  pages_.pages.assign(1, {});
  // font_ starts at -1, which indexes nothing; an unnamed font gives early texts a valid entry.
  if (font_ < 0) SetFont(std::string(), 0, false);
}

void PageRecorder::SetFont(const std::string& name, int points, bool bold) {
  // A layout switches among a handful of fonts: a short search keeps them once.
  for (std::size_t i = 0; i < pages_.fonts.size(); ++i) {
    const RecordedFont& f = pages_.fonts[i];
    if (f.name == name && f.points == points && f.bold == bold) {
      font_ = static_cast<int>(i);
      return;
    }
  }
  pages_.fonts.push_back({name, points, bold});
  font_ = static_cast<int>(pages_.fonts.size() - 1);
}

void PageRecorder::TextOut(int x, int y, std::string_view text) {
  if (pages_.pages.empty()) throw PrinterError("The print job has not begun.");
  pages_.pages.back().push_back({x, y, font_, std::string(text)});
}

void PageRecorder::NewPage() {
  if (pages_.pages.empty()) throw PrinterError("The print job has not begun.");
  pages_.pages.emplace_back();
}

}  // namespace pm
