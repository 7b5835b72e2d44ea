// What screen readers see of the controls the toolkit does not describe
// well by itself: check lists whose items are check boxes (checkable, checked,
// and a toggle action that toggles the mark rather than the selection), and
// the up-down arrows as a spin button with its value.
#pragma once

class QListWidget;

// Makes `list`'s items check boxes to a screen reader. Call before the list
// is first shown; lasts as long as the list.
void MakeCheckListAccessible(QListWidget* list);

// Installs the descriptions above for every control that asks for them (the
// check lists marked by MakeCheckListAccessible, every TUpDown). Once per
// program; MakeCheckListAccessible calls it.
void InstallAccessibleControls();
