#include "platform/profile.h"

#include "platform/windows/win_api.h"

#include <cstdlib>
#include <string>

namespace pm {

std::filesystem::path ProfileFolder() {
  // The wide environment keeps a profile path with any characters.
  for (const wchar_t* name : {L"USERPROFILE", L"HOME"}) {
    const wchar_t* value = _wgetenv(name);
    if (value != nullptr && *value != L'\0') return std::filesystem::path(value);
  }
  return {};
}

std::filesystem::path ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
  }
}

}  // namespace pm
