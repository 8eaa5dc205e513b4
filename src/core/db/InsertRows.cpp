#include "core/db/InsertRows.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace db {

namespace {

// Well below what either engine takes in one statement (SQLite 32,766,
// PostgreSQL 65,535), while long enough that a save's rows go in one.
constexpr int kParametersEach = 1000;

bool startsName(QChar c) { return c.isLetter() || c == u'_'; }

// The row's parameters renamed for row `index`; quoted text and "::" casts
// are left as they are. Counts the parameters in `count`.
QString rowOf(const QString &row, int index, int &count)
{
    QString out;
    QChar quote;
    count = 0;
    const QString suffix = u'_' + QString::number(index);
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        out += c;
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') quote = c;
        if (c != u':' || i + 1 >= row.size() || !startsName(row[i + 1]) || (i > 0 && row[i - 1] == u':')) continue;
        qsizetype end = i + 1;
        while (end < row.size() && (row[end].isLetterOrNumber() || row[end] == u'_')) ++end;
        out += row.mid(i + 1, end - i - 1) + suffix;
        i = end - 1;
        ++count;
    }
    return out;
}

// The statement for `rows` rows, written once a thread: a save sends the same
// few shapes again and again, and writing one costs more than sending it.
const QString &statementOf(const QString &head, const QString &row, int rows)
{
    thread_local QHash<QString, QString> written;
    const QString key = head + QChar(0) + row + QChar(0) + QString::number(rows);
    auto found = written.constFind(key);
    if (found != written.constEnd()) return *found;
    if (written.size() >= 512) written.clear();
    QStringList values;
    int perRow = 0;
    for (int i = 0; i < rows; ++i) values << rowOf(row, i, perRow);
    return *written.insert(key, head + QStringLiteral(" values ") + values.join(u','));
}

int parametersOf(const QString &row)
{
    thread_local QHash<QString, int> counted;
    auto found = counted.constFind(row);
    if (found != counted.constEnd()) return *found;
    if (counted.size() >= 512) counted.clear();
    int perRow = 0;
    rowOf(row, 0, perRow);
    return *counted.insert(row, perRow);
}

}

namespace {
int rowsEach(const QString &row)
{
    return std::max(1, kParametersEach / std::max(1, parametersOf(row)));
}

// The largest power of two not above n (n >= 1).
int powerOfTwoUpTo(int n)
{
    int p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}
}

void insertRows(Database &db, const QString &head, const QString &row, int rows,
                const std::function<void(Query &, int, const RowName &)> &bind)
{
    const int each = rowsEach(row);
    const bool shapes = db.pipelines > 0;
    for (int first = 0; first < rows;) {
        const int last = first + (shapes ? powerOfTwoUpTo(std::min(rows - first, each)) : std::min(rows - first, each));
        Query q(db, statementOf(head, row, last - first));
        for (int i = first; i < last; ++i) {
            const QString suffix = u'_' + QString::number(i - first);
            // Named as the statement names it, colon and all: made once, found at once.
            bind(q, i, [&suffix](const char *parameter) {
                const QLatin1StringView p(parameter);
                QString name(1 + p.size() + suffix.size(), Qt::Uninitialized);
                QChar *to = name.data();
                *to++ = u':';
                for (const char c : p) *to++ = QLatin1Char(c);
                std::copy(suffix.cbegin(), suffix.cend(), to);
                return name;
            });
        }
        q.exec();
        first = last;
    }
}

void prepareInsertRows(Database &db, const QString &head, const QString &row, int rows)
{
    const int most = std::min(std::max(1, rows), rowsEach(row));
    for (int n = 1; n <= most; n *= 2) Query(db, statementOf(head, row, n)).prepare();
}

}
