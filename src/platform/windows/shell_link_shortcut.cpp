#include "platform/windows/shell_link_shortcut.h"

#include "platform/windows/win_api.h"
// The shell headers after windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

namespace pm {

namespace {

constexpr wchar_t kShellFolders[] = L"Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Releases a COM interface when the scope ends.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

// The target's folder as the link's working folder: the path up to and
// including its last separator.
std::wstring FolderOf(const std::wstring& target) {
  const std::size_t last = target.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : target.substr(0, last + 1);
}

bool SaveLink(const std::wstring& target, const std::wstring& file) {
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p))))
    return false;
  if (FAILED(link.p->SetPath(target.c_str()))) return false;
  if (FAILED(link.p->SetWorkingDirectory(FolderOf(target).c_str()))) return false;
  Released<IPersistFile> persist;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.p)))) return false;
  return SUCCEEDED(persist.p->Save(file.c_str(), FALSE));  // FALSE: not the object's current file
}

}  // namespace

std::filesystem::path DesktopFolder() {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
          ERROR_SUCCESS &&
      size > sizeof(wchar_t)) {
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", RRF_RT_REG_SZ, nullptr, value.data(), &size) ==
        ERROR_SUCCESS) {
      value.resize(wcsnlen(value.c_str(), value.size()));
      if (!value.empty()) return std::filesystem::path(value);
    }
  }
  PWSTR known = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &known)) && known != nullptr)
    folder = std::filesystem::path(known);
  CoTaskMemFree(known);
  return folder;
}

void ShellLinkShortcut::Make(const std::filesystem::path& target, const std::string& title) noexcept {
  try {
    const std::filesystem::path desktop = DesktopFolder();
    // Without a desktop folder the link would land in the root of the
    // current drive: make none.
    if (desktop.empty()) return;
    const std::wstring file = (desktop / std::filesystem::path(title + ".lnk")).wstring();
    // Written under another name and renamed, so a failure never leaves a
    // broken link in place of a good one.
    const std::wstring temp = file + L".part";
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool saved = SaveLink(target.wstring(), temp);
    if (SUCCEEDED(init)) CoUninitialize();
    if (!saved || !MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      DeleteFileW(temp.c_str());
  } catch (...) {
    // A path that cannot be formed makes no shortcut, as any other failure.
  }
}

}  // namespace pm
