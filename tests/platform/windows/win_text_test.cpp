// The UTF-8 <-> UTF-16 edge of the Windows adapters, and the system's error
// texts through it.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/win_api.h"
#include "platform/windows/win_text.h"
#include "platform/windows/winspool_spooler.h"

namespace pm {
namespace {

TEST(WinText, RoundTripsEveryPlane) {
  const struct {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"winq", L"winq"},
      {"B\xC3\xBCro", L"B\u00FCro"},                            // two bytes
      {"\xE2\x95\x94\xE6\x9D\xB1", L"\u2554\u6771"},            // three bytes
      {"x\xF0\x9F\x96\xA8y", std::wstring(L"x\xD83D\xDDA8y")},  // four bytes: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(Utf8FromWide(c.wide), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8FromWide(c.wide.c_str()), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf8FromWide(static_cast<const wchar_t*>(nullptr)), "");
  // What is no UTF-8 (a CP437 byte, say) is not dropped silently.
  EXPECT_EQ(WideFromUtf8("a\x81z"), L"a\uFFFDz");
}

// The spooler's error texts come in the user's language as UTF-8, whatever
// the system's code page (the ANSI text of a German system has 0xFC for
// "ü"). The build runs this test in English and in German.
TEST(WinText, ErrorTextsAreUtf8WithoutTheLineEnd) {
  const std::string text = WindowsErrorText(ERROR_INVALID_PRINTER_NAME);
  switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_ENGLISH: EXPECT_EQ(text, "Invalid printer name."); break;
    case LANG_GERMAN: EXPECT_EQ(text, "Ung\xC3\xBCltiger Druckername."); break;
    default: ASSERT_FALSE(text.empty()); break;
  }
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);  // well-formed UTF-8
  EXPECT_EQ(WideFromUtf8(text).find(L'\uFFFD'), std::wstring::npos);
  EXPECT_EQ(WindowsErrorText(0x2FFFFFFF), "error 805306367");  // the system has no text
}

}  // namespace
}  // namespace pm
