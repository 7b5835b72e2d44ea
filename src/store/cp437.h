// The one CP437 table. Report text stays CP437 bytes everywhere; it becomes
// Unicode only at the display, file-name and trace edges, through these.
#pragma once
#include <string>
#include <string_view>

namespace pm {

char16_t Cp437ToUnicode(unsigned char byte);
// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int UnicodeToCp437(char32_t c);

std::u16string Cp437ToUtf16(std::string_view bytes);
std::string Cp437ToUtf8(std::string_view bytes);
// The same, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);
// Characters without a CP437 byte become `replacement`.
std::string Utf16ToCp437(std::u16string_view text, char replacement = '?');
// The same for UTF-8 text (names typed on a command line); a malformed
// sequence becomes `replacement` too.
std::string Utf8ToCp437(std::string_view text, char replacement = '?');

}  // namespace pm
