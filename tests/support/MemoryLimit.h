#pragma once

#include <QtGlobal>
#include <functional>

// Runs `body` in a child process (a copy of this one) whose address space may
// grow by `megabytes` at most: what would take more fails to allocate there,
// as on a PC without the memory. The child's end: 0 when `body` returned
// true, 1 when false, 128 + the signal's number when it died of one.
int underMemoryLimit(qint64 megabytes, const std::function<bool()> &body);
