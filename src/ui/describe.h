// What a control says to a screen reader (its accessible name) and in the
// pointer's hint (its tooltip): what it is and what it does.
#pragma once
#include <QString>
#include <QWidget>

inline void Describe(QWidget* control, const QString& name, const QString& tip) {
  control->setAccessibleName(name);
  control->setToolTip(tip);
}
