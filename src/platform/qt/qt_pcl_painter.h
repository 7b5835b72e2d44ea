// The sheets of a PCL stream drawn on a QPrinter: the print preview of the
// PCL modes, and its PDF.
#pragma once
#include <QPainter>
#include <QPrinter>
#include <vector>

#include "print/pcl_sheets.h"

namespace pm {

// Sets the printer's paper (letter or legal) and orientation from the first
// sheet, then draws every sheet as a page of its own, each text at its PCL
// position in a fixed-pitch type of the stream's pitch and height. Throws
// PrinterError when the printer cannot begin.
void PaintPclSheets(const std::vector<PclSheet>& sheets, QPrinter& printer);

// Draws one sheet on `painter`, which works in decipoints from the sheet's
// top-left corner.
void PaintPclSheet(const PclSheet& sheet, QPainter& painter);

}  // namespace pm
