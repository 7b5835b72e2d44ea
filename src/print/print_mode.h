// The eight print modes.
#pragma once
#include <string>

namespace pm {

// The 29-character label text of a mode 0..7.
const std::string& PrintModeText(int mode);
// 'J' - (mode mod 4).
inline char LayoutLetter(int mode) { return static_cast<char>('J' - (mode % 4)); }
inline bool IsPclMode(int mode) { return mode >= 4; }

}  // namespace pm
