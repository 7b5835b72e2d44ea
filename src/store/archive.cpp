#include "store/archive.h"

#include <string>

#include "store/files.h"
#include "store/portable_name.h"

namespace pm {

namespace {
// Names an archive may not take: the program overwrites and deletes its
// work files under these names wherever it finds them.
bool NameTakenByProgram(std::string_view name) { return IsWorkFileName(name); }
}  // namespace

bool ArchiveNameOk(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  if (NameTakenByProgram(name)) return false;
  constexpr std::string_view kRefused = "\"*+,/:;<=>?\\|";
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= 32) return false;
    if (kRefused.find(c) != std::string_view::npos) return false;
  }
  if (!IsPortableFileName(name)) return false;  // CON, NUL.TXT, "day1." and the like
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return true;
  if (dot == 0) return false;
  if (name.find('.', dot + 1) != std::string_view::npos) return false;
  return name.size() - dot - 1 <= 3;
}

void SaveArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 const std::vector<ListItem>& items) {
  ReplaceFile out(archive);
  for (const auto& report : CheckedReportFiles(folder, items)) AppendLines(out, report);
  out.Commit();
}

void CopyTextFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  ReplaceFile out(to);  // a source that cannot be read leaves the target as it was
  AppendLines(out, from);
  out.Commit();
}

}  // namespace pm
