// Check lists whose rows have the designed height: their check boxes are
// drawn to fit the row, however large the style would draw them for a
// larger system font.
#pragma once

class QAbstractScrollArea;
class QListWidget;

// Check boxes of `list` at most `row_height` - 2 pixels (with the style's
// own size when that is smaller). Lasts as long as the list.
void FitCheckBoxesToRows(QListWidget* list, int row_height);

// A frame inside `view` while it has the focus, over whatever its rows
// draw: not every style marks a focused list (some mark only a current
// row, which a list may not have). Lasts as long as the view.
void FrameFocus(QAbstractScrollArea* view);
