// The one edge between the program's texts (UTF-8) and the Windows API's
// (UTF-16): every name handed to the system (printers, documents, fonts,
// mutexes) and every text it hands back (printer lists, error messages)
// crosses here, so the wide functions are used throughout and no text ever
// passes through the ANSI code page.
#pragma once
#include <string>
#include <string_view>

namespace pm {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// The same for a text that ends at its zero (nullptr: "").
std::string Utf8FromWide(const wchar_t* wide);

}  // namespace pm
