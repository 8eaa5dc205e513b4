/*
 * Writes and reads dates and times in patterns fixed in code, so the workstation's regional
 * settings do not change them. Reading reports failure through an invalid QDate, not an exception.
 */
#include "core/Dates.h"

#include <QDateTime>
#include <QStringList>

QString Dates::dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString Dates::timeText(const QTime &t)
{
    return t.toString(QStringLiteral("H:mm:ss"));
}

QString Dates::clockText(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QDate Dates::parse(const QString &text, const QDate &today)
{
    // Ten characters hold a full yyyy-MM-dd, so a time after it is cut off.
    const QStringList parts = text.trimmed().left(10).split(u'-');
    if (parts.size() != 3) return QDate();
    bool ok1 = false, ok2 = false, ok3 = false;
    int y = parts[0].toInt(&ok1);
    const int m = parts[1].toInt(&ok2);
    const int d = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3) return QDate();
    if (parts[0].size() <= 2) {
        // In 2026 the window starts at 1956: 56 gives 1956, while 55 first gives 1955 and is moved
        // to 2055.
        const int start = today.year() - 70;
        y = start - start % 100 + y;
        if (y < start) y += 100;
    }
    // A day that does not exist, such as 2026-02-30, gives an invalid date.
    return QDate(y, m, d);
}

QString Dates::dateTimeText(const QString &stored)
{
    const QString t = stored.trimmed();
    QDateTime at = QDateTime::fromString(t, Qt::ISODate);
    if (!at.isValid()) at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid()) at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd H:mm:ss"));
    if (!at.isValid()) return stored;
    // A time of exactly midnight looks the same as no time at all.
    if (at.time() == QTime(0, 0)) return dateText(at.date());
    return dateText(at.date()) + u' ' + timeText(at.time());
}
