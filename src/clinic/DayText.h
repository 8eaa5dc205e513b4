#pragma once

#include <QDate>
#include <QString>
#include <optional>

// A day typed into a search or editor box: nothing for an empty box; a text
// that is no date throws std::runtime_error with the conversion's message.
namespace DayText {
std::optional<QDate> optional(const QString &text);
QDate required(const QString &text);
}
