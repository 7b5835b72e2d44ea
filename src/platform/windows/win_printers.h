// The system's printers as the Windows spooler lists them, and the current one.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "platform/windows/gdi_canvas.h"

namespace pm {

class WinPrinters : public Printers {
 public:
  // Reads the list once (local printers and connections); the current one
  // starts as the default printer, else the first, else none.
  WinPrinters();

  std::vector<std::string> Names() override { return names_; }
  int CurrentIndex() override { return current_; }
  void SetCurrent(int index) override;  // an index out of range changes nothing
  std::string CurrentName() override;
  // Makes the printer of that name current; false (nothing changes) when
  // there is none.
  bool SelectByName(const std::string& name);
  Canvas& DriverCanvas() override { return canvas_; }
  // Raw for a printer on the text-only driver.
  QueueKind KindOf(const std::string& printer) override;
  // What the print service and the printer tell (it may ask the printer).
  PrinterKind KindOfPrinter(const std::string& printer) override;
  // The driver's output goes into `file` instead of the printer.
  void SetOutputFile(const std::filesystem::path& file) { canvas_.SetOutputFile(file); }

 private:
  std::vector<std::string> names_;
  int current_ = -1;
  GdiPrinterCanvas canvas_;
};

}  // namespace pm
