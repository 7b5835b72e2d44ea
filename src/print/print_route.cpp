#include "print/print_route.h"

#include <algorithm>
#include <cctype>

namespace pm {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Contains(const std::string& text, const char* part) { return Lower(text).find(part) != std::string::npos; }

std::string SchemeOf(const std::string& uri) {
  const std::size_t colon = uri.find(':');
  return colon == std::string::npos ? std::string() : Lower(uri.substr(0, colon));
}

struct KindName {
  PrinterKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {PrinterKind::kRawQueue, "raw"},
    {PrinterKind::kDriverQueue, "driver"},
    {PrinterKind::kDriverlessPcl, "driverless-pcl"},
    {PrinterKind::kDriverless, "driverless"},
    {PrinterKind::kWindowsV3, "windows-v3"},
    {PrinterKind::kWindowsXpsPcl, "windows-xps-pcl"},
    {PrinterKind::kWindowsXps, "windows-xps"},
};

struct RouteName {
  PrintRoute route;
  const char* name;
};
constexpr RouteName kRouteNames[] = {
    {PrintRoute::kRawPcl, "raw-pcl"},          {PrintRoute::kIppPcl, "ipp-pcl"},
    {PrintRoute::kXpsPassPcl, "xps-pass-pcl"}, {PrintRoute::kDrawnPcl, "drawn-pcl"},
    {PrintRoute::kDriverPages, "driver"},      {PrintRoute::kRefused, "refused"},
};

}  // namespace

PrintRoute ChoosePrintRoute(PrinterKind kind, JobContent content) {
  if (content == JobContent::kPages)
    // Pages need a driver to print them; a raw queue would print their page
    // description as text.
    return kind == PrinterKind::kRawQueue ? PrintRoute::kRefused : PrintRoute::kDriverPages;
  switch (kind) {
    case PrinterKind::kRawQueue:
    case PrinterKind::kDriverQueue:
    case PrinterKind::kWindowsV3: return PrintRoute::kRawPcl;
    case PrinterKind::kDriverlessPcl:
      // A driverless queue filters everything to PDF or raster and labels
      // raw data as unknown, which the printer refuses: the stream goes to
      // the printer itself, said to be PCL.
      return PrintRoute::kIppPcl;
    case PrinterKind::kWindowsXpsPcl:
      // A RAW document reaches a v4 driver's port empty.
      return PrintRoute::kXpsPassPcl;
    case PrinterKind::kDriverless:
    case PrinterKind::kWindowsXps: return PrintRoute::kDrawnPcl;
  }
  return PrintRoute::kDrawnPcl;
}

bool IsDriverlessQueue(const std::string& make_and_model, const std::string& device_uri) {
  const std::string scheme = SchemeOf(device_uri);
  const bool ipp_device = scheme == "ipp" || scheme == "ipps" || scheme == "dnssd" || scheme == "implicitclass";
  return ipp_device && (Contains(make_and_model, "ipp everywhere") || Contains(make_and_model, "driverless"));
}

std::string DriverlessPrinterUri(const std::string& device_uri) {
  const std::string scheme = SchemeOf(device_uri);
  return scheme == "ipp" || scheme == "ipps" ? device_uri : std::string();
}

PrinterKind CupsPrinterKind(const CupsQueueFacts& facts) {
  // The scheduler's name for a queue made without a driver.
  if (facts.make_and_model == "Local Raw Printer") return PrinterKind::kRawQueue;
  if (!IsDriverlessQueue(facts.make_and_model, facts.device_uri)) return PrinterKind::kDriverQueue;
  if (facts.formats) {
    for (const std::string& format : *facts.formats)
      if (Lower(format) == "application/vnd.hp-pcl") return PrinterKind::kDriverlessPcl;
  }
  // A printer that did not answer is printed through its queue, which holds
  // the job until it does.
  return PrinterKind::kDriverless;
}

PrinterKind WindowsPrinterKind(const WindowsDriverFacts& facts) {
  if (!facts.xps_driver) return PrinterKind::kWindowsV3;
  const bool passes = std::any_of(facts.data_types.begin(), facts.data_types.end(),
                                  [](const std::string& t) { return Lower(t) == "xps_pass"; });
  // The driver's name is what tells a PCL printer's v4 driver from a class
  // driver that renders for any printer (the IPP class driver sends PDF or
  // raster).
  const bool pcl_printer = Contains(facts.driver_name, "pcl");
  return passes && pcl_printer ? PrinterKind::kWindowsXpsPcl : PrinterKind::kWindowsXps;
}

const char* PrinterKindName(PrinterKind kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "driver";
}

std::optional<PrinterKind> PrinterKindNamed(const std::string& name) {
  for (const KindName& k : kKindNames)
    if (name == k.name) return k.kind;
  return std::nullopt;
}

const char* PrintRouteName(PrintRoute route) {
  for (const RouteName& r : kRouteNames)
    if (r.route == route) return r.name;
  return "raw-pcl";
}

std::optional<PrintRoute> PrintRouteNamed(const std::string& name) {
  for (const RouteName& r : kRouteNames)
    if (name == r.name) return r.route;
  return std::nullopt;
}

std::string JobOutcomeText(const std::string& what, const std::string& printer, PrintRoute route, JobFate fate) {
  if (fate == JobFate::kQueued)
    return "Queued " + what + " on " + printer + ": the printer has not answered, the job waits in the queue";
  std::string text = "Printed " + what + " on " + printer;
  if (route == PrintRoute::kDrawnPcl) text += " (drawn as the PCL pages: " + printer + " takes no PCL)";
  return text;
}

}  // namespace pm
