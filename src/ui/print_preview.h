// The print preview of what PRINT would print now, in Qt's preview dialog:
// the driver modes drawn by the page renderer on the preview's printer, the
// PCL modes as the PCL printer would put the writer's stream on paper.
#pragma once
#include <string>

class QPrinter;
class QWidget;

namespace pm {
class JobPreview;
}

// Shows `preview` modally on the paper of `driver` (the current driver
// printer; Letter without one) in the driver modes, on Letter or Legal in
// the PCL modes. Its Print button does not print here: it closes the
// preview and returns true, so the caller runs PRINT itself and the result
// is PRINT's. "Save PDF..." writes what is shown into a PDF file.
bool RunPrintPreview(const pm::JobPreview& preview, const QPrinter* driver, QWidget* parent);

// The two halves of it, for the benchmark: the preview printer's paper and
// resolution, and drawing the job on a printer (a failure's text goes to
// `failure`, the first one only).
void SetUpPreviewPrinter(QPrinter& printer, const pm::JobPreview& preview, const QPrinter* driver);
void PaintPreview(const pm::JobPreview& preview, QPrinter* printer, std::string& failure);
