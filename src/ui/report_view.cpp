#include "ui/report_view.h"

#include "platform/qt/qt_text.h"

namespace pm {

QString ReportViewText(const std::vector<std::string>& lines) {
  // CP437 is one character a byte: the size is known before the first one.
  qsizetype size = 0;
  for (const auto& line : lines) size += static_cast<qsizetype>(line.size()) + 1;
  QString text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += QLatin1Char('\n');
    text += FromCp437(lines[i]);
  }
  return text;
}

}  // namespace pm
