#pragma once

#include <qnamespace.h>

// Roles a model answers in its horizontal header for the code that writes
// what it shows elsewhere (a spreadsheet export), without either knowing
// the other.
namespace HeaderRoles {

// True for a column of numbers shown as text (a filled grid widget, a long
// list's amounts), so its cells are written as numbers, not labels.
constexpr int NumberColumn = Qt::UserRole + 0x4e0;

}
