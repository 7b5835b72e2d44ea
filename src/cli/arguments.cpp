/*
 * Builds an owned argv in UTF-8: the strings first, then a null-ended array of pointers into them.
 */
#include "cli/arguments.h"

#ifdef _WIN32
// windows.h comes before the shell header.
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/win_text.h"
#endif

namespace pm::cli {

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr && count == argc) {
    for (int i = 0; i < count; ++i) args_.push_back(Utf8FromWide(wide[i]));
  }
  if (wide != nullptr) LocalFree(wide);
#endif
  if (args_.empty())
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  // Pointers are taken once args_ has stopped growing, since a reallocation would leave them
  // dangling.
  for (std::string& a : args_) pointers_.push_back(a.data());
  pointers_.push_back(nullptr);
}

}  // namespace pm::cli
