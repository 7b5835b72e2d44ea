// The line reader against the text conventions written out plainly: a line
// ends at LF, every CR is dropped, 0x1A ends its line (the rest up to LF is
// skipped) and a 0x1A at the start of a line ends the file. Lines of any
// length; Skip() passes over exactly one line; the views equal the copies.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "store/files.h"

namespace {

std::vector<std::string> Reference(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false, skipping = false;
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = skipping = false;
      continue;
    }
    if (c == 0x1A && !skipping) {
      if (!any) return lines;
      skipping = true;
      continue;
    }
    any = true;
    if (!skipping && c != '\r') line.push_back(c);
  }
  if (any) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto file = pm::fuzz::WriteScratch("lines.txt", bytes);
  const std::vector<std::string> want = Reference(bytes);

  pm::LineReader reader(file);
  std::vector<std::string> got;
  std::string line;
  while (reader.Next(line)) got.push_back(line);
  PM_FUZZ_CHECK(got == want);
  PM_FUZZ_CHECK(!reader.Next(line));

  // Every other line skipped: the kept ones are those at even positions.
  pm::LineReader skipper(file);
  std::size_t i = 0;
  for (;; ++i) {
    bool more = i % 2 ? skipper.Skip() : skipper.Next(line);
    if (!more) break;
    if (i % 2 == 0) PM_FUZZ_CHECK(line == want[i]);
  }
  PM_FUZZ_CHECK(i == want.size());
  // The views, mixed with copies and skips, give the same lines.
  pm::LineReader viewer(file);
  std::string_view view;
  for (i = 0;; ++i) {
    bool more = i % 3 == 0 ? viewer.Next(line) : i % 3 == 1 ? viewer.Next(view) : viewer.Skip();
    if (!more) break;
    PM_FUZZ_CHECK(i < want.size());
    if (i % 3 == 0) PM_FUZZ_CHECK(line == want[i]);
    if (i % 3 == 1) PM_FUZZ_CHECK(view == want[i]);
  }
  PM_FUZZ_CHECK(i == want.size());
  return 0;
}
