/*
 * Takes one snapshot of the CUPS destinations and keeps a current index into it; questions about a
 * queue's kind go to the print service each time. The index is -1 only while the list is empty.
 */
#include "platform/posix/cups_printers.h"

#include <cups/cups.h>

#include "platform/print_service.h"

namespace pm {

CupsPrinters::CupsPrinters() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    std::string name = dests[i].name;
    if (dests[i].instance != nullptr) name += std::string("/") + dests[i].instance;
    // The size before the push is the index this entry will get; the first default wins.
    if (dests[i].is_default && current_ < 0) current_ = static_cast<int>(names_.size());
    names_.push_back(std::move(name));
  }
  cupsFreeDests(count, dests);
  if (current_ < 0 && !names_.empty()) current_ = 0;
}

void CupsPrinters::SetCurrent(int index) {
  if (index >= 0 && index < static_cast<int>(names_.size())) current_ = index;
}

std::string CupsPrinters::CurrentName() {
  return current_ >= 0 ? names_[static_cast<std::size_t>(current_)] : std::string();
}

Canvas& CupsPrinters::DriverCanvas() { throw PrinterError("Driver printing needs the Qt printer."); }

std::string CupsPrinters::NoPrinterMessage() { return pm::NoPrinterMessage(); }

QueueKind CupsPrinters::KindOf(const std::string& printer) {
  // An unknown or empty printer is not raw, so it counts as a driver queue.
  return QueueIsRaw(printer) ? QueueKind::kRaw : QueueKind::kDriver;
}

PrinterKind CupsPrinters::KindOfPrinter(const std::string& printer) { return QueuePrinterKind(printer); }

}  // namespace pm
