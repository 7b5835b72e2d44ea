#include "store/portable_name.h"

#include <algorithm>
#include <array>

namespace pm {

namespace {

// The characters Windows refuses in a name, as a table: names are checked
// by the thousand.
constexpr std::array<bool, 256> kForbidden = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("<>:\"/\\|?*")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Is(std::string_view base, std::string_view device) {
  if (base.size() != device.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (Upper(base[i]) != device[i]) return false;
  return true;
}

// Windows reads the part before the first dot as the device, whatever the
// extension; COM and LPT take a digit 1 to 9 or a superscript digit (CP437
// has only the superscript two, 0xFD).
bool IsDeviceName(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  if (base.size() != 3 && base.size() != 4) return false;
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (Is(base, device)) return true;
  if (base.size() != 4) return false;
  const char digit = base[3];
  if (!((digit >= '1' && digit <= '9') || static_cast<unsigned char>(digit) == 0xFD)) return false;
  return Is(base.substr(0, 3), "COM") || Is(base.substr(0, 3), "LPT");
}

}  // namespace

bool IsPortableFileName(std::string_view name) {
  if (name.empty()) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  if (std::any_of(name.begin(), name.end(), [](char c) { return kForbidden[static_cast<unsigned char>(c)]; }))
    return false;
  return !IsDeviceName(name);
}

}  // namespace pm
