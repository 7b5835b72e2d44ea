// The Windows style, with what the window's design needs of it and loses in
// it as it stands.
#pragma once

#include <QString>

class QStyle;
class QWidget;

namespace pm {

// The named Windows style (the application's own) with the menu bar's
// spacing kept: the empty entries that space it out take the width they take
// on Linux, and the entries the gap between them, so "?" and "PRINT Current
// View  Only" sit where they sit there, not right after "Options".
// The caller owns the style (QApplication::setStyle takes it).
QStyle* NewDesignStyle(const QString& windows_style);

// Keeps a control's bold font bold on screen: the system's smoothed text
// draws the bold design font of "PRINT" in its regular weight (seen under
// wine, on screen; drawn unsmoothed it is bold), so the control's text is
// drawn unsmoothed.
void KeepBoldOnScreen(QWidget* control);

}  // namespace pm
