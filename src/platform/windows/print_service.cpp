// The print service on Windows: the spooler always runs with the system,
// the driver's own default paper is the one Qt reports, and the job number
// of a driver job is not told.
#include "platform/print_service.h"

// windows.h (through win_api.h) comes before the spooler header.
#include "platform/windows/win_api.h"

#include <winspool.h>

#include <cstdlib>
#include <vector>

#include "platform/windows/win_text.h"
#include "print/canvas.h"

namespace pm {

std::optional<MediaSize> QueueDefaultMedia(const std::string&) { return std::nullopt; }
int NewestJobNamed(const std::string&, const std::string&) { return 0; }
bool PrintServiceRunning() { return true; }

bool QueueIsRaw(const std::string& printer) {
  if (printer.empty()) return false;
  HANDLE handle = nullptr;
  std::wstring name = WideFromUtf8(printer);
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  bool raw = false;
  if (needed > 0) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(handle, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      // The text-only driver passes the bytes through as they are: the one
      // driver the system names that cannot print the driver modes' pages.
      raw = info->pDriverName != nullptr && lstrcmpiW(info->pDriverName, L"Generic / Text Only") == 0;
    }
  }
  ClosePrinter(handle);
  return raw;
}
std::string NoPrinterMessage() { return kNoPrinterText; }

namespace {

// The driver attribute of a v4 (XPS) driver, GetPrinterDriver level 8; the
// system headers of some tool chains lack its name.
constexpr DWORD kPrinterDriverXps = 0x00000002;

// What the spooler tells of the printer's driver and print processor.
WindowsDriverFacts DriverFacts(HANDLE handle) {
  WindowsDriverFacts facts;
  DWORD needed = 0;
  GetPrinterDriverW(handle, nullptr, 8, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterDriverW(handle, nullptr, 8, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const DRIVER_INFO_8W*>(buffer.data());
      facts.xps_driver = (info->dwPrinterDriverAttributes & kPrinterDriverXps) != 0;
      if (info->pName != nullptr) facts.driver_name = Utf8FromWide(info->pName);
    }
  }
  needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  std::wstring processor;
  if (needed > 0) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(handle, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      if (info->pPrintProcessor != nullptr) processor = info->pPrintProcessor;
      if (facts.driver_name.empty() && info->pDriverName != nullptr)
        facts.driver_name = Utf8FromWide(info->pDriverName);
    }
  }
  if (!processor.empty()) {
    DWORD count = 0;
    needed = 0;
    EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, nullptr, 0, &needed, &count);
    if (needed > 0) {
      std::vector<BYTE> buffer(needed);
      if (EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, buffer.data(), needed, &needed, &count)) {
        const auto* types = reinterpret_cast<const DATATYPES_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
          if (types[i].pName != nullptr) facts.data_types.push_back(Utf8FromWide(types[i].pName));
      }
    }
  }
  return facts;
}

}  // namespace

PrinterKind QueuePrinterKind(const std::string& printer) {
  // The tests' way to take a route this machine's drivers do not offer.
  if (const char* forced = std::getenv("PACEMARK_TEST_PRINTER_KIND"); forced != nullptr && *forced != '\0') {
    if (std::optional<PrinterKind> kind = PrinterKindNamed(forced)) return *kind;
  }
  if (QueueIsRaw(printer)) return PrinterKind::kRawQueue;
  HANDLE handle = nullptr;
  std::wstring name = WideFromUtf8(printer);
  if (printer.empty() || !OpenPrinterW(name.data(), &handle, nullptr)) return PrinterKind::kWindowsV3;
  const WindowsDriverFacts facts = DriverFacts(handle);
  ClosePrinter(handle);
  return WindowsPrinterKind(facts);
}

}  // namespace pm
