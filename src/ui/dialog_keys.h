// The keys of the program's dialogs. They end only by their OK button or
// the close box: the Escape key, which would cancel a dialog, does nothing
// in them. None has a default button, yet Enter presses the button that
// has the focus, as Space does.
#pragma once

class QDialog;

// Sets those keys in `dialog` (for the dialog's whole life).
void SetDialogKeys(QDialog* dialog);
