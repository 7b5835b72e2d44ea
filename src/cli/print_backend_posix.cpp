// The POSIX builds of pacemark-cli: which backends each has, and running the
// helper build that has the one a command needs.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/print_backend.h"
#include "platform/profile.h"

#ifndef PACEMARK_RAW_BACKEND
#define PACEMARK_RAW_BACKEND 0
#endif
#ifndef PACEMARK_QT_BACKEND
#define PACEMARK_QT_BACKEND 0
#endif

namespace pm::cli {

namespace {

bool Have(BackendKind kind) { return kind == BackendKind::kRaw ? PACEMARK_RAW_BACKEND : PACEMARK_QT_BACKEND; }

// Where the helpers are, relative to the program's folder: as installed (bin/
// and lib/pacemark/ side by side), then beside the program (the build tree).
const char* const kHelperFolders[] = {PACEMARK_HELPER_DIR, "."};

}  // namespace

std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind kind) {
#if PACEMARK_RAW_BACKEND
  if (kind == BackendKind::kRaw) return MakeRawBackend();
#endif
#if PACEMARK_QT_BACKEND
  if (kind == BackendKind::kDriver) return MakeQtBackend();
#endif
  throw PrinterError(kind == BackendKind::kRaw ? "This build of pacemark-cli cannot print."
                                               : "Driver printing needs the Qt printer.");
}

void RunInPrintingHelper(BackendKind kind, char** argv) {
  if (Have(kind)) return;
  const char* name = kind == BackendKind::kRaw && !PACEMARK_QT_BACKEND ? "pacemark-cli-raw" : "pacemark-cli-qt";
  const std::filesystem::path folder = ProgramPath().parent_path();
  int error = ENOENT;
  for (const char* sub : kHelperFolders) {
    const std::filesystem::path helper = (folder / sub / name).lexically_normal();
    if (::access(helper.c_str(), X_OK) != 0) continue;
    ::execv(helper.c_str(), argv);
    error = errno;  // only reached when the helper could not be run
    break;
  }
  throw PrinterError(std::string("The printing helper ") + name + " cannot be run: " + std::strerror(error) + ".");
}

}  // namespace pm::cli
