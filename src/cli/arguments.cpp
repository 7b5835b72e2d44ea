#include "cli/arguments.h"

#ifdef _WIN32
// windows.h comes before the shell header.
#include <windows.h>

#include <shellapi.h>
#endif

namespace pm::cli {

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr && count == argc) {
    for (int i = 0; i < count; ++i) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string arg(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
      arg.resize(arg.size() - 1);  // the terminating zero
      args_.push_back(std::move(arg));
    }
  }
  if (wide != nullptr) LocalFree(wide);
#endif
  if (args_.empty())
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  for (std::string& a : args_) pointers_.push_back(a.data());
  pointers_.push_back(nullptr);
}

}  // namespace pm::cli
