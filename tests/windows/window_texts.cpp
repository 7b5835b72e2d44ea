// Reads and presses the controls of another program's windows, as a user
// sees them: the Windows installer tests use it on the setup's pages and
// message boxes under wine.
//
//   pm-window-texts TITLE            prints each control of the visible
//                                    windows whose title begins with TITLE
//                                    (a setup adds its page's), one a line:
//                                    class, check state (0, 1 or -), text
//   pm-window-texts TITLE --press T  presses the button whose caption, '&'
//                                    marks left out, is T
// Exit code 0, or 1 when no such window (or button) is there.
#include "platform/windows/win_api.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::wstring TextOf(HWND window) {
  wchar_t text[4096];
  // WM_GETTEXT reads other processes' controls, which GetWindowText does not.
  const LRESULT n = SendMessageW(window, WM_GETTEXT, sizeof text / sizeof *text, reinterpret_cast<LPARAM>(text));
  return std::wstring(text, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int n = GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? n : 0);
}

std::wstring WithoutMarks(const std::wstring& caption) {
  std::wstring plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

struct Search {
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK TopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (IsWindowVisible(window) && TextOf(window).rfind(search->title, 0) == 0) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK Child(HWND window, LPARAM param) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--press")) {
    std::fprintf(stderr, "usage: pm-window-texts TITLE [--press CAPTION]\n");
    return 2;
  }
  Search search{Widen(argv[1]), {}};
  EnumWindows(TopLevel, reinterpret_cast<LPARAM>(&search));
  std::vector<HWND> controls;
  for (HWND window : search.found) EnumChildWindows(window, Child, reinterpret_cast<LPARAM>(&controls));
  if (search.found.empty()) return 1;
  if (argc == 4) {
    const std::wstring wanted = Widen(argv[3]);
    for (HWND control : controls)
      if (_wcsicmp(ClassOf(control).c_str(), L"Button") == 0 && WithoutMarks(TextOf(control)) == wanted) {
        PostMessageW(control, BM_CLICK, 0, 0);
        return 0;
      }
    return 1;
  }
  for (HWND control : controls) {
    const std::wstring kind = ClassOf(control);
    std::string state = "-";
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
      if (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON)
        state = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0";
    }
    std::wstring text = TextOf(control);
    for (wchar_t& c : text)
      if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    std::printf("%s\t%s\t%s\n", Narrow(kind).c_str(), state.c_str(), Narrow(text).c_str());
  }
  return 0;
}
