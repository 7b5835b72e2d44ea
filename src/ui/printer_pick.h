// The standard printer dialog used only to pick the printer and its
// settings for the driver modes: it prints nothing, so its button says "OK".
#pragma once

class QPrinter;
class QWidget;

// Runs the dialog modally on `printer`; what the user sets stays on it.
void PickDriverPrinter(QPrinter* printer, QWidget* parent);
