/*
 * Takes the spooler's list of printers once and keeps the current choice as an index into it.
 * Choosing by name or by number ends in SetCurrent, which moves the index and the canvas together.
 * Questions about a printer's kind go to the print service by name, whichever printer is current.
 */
#include "platform/windows/win_printers.h"

// windows.h (through win_api.h) comes before the spooler header.
#include "platform/windows/win_api.h"

#include <winspool.h>

#include <algorithm>

#include "platform/print_service.h"
#include "platform/windows/win_text.h"

namespace pm {

namespace {

std::vector<std::string> ListPrinters() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // With no buffer the call only reports the bytes needed, here for the entries and the strings
  // they point to.
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<std::string> names;
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pPrinterName != nullptr) names.push_back(Utf8FromWide(info[i].pPrinterName));
  return names;
}

std::string DefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) return {};
  // The size counts the closing zero, so "PDF" gives 4; c_str() drops that zero, which would keep
  // the name from matching a listed one.
  return Utf8FromWide(name.c_str());
}

}  // namespace

WinPrinters::WinPrinters() : names_(ListPrinters()) {
  if (!SelectByName(DefaultPrinter()) && !names_.empty()) SetCurrent(0);
}

void WinPrinters::SetCurrent(int index) {
  if (index < 0 || index >= static_cast<int>(names_.size())) return;
  current_ = index;
  canvas_.SelectPrinter(names_[static_cast<std::size_t>(index)]);
}

std::string WinPrinters::CurrentName() {
  // The index is -1 until SetCurrent accepts one.
  return current_ >= 0 ? names_[static_cast<std::size_t>(current_)] : std::string();
}

bool WinPrinters::SelectByName(const std::string& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return false;
  SetCurrent(static_cast<int>(it - names_.begin()));
  return true;
}

QueueKind WinPrinters::KindOf(const std::string& printer) {
  return QueueIsRaw(printer) ? QueueKind::kRaw : QueueKind::kDriver;
}

PrinterKind WinPrinters::KindOfPrinter(const std::string& printer) { return QueuePrinterKind(printer); }

}  // namespace pm
