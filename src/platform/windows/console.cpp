#include "platform/windows/console.h"

#include "platform/windows/win_api.h"

#include <cstdio>

namespace pm {

namespace {

// A handle the parent passed (a pipe or a file) is kept: only a missing one
// is replaced by the console.
bool Missing(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole() {
  const bool out = Missing(STD_OUTPUT_HANDLE);
  const bool err = Missing(STD_ERROR_HANDLE);
  if (!out && !err) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (out && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
  if (err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace pm
