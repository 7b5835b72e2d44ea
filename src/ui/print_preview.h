// The print preview of what PRINT would print now, in Qt's preview dialog:
// the driver modes drawn by the page renderer on the preview's printer, the
// PCL modes as the PCL printer would put the writer's stream on paper.
#pragma once
#include <QString>
#include <string>

class QPrinter;
class QWidget;

namespace pm {
class JobPreview;
}

// Shows `preview` modally on the paper of `driver` (the current driver
// printer; Letter without one) in the driver modes, on Letter or Legal in
// the PCL modes; its title names `printer` (the one PRINT uses) and the
// paper. Its Print button does not print here: it closes the preview and
// returns true, so the caller runs PRINT itself and the result is PRINT's.
// It has no control of its own for the paper, the orientation or the
// printer, as PRINT would not follow them. "Save PDF..." writes what is
// shown into a PDF file, proposed as "Pacemark <race date>.pdf" in the
// user's documents folder.
bool RunPrintPreview(const pm::JobPreview& preview, const QPrinter* driver, const QString& printer,
                     const QString& race_date, QWidget* parent);
// The preview's title: "Print Preview - <printer>, <paper>".
QString PreviewTitle(const pm::JobPreview& preview, const QPrinter& shown_on, const QString& printer);

// The two halves of it, for the benchmark: the preview printer's paper and
// resolution, and drawing the job on a printer (a failure's text goes to
// `failure`, the first one only).
void SetUpPreviewPrinter(QPrinter& printer, const pm::JobPreview& preview, const QPrinter* driver);
void PaintPreview(const pm::JobPreview& preview, QPrinter* printer, std::string& failure);
