// The one CP437 edge: every byte string goes to UTF-8 and UTF-16 and comes
// back unchanged; any UTF-8 goes to CP437 and back to valid UTF-8.
#include <string>

#include "fuzz_support.h"
#include "store/cp437.h"

namespace {
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = pm::Cp437ToUtf8(bytes);
  PM_FUZZ_CHECK(ValidUtf8(utf8));
  PM_FUZZ_CHECK(pm::Utf8ToCp437(utf8) == bytes);
  PM_FUZZ_CHECK(pm::Utf16ToCp437(pm::Cp437ToUtf16(bytes)) == bytes);
  const std::string back = pm::Cp437ToUtf8(pm::Utf8ToCp437(bytes));
  PM_FUZZ_CHECK(ValidUtf8(back));
  return 0;
}
