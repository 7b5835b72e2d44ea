// The CP437 edge of everything drawn with Qt: report bytes become Qt text
// and typed text becomes bytes through the one table.
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "store/cp437.h"

namespace pm {

inline QString FromCp437(std::string_view bytes) { return QString::fromStdU16String(Cp437ToUtf16(bytes)); }
// Characters CP437 has no byte for become "?".
inline std::string ToCp437(const QString& text) { return Utf16ToCp437(text.toStdU16String()); }

}  // namespace pm
