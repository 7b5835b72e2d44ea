// Building print files for the renderer tests: blocks of numbered lines.
#pragma once
#include <initializer_list>
#include <string>

namespace pm::test {

// `n` non-blank lines "<tag>1", "<tag>2", ... each ended by CR LF.
inline std::string TextBlock(int n, const std::string& tag = "L") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += tag + std::to_string(i) + "\r\n";
  return s;
}

// Blocks of the given sizes separated by one blank line, as one page.
inline std::string BlocksPage(std::initializer_list<int> sizes) {
  std::string s;
  char tag = 'a';
  for (int n : sizes) {
    if (tag != 'a') s += "\r\n";
    s += TextBlock(n, std::string(1, tag++));
  }
  return s;
}

// A page of exactly `n` stored lines (n >= 7) in four blocks, with no final
// line end (which would store one more, empty line).
inline std::string FourBlockPage(int n) {
  int quarter = (n - 3) / 4;
  std::string s = BlocksPage({quarter, quarter, quarter, n - 3 - 3 * quarter});
  s.resize(s.size() - 2);
  return s;
}

}  // namespace pm::test
