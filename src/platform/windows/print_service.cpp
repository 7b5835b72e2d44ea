// The print service on Windows: the spooler always runs with the system,
// the driver's own default paper is the one Qt reports, and the job number
// of a driver job is not told.
#include "platform/print_service.h"

// windows.h (through win_api.h) comes before the spooler header.
#include "platform/windows/win_api.h"

#include <winspool.h>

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

}  // namespace pm
