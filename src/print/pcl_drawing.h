// The sheets of a PCL stream drawn on a driver's canvas: how a PCL-mode job
// prints on a printer that takes no PCL, the pages as the PCL printer would
// have printed them.
#pragma once
#include <vector>

#include "print/canvas.h"
#include "print/pcl_sheets.h"

namespace pm {

// Begins a document on `canvas` (landscape when the first sheet is), draws
// every sheet as a page of its own and ends it. Each text stands at its PCL
// position, in device pixels of the canvas, with the PCL page centred on the
// canvas's printable area (the printer's own paper, whatever it is); the
// font is "Courier New" at the stream's type height, bold above stroke
// weight 0, each character at its own place (blanks are not drawn). Throws what the canvas throws; the
// canvas is aborted first.
void DrawPclSheets(const std::vector<PclSheet>& sheets, Canvas& canvas);

}  // namespace pm
