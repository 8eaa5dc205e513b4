#pragma once

class QWidget;

// The ">>>" or "..." beside a box is shown only while the box has the focus.
// The button takes no focus, and hiding waits a moment after the box lost it,
// so that a click on the button still lands.
void showWhileFocused(QWidget *box, QWidget *button);
