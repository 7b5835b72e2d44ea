// File names that every system the program runs on can keep as files.
#pragma once
#include <string_view>

namespace pm {

// False for a name Windows would not keep as a file of that name: a device
// name (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, alone or before an
// extension, in any case), a name ending in a dot or a blank (Windows drops
// them, so "day1." would be the file "day1"), and a name holding one of
// < > : " / \ | ? *. The same rule holds on every system, so a day or an
// archive name behaves alike wherever it is used. `name` is CP437 bytes.
bool IsPortableFileName(std::string_view name);

}  // namespace pm
