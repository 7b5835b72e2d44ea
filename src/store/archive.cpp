#include "store/archive.h"

#include <string>

#include "store/files.h"
#include "store/report_split.h"

namespace pm {

bool ArchiveNameOk(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  constexpr std::string_view kRefused = "\"*+,/:;<=>?\\|";
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= 32) return false;
    if (kRefused.find(c) != std::string_view::npos) return false;
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return true;
  if (dot == 0) return false;
  if (name.find('.', dot + 1) != std::string_view::npos) return false;
  return name.size() - dot - 1 <= 3;
}

void SaveArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 const std::vector<ListItem>& items) {
  ReplaceFile out(archive);
  std::string line;
  for (const ListItem& item : items) {
    if (!item.checked || item.name.empty()) continue;
    const std::filesystem::path report = ReportPath(folder, item.name);
    if (!FileExists(report)) continue;
    LineReader in(report);
    while (in.Next(line)) out.WriteLine(line);
  }
  out.Commit();
}

void CopyTextFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  LineReader in(from);
  ReplaceFile out(to);
  std::string line;
  while (in.Next(line)) out.WriteLine(line);
  out.Commit();
}

}  // namespace pm
