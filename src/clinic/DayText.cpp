/*
 * Trims typed text and parses it through Dates::parse; optional() answers blank text itself and
 * leaves the rest to required().
 */
#include "clinic/DayText.h"

#include "core/Dates.h"

#include <stdexcept>

namespace DayText {

std::optional<QDate> optional(const QString &text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    return required(text);
}

QDate required(const QString &text)
{
    const QDate d = Dates::parse(text.trimmed());
    if (!d.isValid()) throw std::runtime_error(QStringLiteral("'%1' 不是有效的日期").arg(text).toStdString());
    return d;
}

}
