// The split, the list build and the re-join, end to end on any report text:
// every line from the first marker on comes back, grouped by report as the
// split keeps them (a later part of a report joins its first part), and no
// report or twin file is left behind. The first input byte picks the
// settings of the list build.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fuzz_support.h"
#include "store/catalogue.h"
#include "store/file_error.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store/settings.h"

namespace {

std::string Folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The joined text the split's rules promise for these lines.
std::string Expected(const std::vector<std::string>& lines) {
  std::vector<std::vector<const std::string*>> reports;
  std::unordered_map<std::string, std::size_t> by_name;
  std::unordered_set<std::string> twins;
  long current = -1;
  for (const std::string& line : lines) {
    const std::string name = pm::MarkerName(line);
    if (!name.empty()) {
      auto seen = by_name.find(Folded(name));
      if (seen != by_name.end()) {
        current = static_cast<long>(seen->second);
      } else if (!twins.count(Folded(pm::TwinName(name)))) {
        by_name.emplace(Folded(name), reports.size());
        twins.insert(Folded(pm::TwinName(name)));
        current = static_cast<long>(reports.size());
        reports.emplace_back();
      }
    }
    if (current >= 0) reports[static_cast<std::size_t>(current)].push_back(&line);
  }
  std::string out;
  for (const auto& r : reports)
    for (const std::string* l : r) out += *l + "\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t knobs = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto source = pm::fuzz::WriteScratch("source.txt", text);
  std::vector<std::string> lines;
  {
    pm::LineReader reader(source);
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
  }

  const auto folder = pm::fuzz::FreshFolder("work");
  std::vector<std::string> registry;
  pm::SplitReportFile(source, folder, registry);
  PM_FUZZ_CHECK(std::set<std::string>(registry.begin(), registry.end()).size() == registry.size());

  pm::Settings s;
  const char* types[] = {"AXE", "AXEB", "E", "B", "", "XB", "A", "EB"};
  s.types = types[knobs & 7];
  if (knobs & 8) s.groups = "@ABC";
  s.limit = static_cast<std::uint16_t>((knobs >> 4) + 1);
  pm::Catalogue c = pm::BuildReportList(folder, registry, s, true);
  for (const pm::ListItem& item : c.items)
    PM_FUZZ_CHECK(item.name.empty() || std::find(registry.begin(), registry.end(), item.name) != registry.end());

  pm::fuzz::WriteScratch("work/Pacemark.TXT", "old text");
  pm::ReportStore store;
  store.registry = registry;
  pm::JoinReportText(folder, store);
  PM_FUZZ_CHECK(pm::fuzz::ReadScratch(folder / "Pacemark.TXT") == Expected(lines));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++files;
  }
  PM_FUZZ_CHECK(files == 1);
  return 0;
}
