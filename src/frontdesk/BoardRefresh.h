#pragma once

#include <functional>

// The table board's refresh. The board sets it while it is open; the screens
// that move or settle tables run it when they close, so the board shows the
// tables as they left them.
namespace BoardRefresh {
// An empty function means the board is not open.
void set(std::function<void()> refresh);
// Runs the board's refresh when the board is open.
void run();
}
