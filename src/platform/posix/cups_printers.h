// The system's printers as CUPS lists them, without a toolkit: the printer
// list and the current printer for raw jobs. Names and order are the ones the
// Qt printer list shows ("queue" or "queue/instance").
#pragma once
#include <string>
#include <vector>

#include "app/platform_services.h"

namespace pm {

class CupsPrinters : public Printers {
 public:
  // Reads the list once; the current one starts as the default destination,
  // else the first, else none.
  CupsPrinters();

  std::vector<std::string> Names() override { return names_; }
  int CurrentIndex() override { return current_; }
  void SetCurrent(int index) override;  // an index out of range changes nothing
  std::string CurrentName() override;
  // No driver printing here: PrinterError.
  Canvas& DriverCanvas() override;
  // No printer, or no print service at all.
  std::string NoPrinterMessage() override;
  // Raw when the print service has no driver for the queue.
  QueueKind KindOf(const std::string& printer) override;
  // What the print service and the printer tell (it may ask the printer).
  PrinterKind KindOfPrinter(const std::string& printer) override;

 private:
  std::vector<std::string> names_;
  int current_ = -1;
};

}  // namespace pm
