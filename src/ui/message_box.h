// A modal message with the program's title and an OK button.
#pragma once
#include <QString>

class QWidget;

// The OK button's object name is "OK".
void ShowMessage(QWidget* parent, const QString& text);
