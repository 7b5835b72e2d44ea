// The Windows style, with what the window's design needs of it and loses in
// it as it stands.
#pragma once

#include <QString>

class QStyle;

namespace pm {

// The named Windows style (the application's own) with the menu bar's
// spacing kept: the empty entries that space it out take the width they take
// on Linux, and the entries the gap between them, so "?" and "PRINT Current
// View  Only" sit where they sit there, not right after "Options".
// The caller owns the style (QApplication::setStyle takes it).
QStyle* NewDesignStyle(const QString& windows_style);

}  // namespace pm
