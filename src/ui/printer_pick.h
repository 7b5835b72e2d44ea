// The standard printer dialog used only to pick the printer and its
// settings for the driver modes: it prints nothing, so its button says "OK".
#pragma once
#include <QStringList>

class QPrinter;
class QWidget;

// Runs the dialog modally on `printer`; what the user sets stays on it. The
// printers named in `raw_queues` are marked in its list: they print only
// raw PCL, so the driver modes and the schedule refuse them.
void PickDriverPrinter(QPrinter* printer, const QStringList& raw_queues, QWidget* parent);
