#pragma once

class QWidget;

// Tab reads a form as the eye does: a list or grid comes after the controls
// laid out above it (the search boxes and buttons over a screen's grid),
// however the form made them. Run once the form is laid out.
void listsAfterControlsAbove(QWidget *form);

// The same, once, when `form` is first shown and laid out.
void listsAfterControlsAboveWhenShown(QWidget *form);
