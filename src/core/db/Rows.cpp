/*
 * Keeps a query's rows as text in blocks: a block holds one long run of characters and, for each
 * cell, the offset where its text ends, with one bit of that number marking a null. fetchRows
 * fills a single table from the query and hands out rows that are a shared pointer to it and a row
 * number. Cells must be added left to right, row after row, because a cell starts where the one
 * before it ended. Changing a row or rewriting a column builds a new table, so other rows holding
 * the old one see no change.
 */
#include "core/db/Rows.h"

#include "core/db/Query.h"

#include <QVariant>

#include <iterator>
#include <stdexcept>

namespace db {

RowColumns::RowColumns(QStringList lowerNames) : names_(std::move(lowerNames))
{
    index_.reserve(names_.size());
    // A name given twice (a join's "select *") is found at its first place.
    for (int i = int(names_.size()) - 1; i >= 0; --i) index_.insert(names_[i], i);
}

RowTable::RowTable(std::shared_ptr<const RowColumns> columns) : columns_(std::move(columns)) {}

std::shared_ptr<const RowColumns> RowTable::columnsOf(const Query &q)
{
    QStringList names = q.columnNames();
    for (QString &n : names) n = n.toLower();
    return std::make_shared<const RowColumns>(std::move(names));
}

// With ends 3, 3 with the null bit, and 8, the first cell is characters 0 to 2, the second is
// empty and null, the third is characters 3 to 7. The view points into the block, so it must not
// be kept across a later append, which may move the characters.
QStringView RowTable::cell(int row, int column) const
{
    const Block &b = blockOf(row);
    const size_t i = index(row, column);
    const quint32 start = startOf(b, i);
    return QStringView(b.chars).mid(start, (b.ends[i] & ~NullBit) - start);
}

QString RowTable::text(int row, int column) const
{
    if (isNull(row, column)) return QString();
    const QStringView v = cell(row, column);
    // An empty cell is an empty text, as the engines give it, not a null one.
    return v.isEmpty() ? QString(QLatin1String("")) : v.toString();
}

void RowTable::startBlock()
{
    const size_t cells = size_t(BlockRows) * size_t(columns_->count());
    // A block a little larger than the last full one holds the next rows
    // without growing; the full one gives back what it did not take (in
    // place: it only shrinks).
    qsizetype chars = 0;
    if (!blocks_.empty()) {
        QString &full = blocks_.back().chars;
        // A block that took 80000 characters makes the next one reserve 90000.
        chars = full.size() + full.size() / 8;
        full.squeeze();
    }
    Block &b = blocks_.emplace_back();
    b.ends.reserve(cells);
    if (chars > 0) b.chars.reserve(chars);
}

// Adds one cell; the row counts once its last cell is in: with three columns, the third call
// raises rows_. Needs at least one column, as the cell count is divided by it.
void RowTable::append(QStringView text, bool null)
{
    const size_t n = size_t(columns_->count());
    if (blocks_.empty() || blocks_.back().ends.size() == size_t(BlockRows) * n) startBlock();
    put(blocks_.back(), text, null);
    if (blocks_.back().ends.size() % n == 0) ++rows_;
}

void RowTable::put(Block &b, QStringView text, bool null)
{
    // An end offset shares its number with the null bit, so it must stay below that bit. The sum
    // is made in 64 bits so that it cannot wrap, and is tested before the block is touched.
    if (quint64(b.chars.size()) + quint64(text.size()) >= NullBit) throw std::length_error("too many characters for one list");
    b.chars.append(text);
    b.ends.push_back(quint32(b.chars.size()) | (null ? NullBit : 0));
}

void RowTable::putUtf8(Block &b, const char *bytes, int length)
{
    // Most cells are numbers, days and codes: plain ASCII, widened in place.
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i) ascii = uchar(bytes[i]) < 0x80;
    if (!ascii) {
        // Outside ASCII the byte count is not the character count ("é" is two bytes but one
        // char16_t), so the text is decoded first.
        put(b, QString::fromUtf8(bytes, length), false);
        return;
    }
    const qsizetype at = b.chars.size();
    if (quint64(at) + quint64(length) >= NullBit) throw std::length_error("too many characters for one list");
    b.chars.resize(at + length);
    // Taken after the resize, which may move the characters.
    char16_t *to = reinterpret_cast<char16_t *>(b.chars.data()) + at;
    for (int i = 0; i < length; ++i) to[i] = char16_t(uchar(bytes[i]));
    b.ends.push_back(quint32(b.chars.size()));
}

void RowTable::appendRow(const Query &q)
{
    const int n = columns_->count();
    // A row without columns has no cells to store and is only counted.
    if (n == 0) {
        ++rows_;
        return;
    }
    // A row never spans two blocks: the block is found once a row.
    if (blocks_.empty() || blocks_.back().ends.size() == size_t(BlockRows) * size_t(n)) startBlock();
    Block &b = blocks_.back();
    ServerRow server;
    const bool sent = q.serverRow(server);
    for (int c = 0; c < n; ++c) {
        if (sent) {
            // The server's text as it came: no value made of it first.
            const char *bytes = nullptr;
            int length = 0;
            const ServerRow::Cell kind = server.cell(c, bytes, length);
            if (kind == ServerRow::Cell::Null) {
                put(b, QStringView(), true);
                continue;
            }
            if (kind == ServerRow::Cell::Text) {
                putUtf8(b, bytes, length);
                continue;
            }
        }
        // Reached when the driver keeps no server row, when the read stands on a kept row, or when
        // the server's cell is neither null nor plain text.
        const QVariant v = q.value(c);
        if (v.typeId() == QMetaType::QString) {
            // Most cells are text already: stored as they are, not copied first.
            const QString &s = *static_cast<const QString *>(v.constData());
            put(b, s, v.isNull() || s.isNull());
        } else if ((v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) && !v.isNull()) {
            // Keys and counts: written from the number, with no text made for it first.
            const qint64 i = v.typeId() == QMetaType::Int ? qint64(*static_cast<const int *>(v.constData()))
                                                          : *static_cast<const qint64 *>(v.constData());
            // Room for the longest value, -9223372036854775808: a sign and 19 digits. They are
            // written from the end backwards, lowest digit first.
            char16_t digits[20];
            char16_t *start = std::end(digits);
            const bool negative = i < 0;
            // Negated as unsigned, since the lowest qint64 has no positive counterpart.
            quint64 u = negative ? 0 - quint64(i) : quint64(i);
            // Runs at least once, so zero gives "0".
            do {
                *--start = char16_t(u'0' + u % 10);
                u /= 10;
            } while (u);
            if (negative) *--start = u'-';
            put(b, QStringView(start, std::end(digits)), false);
        } else {
            const QString t = Query::textOf(v);
            put(b, t, t.isNull());
        }
    }
    // put() leaves the row count alone, unlike append(), so it is raised here.
    ++rows_;
}

} // namespace db

// A column listed twice keeps its first place and takes the later text.
Row::Row(std::initializer_list<std::pair<QString, QString>> cells)
{
    for (const auto &[column, text] : cells) insert(column, text);
}

// The fallback stands in for a missing column only; a null cell gives a null text.
QString Row::value(const QString &column, const QString &fallback) const
{
    const int c = table_ ? table_->columns().indexOf(column) : -1;
    return c < 0 ? fallback : table_->text(row_, c);
}

// A column the row does not have counts as null.
bool Row::isNull(const QString &column) const
{
    const int c = table_ ? table_->columns().indexOf(column) : -1;
    return c < 0 || table_->isNull(row_, c);
}

void Row::insert(const QString &column, const QString &text)
{
    // The row leaves the shared store for one of its own; the names stay
    // shared unless a column is added.
    std::shared_ptr<const db::RowColumns> columns;
    int at = -1;
    if (table_) {
        columns = table_->sharedColumns();
        at = columns->indexOf(column);
    }
    if (at < 0) {
        QStringList names = columns ? columns->names() : QStringList();
        at = int(names.size());
        names << column;
        columns = std::make_shared<const db::RowColumns>(std::move(names));
    }
    // Adding "note" to a row of "id" and "name" gives it place 2: cells 0 and 1 are copied from
    // the old table, the new text follows. The old table is let go only after the copying.
    auto own = std::make_shared<db::RowTable>(columns);
    for (int c = 0; c < columns->count(); ++c) {
        if (c == at) own->append(text, text.isNull());
        else if (table_ && c < table_->columns().count()) own->append(table_->cell(row_, c), table_->isNull(row_, c));
        else own->append(QStringView(), true);
    }
    table_ = std::move(own);
    row_ = 0;
}

QVariantMap Row::toVariantMap() const
{
    QVariantMap m;
    for (int c = 0; c < size(); ++c) m.insert(table_->columns().names()[c], table_->text(row_, c));
    return m;
}

// An empty cell and a null one have equal views, so the null marks are compared as well.
bool Row::operator==(const Row &other) const
{
    if (keys() != other.keys()) return false;
    for (int c = 0; c < size(); ++c)
        if (table_->cell(row_, c) != other.table_->cell(other.row_, c)
            || table_->isNull(row_, c) != other.table_->isNull(other.row_, c))
            return false;
    return true;
}

// Expects a query already run, and reads it to its end.
Rows fetchRows(db::Query &q)
{
    auto table = std::make_shared<db::RowTable>(db::RowTable::columnsOf(q));
    int count = 0;
    while (q.next()) {
        table->appendRow(q);
        ++count;
    }
    Rows rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) rows.append(Row(table, r));
    return rows;
}

void rewriteColumn(Rows &rows, const QString &column, const std::function<QString(const QString &)> &shown)
{
    std::shared_ptr<db::RowTable> table;
    for (Row &r : rows) {
        const int at = r.table_ ? r.table_->columns().indexOf(column) : -1;
        if (at < 0) continue;
        // Neighbouring rows with the same column list share one new table; a row with another list
        // starts the next, since a table has a single set of columns.
        if (!table || table->sharedColumns() != r.table_->sharedColumns()) table = std::make_shared<db::RowTable>(r.table_->sharedColumns());
        for (int c = 0; c < table->columns().count(); ++c) {
            if (c == at) {
                const QString t = shown(r.table_->text(r.row_, c));
                table->append(t, t.isNull());
            } else {
                table->append(r.table_->cell(r.row_, c), r.table_->isNull(r.row_, c));
            }
        }
        // Replaced last, as the cells above are read through the row's old table.
        r = Row(table, table->rowCount() - 1);
    }
}
