// The program's dialogs end only by their OK button or the close box: the
// Escape key, which would cancel a dialog, does nothing in them.
#pragma once

class QDialog;

// Makes Escape do nothing in `dialog` (for the dialog's whole life).
void IgnoreEscape(QDialog* dialog);
