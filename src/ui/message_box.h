// A modal message with the program's title and an OK button.
#pragma once
#include <QString>

class QWidget;

// The OK button's object name is "OK". A `title` other than the program's
// names what the message is about (as "Keyboard" for the list of keys).
void ShowMessage(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Pacemark"));
