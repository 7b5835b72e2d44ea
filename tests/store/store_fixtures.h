// Small builders for report-text fixtures: CP437 bytes, CR LF line ends.
#pragma once
#include <string>
#include <vector>

namespace pm::test {

// The lines, each followed by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A marker line: form feed, "@", the name, then `rest` (may be empty).
inline std::string Marker(const std::string& name, const std::string& rest = " 12/01 race report") {
  return "\x0C@" + name + rest;
}

}  // namespace pm::test
