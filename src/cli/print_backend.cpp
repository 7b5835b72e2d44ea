#include "cli/print_backend.h"

#include <algorithm>

namespace pm::cli {

namespace {
bool Select(Printers& printers, const std::string& name) {
  const std::vector<std::string> names = printers.Names();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  printers.SetCurrent(static_cast<int>(it - names.begin()));
  return true;
}
}  // namespace

PrintBackend& OnDemandPrinting::Raw() {
  if (!raw_) raw_ = LoadPrintBackend(BackendKind::kRaw);
  return *raw_;
}

PrintBackend& OnDemandPrinting::Driver() {
  if (!driver_) {
    std::unique_ptr<PrintBackend> driver = LoadPrintBackend(BackendKind::kDriver);
    // The printer chosen so far stays the current one.
    if (raw_) {
      const std::string current = raw_->printers().CurrentName();
      if (!current.empty()) Select(driver->printers(), current);
    }
    if (output_) driver->SetDriverOutput(*output_);
    driver_ = std::move(driver);
  }
  return *driver_;
}

bool OnDemandPrinting::SelectByName(const std::string& name) { return Select(Listing().printers(), name); }

void OnDemandPrinting::SetDriverOutput(const std::filesystem::path& file) {
  output_ = file;
  if (driver_) driver_->SetDriverOutput(file);
}

}  // namespace pm::cli
