// Loads a printing backend from its module beside the program, so that only
// the commands that print load CUPS, and only driver printing loads Qt.
#include <dlfcn.h>

#include <string>

#include "cli/print_backend.h"
#include "platform/profile.h"

namespace pm::cli {

namespace {

// Where the modules are, relative to the program's folder: as installed
// (bin/ and lib/pacemark/ side by side), then beside the program (the build tree).
const char* const kModuleFolders[] = {PACEMARK_MODULE_DIR, "."};

}  // namespace

std::unique_ptr<PrintBackend> LoadPrintBackend(BackendKind kind) {
  const char* file = kind == BackendKind::kRaw ? "pacemark-print-raw.so" : "pacemark-print-qt.so";
  const std::filesystem::path program_folder = ProgramPath().parent_path();
  std::string error = "not found";
  for (const char* folder : kModuleFolders) {
    const std::filesystem::path module = (program_folder / folder / file).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::exists(module, ec)) continue;
    // Kept loaded for the rest of the run: Qt does not unload cleanly.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      error = why != nullptr ? why : "cannot be loaded";
      break;
    }
    using Entry = PrintBackend* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "PacemarkPrintBackend"));
    if (entry == nullptr) {
      error = "has no backend";
      break;
    }
    return std::unique_ptr<PrintBackend>(entry());
  }
  throw PrinterError(std::string("The printing module ") + file + " " + error + ".");
}

}  // namespace pm::cli
