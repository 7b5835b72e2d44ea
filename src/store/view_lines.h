// The lines a view of a report keeps. Every line of a report is kept as it
// is; the caps lie far beyond any report (lines of about 80 to 140
// characters, a few thousand of them) and only meet text that is no report:
// a line past kMaxViewLineChars is cut there, with a note of how much more
// it holds, and once kMaxViewChars are kept one last note says how many
// lines are left out. So a view never holds, nor hands a window to lay out,
// more than a bounded amount, whatever the file; the files and printing
// keep every byte.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

inline constexpr std::size_t kMaxViewLineChars = 4096;
inline constexpr std::size_t kMaxViewChars = 8u << 20;

class ViewLines {
 public:
  void Add(std::string_view line);
  void Clear() { *this = ViewLines(); }
  // The lines kept, the closing note last when lines were left out; this
  // view is empty afterwards.
  std::vector<std::string> Take();

 private:
  std::vector<std::string> lines_;
  std::size_t chars_ = 0;
  std::size_t left_out_ = 0;
};

}  // namespace pm
