// Re-pricing any report: every line comes back in its place with its length
// kept, except lines that carry "!", which may be dropped; nothing else is
// added or lost.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "store/files.h"
#include "store/reprice.h"

namespace {
std::vector<std::string> Lines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  pm::LineReader reader(p);
  std::string line;
  while (reader.Next(line)) out.push_back(line);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = pm::fuzz::WriteScratch("A1xTam01", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> before = Lines(file);
  pm::RepriceReportFile(file, pm::fuzz::ScratchDir() / "Pacemark.TMP");
  const std::vector<std::string> after = Lines(file);
  PM_FUZZ_CHECK(!std::filesystem::exists(pm::fuzz::ScratchDir() / "Pacemark.TMP"));

  std::size_t j = 0;
  for (const std::string& line : before) {
    const bool scratched = line.find('!') != std::string::npos;
    if (scratched) {
      // Kept as it was, or dropped.
      if (j < after.size() && after[j] == line) ++j;
      continue;
    }
    PM_FUZZ_CHECK(j < after.size());
    PM_FUZZ_CHECK(after[j].size() == line.size());
    ++j;
  }
  PM_FUZZ_CHECK(j == after.size());
  return 0;
}
