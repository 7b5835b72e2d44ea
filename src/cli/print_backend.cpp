/*
 * Guards access to the loaded backend and selects a printer in it by name.
 */
#include "cli/print_backend.h"

#include <algorithm>

namespace pm::cli {

PrintBackend& JobPrinting::backend() {
  if (!backend_) throw PrinterError("A print job reached the printer it was not given.");
  return *backend_;
}

// The name has to match exactly, case included; without a match the current printer stays as it
// was.
bool JobPrinting::SelectByName(const std::string& name) {
  Printers& printers = backend().printers();
  const std::vector<std::string> names = printers.Names();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  printers.SetCurrent(static_cast<int>(it - names.begin()));
  return true;
}

}  // namespace pm::cli
