/*
 * Keeps report lines up to two caps and hands them over in order, with a note where text was left
 * out.
 */
#include "store/view_lines.h"

#include <algorithm>

namespace pm {

void ViewLines::Add(std::string_view line) {
  const std::size_t kept = std::min(line.size(), kMaxViewLineChars);
  // Once one line is dropped every later one is too, even if it would fit, so the kept lines never
  // have a gap.
  if (left_out_ > 0 || (!lines_.empty() && chars_ + kept > kMaxViewChars)) {
    ++left_out_;
    return;
  }
  chars_ += kept;
  lines_.emplace_back(line.substr(0, kept));
  if (kept < line.size())
    lines_.back() += " [... " + std::to_string(line.size() - kept) + " more characters not shown]";
}

std::vector<std::string> ViewLines::Take() {
  if (left_out_ > 0)
    lines_.push_back("[... " + std::to_string(left_out_) +
                     " more lines not shown; printing the report prints them all]");
  std::vector<std::string> lines = std::move(lines_);
  Clear();
  return lines;
}

}  // namespace pm
