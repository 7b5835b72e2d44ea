// The session's archive commands: save the listed reports, load a saved text as the day.
#include "app/session.h"

#include "app/working_folder.h"
#include "store/archive.h"
#include "store/cp437.h"
#include "store/file_error.h"
#include "store/files.h"

namespace pm {
namespace fs = std::filesystem;

// ------------------------------------------------------------------ archive

// The name becomes a path: whatever the caller asked, a name outside the
// rule never reaches the file system.
static void CheckArchiveName(const std::string& name) {
  if (!ArchiveNameOk(name)) throw FileError("\"" + Cp437ToUtf8(name) + "\" is not a valid archive name.");
}

void Session::ArchiveSave(const std::string& name) {
  SettleReportFiles();
  CheckArchiveName(name);
  fs::path dir = Path("Archive");
  EnsureWorkingFolder(folder_);
  SaveArchive(ResolveName(dir, Cp437ToUtf8(name)), folder_, items_);
}

void Session::ArchiveLoad(const std::string& name) {
  SettleReportFiles();
  CheckArchiveName(name);
  fs::path archive = ResolveName(Path("Archive"), Cp437ToUtf8(name));
  if (!FileExists(archive)) return;
  if (split_done_) {
    JoinReportText(folder_, store_);
    split_done_ = false;
  }
  CopyTextFile(archive, Path("Pacemark.TXT"));
  if (FileExists(Path("Pacemark.TXT"))) SplitAndList();
  ApplyStandardCheckState(items_);
  archive_buttons_enabled_ = true;
  if (!items_.empty()) ShowReport(0);
}

// ------------------------------------------------------------------ the archived days

std::vector<ArchiveFile> Session::Archives() const { return ListArchives(Path("Archive")); }

bool Session::ShowArchiveReport(const ArchiveFile& archive, const std::string& report) {
  std::vector<std::string> lines = ArchiveReportLines(archive.path, report);
  if (lines.empty()) return false;
  view_file_.clear();
  SetView(std::move(lines));
  archive_on_view_ = archive.name;
  return true;
}

}  // namespace pm
