#include "app/working_folder.h"

#include <cerrno>

#include "store/file_error.h"
#include "store/file_layer.h"
#include "store/files.h"

namespace pm {
namespace fs = std::filesystem;

fs::path WorkingFolderOf(const fs::path& profile) {
  // Without a profile the folder would land wherever the program was
  // started; nothing there is the user's.
  if (profile.empty()) throw FileError(kNoProfileText);
  return profile / "QuillrockData" / "Pacemark";
}

namespace {
// Creates `dir` unless it (or a case variant of it) is there already.
fs::path EnsureDir(const fs::path& parent, const std::string& name) {
  fs::path dir = ResolveName(parent, name);
  int e = Files().MakeFolder(dir);
  if (e != 0 && e != EEXIST) ThrowCreateError(dir, e);
  return dir;
}

// Creates `folder` and whichever of the folders above it are missing,
// from the top down.
void MakeFolders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  if (folder.has_relative_path() && folder.parent_path() != folder) MakeFolders(folder.parent_path());
  int e = Files().MakeFolder(folder);
  if (e == EEXIST && fs::is_directory(folder, ec)) e = 0;  // made meanwhile, by another run
  if (e != 0) ThrowCreateError(folder, e == EEXIST ? ENOTDIR : e);
}
}  // namespace

void EnsureWorkingFolder(const fs::path& folder) {
  MakeFolders(folder);
  for (const char* sub : {"Exec", "Data", "Help", "Archive"}) EnsureDir(folder, sub);
}

void DeleteLeftovers(const fs::path& profile) {
  for (const char* name : {"Tallyhop.EXE", "QuillrockStub.EXE", "SEE32.DLL"})
    DeleteIfExists(ResolveName(profile, name));
}

fs::path InFolder(const fs::path& folder, std::string_view relative) { return ResolveName(folder, relative); }

}  // namespace pm
