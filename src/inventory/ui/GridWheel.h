#pragma once

class QTableWidget;

// While the grid has the focus, a wheel turn moves its current row by one
// (up for a turn away from the user) instead of scrolling.
void installWheelMovesRow(QTableWidget *grid);
