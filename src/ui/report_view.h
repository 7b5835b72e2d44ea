// The text view's text: the session's view lines (which it keeps within
// bounds, see store/view_lines.h) joined by LF, from CP437. It is made once
// at its size, so the window holds the view in its widget and nowhere else.
#pragma once
#include <QString>
#include <string>
#include <vector>

namespace pm {

QString ReportViewText(const std::vector<std::string>& lines);

}  // namespace pm
