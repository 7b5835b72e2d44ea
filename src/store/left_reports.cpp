#include "store/left_reports.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

#include "store/cp437.h"
#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/files.h"
#include "store/report_split.h"
#include "store/utf8_path.h"

namespace pm {
namespace fs = std::filesystem;

namespace {

// A file left by a split: its name in the folder and the report it holds
// (or the one it is the twin of).
struct LeftFile {
  fs::path name;
  std::string report;  // CP437
  bool twin;
};

// The report a file of `file_name` holds when it is a split's: its first
// line a marker line naming it (or naming the report it is the twin of).
bool LeftBySplit(const fs::path& path, const std::string& file_name, LeftFile& left) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  LineReader reader(path);
  std::string_view first;
  if (!reader.Next(first)) return false;
  const std::string name = MarkerName(first);
  if (name.empty()) return false;
  if (SameNameIgnoringCase(Cp437ToUtf8(name), file_name))
    left.twin = false;
  else if (SameNameIgnoringCase(Cp437ToUtf8(TwinName(name)), file_name))
    left.twin = true;
  else
    return false;
  left.report = name;
  return true;
}

std::string ReadWhole(const fs::path& path) {
  InFile in(path);
  std::string bytes;
  char buffer[64 * 1024];
  for (std::size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

// What a split of `text` writes into the report files (or, with no `trim`,
// the twin files) of the reports `wanted` names, by the slot it gives them;
// `known` marks the slots of the reports the split makes at all.
void SplitBytes(const fs::path& folder, const fs::path& text, const SplitTrim* trim,
                const std::unordered_map<std::string, std::size_t>& wanted, std::vector<std::string>& bytes,
                std::vector<bool>& known) {
  ReportSplit split(text, folder, trim);
  std::vector<std::string> registry;
  split.Scan(registry, nullptr);
  std::vector<long> slot(registry.size(), -1);
  for (std::size_t i = 0; i < registry.size(); ++i)
    if (auto it = wanted.find(registry[i]); it != wanted.end()) {
      slot[i] = static_cast<long>(it->second);
      known[it->second] = true;
    }
  split.Visit(registry, [&](std::size_t report, std::string_view line) {
    if (report >= slot.size() || slot[report] < 0) return;
    std::string& out = bytes[static_cast<std::size_t>(slot[report])];
    out.append(line);
    out.append("\r\n");
  });
}

}  // namespace

KeptReportFiles KeepChangedReportFiles(const fs::path& folder, const fs::path& text, int limit) {
  KeptReportFiles kept;
  std::vector<fs::path> names;
  if (int e = Files().List(folder, names)) ThrowFileError(e, folder);
  std::vector<LeftFile> left;
  for (const fs::path& name : names) {
    const std::string file_name = Utf8Name(name);
    if (IsOwnTemporaryName(file_name) || SameNameIgnoringCase(file_name, "Pacemark.TXT")) continue;
    LeftFile f{name, {}, false};
    if (LeftBySplit(folder / name, file_name, f)) left.push_back(std::move(f));
  }
  if (left.empty()) return kept;

  // What the split would write under each name, from one read of the text
  // for the report files and one for the twins.
  std::unordered_map<std::string, std::size_t> wanted;
  for (const LeftFile& f : left) wanted.emplace(f.report, wanted.size());
  std::vector<std::string> reports(wanted.size()), twins(wanted.size());
  std::vector<bool> known(wanted.size(), false);
  if (FileExists(text)) {
    const SplitTrim every_e{[](std::string_view name) { return name[0] == 'E'; }, limit};
    SplitBytes(folder, text, &every_e, wanted, reports, known);
    SplitBytes(folder, text, nullptr, wanted, twins, known);
  }

  std::vector<const LeftFile*> changed;
  for (const LeftFile& f : left) {
    const std::size_t at = wanted.at(f.report);
    std::error_code ec;
    const fs::path path = folder / f.name;
    const std::uintmax_t size = fs::file_size(path, ec);
    bool same = false;
    if (known[at] && !ec) {
      const std::string* alike[] = {&twins[at], f.twin ? nullptr : &reports[at]};
      std::string bytes;
      bool read = false;
      for (const std::string* expected : alike) {
        if (!expected || expected->size() != size) continue;
        if (!read) bytes = ReadWhole(path), read = true;
        same = same || bytes == *expected;
      }
    }
    if (!same) changed.push_back(&f);
  }
  if (changed.empty()) return kept;
  std::sort(changed.begin(), changed.end(), [](const LeftFile* a, const LeftFile* b) { return a->name < b->name; });

  for (int n = 1;; ++n) {
    const fs::path where = folder / (std::string(kKeptReportsFolder) + " " + std::to_string(n));
    const int e = os::MakeFolder(where);
    if (e == EEXIST) continue;
    if (e != 0) ThrowCreateError(where, e);
    kept.where = where;
    break;
  }
  for (const LeftFile* f : changed) {
    RenameFile(folder / f->name, kept.where / f->name);
    kept.names.push_back(Utf8Name(f->name));
  }
  // The moves are on the disk before the split writes the names again.
  for (const fs::path& synced : {kept.where, folder})
    if (int e = Files().SyncFolder(synced)) ThrowFileError(e, synced);
  return kept;
}

std::string KeptReportsMessage(const KeptReportFiles& kept) {
  if (kept.names.empty()) return "";
  constexpr std::size_t kShown = 20;  // a message box, not a listing
  std::string list;
  for (std::size_t i = 0; i < kept.names.size() && i < kShown; ++i) {
    if (i > 0) list += ", ";
    list += kept.names[i];
  }
  if (kept.names.size() > kShown) list += " and " + std::to_string(kept.names.size() - kShown) + " more";
  return "These report files, left by the last run, differ from Pacemark.TXT and were moved to " +
         Utf8Name(kept.where) + " so that the new split does not write over them: " + list + ".";
}

}  // namespace pm
