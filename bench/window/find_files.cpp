// The window's find as a whole process, for bench/run to time beside grep:
// the report files a catalogue wrote, searched as F3 on a new text searches
// them (each listed file read once, in list order). Prints the number of
// matching lines, as grep -c does.
//
//   bench-find-files DIR LIST TEXT   (LIST: the catalogue's output)
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "find/text_find.h"
#include "store/cp437.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench-find-files DIR LIST TEXT\n");
    return 2;
  }
  std::vector<pm::ListItem> items;
  std::ifstream list(argv[2]);
  for (std::string row; std::getline(list, row);) {
    const std::size_t tab = row.find('\t', row.find('\t') + 1);  // INDEX<TAB>MARK<TAB>NAME
    if (tab != std::string::npos) items.push_back({pm::Utf8ToCp437(row.substr(tab + 1)), false});
  }
  long lines = 0;
  int last_item = -1, last_line = -1;
  pm::FindInReports(argv[1], items, pm::TextFinder(argv[3]), [&](const pm::TextMatch& m) {
    if (m.item == last_item && m.line == last_line) return;
    last_item = m.item;
    last_line = m.line;
    ++lines;
  });
  std::printf("%ld\n", lines);
  return lines > 0 ? 0 : 1;
}
