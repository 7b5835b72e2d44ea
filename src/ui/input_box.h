// The modal input box: a caption, a prompt, one edit field, OK and Cancel.
#pragma once
#include <QString>

class QWidget;

// Returns the typed text on OK and "" on Cancel (or the close box); the
// field starts empty. `ok`, when given, tells which button ended it.
// Object names: the dialog "InputBox", the field "InputEdit", the buttons
// "OK" and "Cancel". Enter presses OK, Escape Cancel.
QString InputBox(QWidget* parent, const QString& caption, const QString& prompt, bool* ok = nullptr);
