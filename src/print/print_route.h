// Which way a print job reaches the printer: one decision per job, from what
// kind of printer it is and what the job holds. The platform adapters only
// tell the kind and carry the route out.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pm {

// What a printer takes, as far as printing can tell.
enum class PrinterKind {
  kRawQueue,       // a queue without a driver: it prints the bytes it is sent
  kDriverQueue,    // a queue with a classic driver, which passes raw data through
  kDriverlessPcl,  // a driverless IPP printer that lists PCL among its formats
  kDriverless,     // a driverless IPP printer without PCL, or one that did not say
  kWindowsV3,      // a Windows printer on a classic (v3) driver: RAW data reaches the port
  kWindowsXpsPcl,  // a v4/XPS or class driver in front of a printer that takes PCL
  kWindowsXps,     // a v4/XPS or class driver in front of a printer that does not
};

// What a job holds: the PCL modes' stream, or pages for a driver (the WIN
// modes and the schedule).
enum class JobContent { kPcl, kPages };

enum class PrintRoute {
  kRawPcl,       // the PCL bytes as one raw document to the queue
  kIppPcl,       // the PCL bytes labelled as PCL, an IPP Print-Job to the printer itself
  kXpsPassPcl,   // the PCL bytes as an XPS_PASS document through the v4 driver
  kDrawnPcl,     // the PCL pages drawn as the printer would print them, through the driver
  kDriverPages,  // the driver layout on the driver's canvas
  kRefused,      // pages for a raw queue: they would print as text
};

PrintRoute ChoosePrintRoute(PrinterKind kind, JobContent content);

// What CUPS tells of a queue. `formats` holds the printer's own
// document-format-supported, or nothing when it was not asked or did not
// answer.
struct CupsQueueFacts {
  std::string make_and_model;
  std::string device_uri;
  std::optional<std::vector<std::string>> formats;
};

// A queue CUPS made for a driverless IPP printer: an ipp or ipps device (or
// one found by DNS-SD) and the make-and-model CUPS gives such queues. Only
// such a queue's printer is asked for its formats.
bool IsDriverlessQueue(const std::string& make_and_model, const std::string& device_uri);
// The printer's own address for a driverless queue: the ipp/ipps device URI;
// empty when the device is not one a Print-Job can go to.
std::string DriverlessPrinterUri(const std::string& device_uri);
PrinterKind CupsPrinterKind(const CupsQueueFacts& facts);

// What the Windows spooler tells of a printer's driver: its
// PRINTER_DRIVER_XPS attribute (GetPrinterDriver level 8), the data types
// its print processor takes, and the driver's name.
struct WindowsDriverFacts {
  bool xps_driver = false;
  std::vector<std::string> data_types;
  std::string driver_name;
};
PrinterKind WindowsPrinterKind(const WindowsDriverFacts& facts);

// Stable names of the kinds, for the printing helper's protocol and the
// tests' forced kinds; nothing for a name that is none.
const char* PrinterKindName(PrinterKind kind);
std::optional<PrinterKind> PrinterKindNamed(const std::string& name);
const char* PrintRouteName(PrintRoute route);
std::optional<PrintRoute> PrintRouteNamed(const std::string& name);

// Where a job went and what became of it.
enum class JobFate {
  kPrinted,  // handed over, and the printer took it (or is taking it)
  kQueued,   // waiting in the queue: the printer has not answered
};

// The status line of a job that went out: "Printed 20 reports on Q",
// followed by " (drawn as the PCL pages: Q takes no PCL)" for the drawn
// route; a queued job says "Queued 20 reports on Q: the printer has not
// answered, the job waits in the queue". `what` is "20 reports", "the
// current view", "the schedule".
std::string JobOutcomeText(const std::string& what, const std::string& printer, PrintRoute route, JobFate fate);

}  // namespace pm
