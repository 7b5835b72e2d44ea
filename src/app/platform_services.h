// What the session needs from the platform, as narrow interfaces. The real
// ones live in platform/; the session never sees Qt or CUPS.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "print/canvas.h"
#include "print/raw_spooler.h"

namespace pm {

class DesktopShortcut {
 public:
  virtual ~DesktopShortcut() = default;
  // Writes the desktop launcher; a failure leaves none and is not reported.
  virtual void Make(const std::filesystem::path& target, const std::string& title) noexcept = 0;
};

// What a printer takes: a raw queue has no driver and prints only the bytes
// it is sent (the PCL modes' stream); a driver printer takes the driver
// modes' and the schedule's pages as well.
enum class QueueKind { kDriver, kRaw };

// The system's printers and the current one, shared by both renderers and
// the spooler.
class Printers {
 public:
  virtual ~Printers() = default;
  virtual std::vector<std::string> Names() = 0;
  virtual int CurrentIndex() = 0;  // -1 when there is no printer at all
  virtual void SetCurrent(int index) = 0;
  virtual std::string CurrentName() = 0;  // "" when there is no printer
  // The driver printer's canvas for the current printer.
  virtual Canvas& DriverCanvas() = 0;
  // What to tell a user who has no printer to print on.
  virtual std::string NoPrinterMessage() { return kNoPrinterText; }
  // The kind of the printer of that name; a driver printer wherever the
  // system cannot tell.
  virtual QueueKind KindOf(const std::string& /*printer*/) { return QueueKind::kDriver; }
  // What the printer of that name takes, for a PCL job's route: a system
  // that can tell more than raw or driver (a driverless printer and its
  // formats, a Windows driver's kind) says so here. It may ask the printer,
  // so it is asked once per PCL job, not for a listing.
  virtual PrinterKind KindOfPrinter(const std::string& printer) {
    return KindOf(printer) == QueueKind::kRaw ? PrinterKind::kRawQueue : PrinterKind::kDriverQueue;
  }
};

struct PlatformServices {
  DesktopShortcut* shortcut = nullptr;
  Printers* printers = nullptr;
  RawSpooler* spooler = nullptr;
};

}  // namespace pm
