#pragma once

class QWidget;

// The ">>>" or "..." beside a box is shown only while the box or the button
// has the focus. Tab from the box reaches the button (Enter or Space on it
// presses it); hiding waits a moment after the focus went elsewhere, so that
// a click on the button still lands. Its room beside the box is kept while
// it is hidden, so the form never jumps.
void showWhileFocused(QWidget *box, QWidget *button);

// Whether `w` is such a button: a chain of Enter from box to box passes it
// over, as it only looks a value up for the box before it.
bool isLookUpButton(const QWidget *w);
