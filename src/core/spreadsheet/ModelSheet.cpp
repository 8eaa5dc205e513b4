/*
 * Exports an item model to a worksheet file. write() settles each column's type once, then turns
 * each value into a Cell through numberCellFor or cellFor and hands it to the matching Biff
 * writer, fetching further rows as it goes. Titles take sheet row 0, so record r lands on row r +
 * 1. The file is put in place by BiffCloseFile at the very end; failures before that throw
 * SpreadsheetError.
 */
#include "core/spreadsheet/ModelSheet.h"

#include "core/Dates.h"
#include "core/db/Query.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/spreadsheet/SpreadsheetError.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace {
enum class Family { Text, Integer, Real, Date, Time, DateTime, Other };

// Decides which kind of cell a type becomes; types not listed, an invalid one included, fall to
// Other and are exported by their display text.
Family familyOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return Family::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: // SQLite keeps truth values as integers; both engines give 1 / 0
        return Family::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Family::Real;
    case QMetaType::QDate:
        return Family::Date;
    case QMetaType::QTime:
        return Family::Time;
    case QMetaType::QDateTime:
        return Family::DateTime;
    default:
        return Family::Other;
    }
}

} // namespace

void ModelSheet::fetchAll(QAbstractItemModel &model)
{
    while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
}

// Steps down through the proxies to the SQL model, translating the column at each level since a
// proxy may reorder columns. The mapping needs an existing index, so row 0 is used and an empty
// proxy gives an invalid type. So does a model that is not SQL; cellFor then goes by the type of
// each value.
QMetaType ModelSheet::fieldType(const QAbstractItemModel &model, int column)
{
    const QAbstractItemModel *m = &model;
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(m)) {
        if (proxy->rowCount() == 0 || !proxy->sourceModel()) return {};
        const QModelIndex source = proxy->mapToSource(proxy->index(0, column));
        if (!source.isValid()) return {};
        column = source.column();
        m = proxy->sourceModel();
    }
    if (auto *sql = qobject_cast<const QSqlQueryModel *>(m)) return sql->record().field(column).metaType();
    return {};
}

// The column's type outranks the value's own, so a Real column that delivers the text "12.50"
// still gives a number. A null that is not skipped keeps the kind of its column with the Cell's
// initial content.
ModelSheet::Cell ModelSheet::cellFor(const QVariant &value, QMetaType type, const QString &displayText, bool skipNulls)
{
    Cell c;
    const bool null = value.isNull();
    if (null && skipNulls) return c;
    if (!type.isValid()) type = value.metaType();
    switch (familyOf(type)) {
    case Family::Integer: {
        c.kind = Cell::Integer;
        if (null) return c;
        bool ok = false;
        c.integer = value.toLongLong(&ok);
        if (!ok) {
            // High-precision query values arrive as text; "12.0" still is an integer.
            const double d = value.toString().trimmed().toDouble(&ok);
            // "12.0" passes as 12; "12.5" would lose its fraction and gives a default Cell, as
            // does text that is no number.
            if (!ok || d != qint64(d)) return Cell{};
            c.integer = qint64(d);
        }
        return c;
    }
    case Family::Real: {
        c.kind = Cell::Number;
        if (null) return c;
        bool ok = false;
        c.number = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                : value.toDouble(&ok);
        if (!ok) return Cell{};
        return c;
    }
    case Family::Date:
        c.kind = Cell::Label;
        // A value that yields no valid date keeps its own text instead of vanishing; times and
        // date-times below do the same.
        if (!null) c.text = value.canConvert<QDate>() && value.toDate().isValid() ? Dates::dateText(value.toDate())
                                                                                  : value.toString();
        return c;
    case Family::Time:
        c.kind = Cell::Label;
        if (!null) c.text = value.toTime().isValid() ? Dates::timeText(value.toTime()) : value.toString();
        return c;
    case Family::DateTime:
        c.kind = Cell::Label;
        // The form SQLite stores and the screens show, so both engines export the same text.
        if (!null) c.text = value.toDateTime().isValid() ? db::Query::dateTimeText(value.toDateTime()) : value.toString();
        return c;
    case Family::Text:
        c.kind = Cell::Label;
        if (!null) c.text = value.toString();
        return c;
    case Family::Other:
        c.kind = Cell::Label;
        if (!null) c.text = displayText;
        return c;
    }
    return c;
}

namespace {
// A plain ASCII number read without a locale: an export reads one a cell.
// Anything else (a sign '+', an infinity, a text too long) is left to
// QString::toDouble.
std::optional<double> plainNumber(QStringView text)
{
    // Longer texts are not wrong, they just take the slower route in numberCellFor.
    char ascii[40];
    if (text.size() > qsizetype(sizeof ascii)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (!((ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'-' || ch == u'e' || ch == u'E')) return std::nullopt;
        ascii[i] = char(ch);
    }
    double d = 0;
    const char *end = ascii + text.size();
    const auto [stop, error] = std::from_chars(ascii, end, d);
    // The whole text must be used up: "2024-01-05" passes the character test, but parsing stops
    // after 2024, so it is not taken for a number. Empty text fails with an error code.
    if (error != std::errc() || stop != end || !std::isfinite(d)) return std::nullopt;
    return d;
}
} // namespace

// For columns marked as numbers whatever their type: "7.0000" gives the number 7, "n/a" stays a
// label with its original text, and null or blank gives a default Cell regardless of skipNulls.
ModelSheet::Cell ModelSheet::numberCellFor(const QVariant &value)
{
    Cell c;
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty()) return c;
    if (const std::optional<double> plain = plainNumber(text)) {
        c.kind = Cell::Number;
        c.number = *plain;
        return c;
    }
    // Always a NUMBER record: engines give "7" or "7.0000" for the same amount.
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d)) {
        c.kind = Cell::Number;
        c.number = d;
        return c;
    }
    c.kind = Cell::Label;
    c.text = value.toString();
    return c;
}

// `records` leaves out the title row, which is why TExport2Excel::SaveRows passes its row count
// less one.
QString ModelSheet::tooManyRecords(qsizetype records)
{
    return QStringLiteral("需要导出的数据共%1行，Excel文件最多只能容纳%2行数据，无法导出！").arg(records).arg(MaxRecords);
}

ModelSheet::Written ModelSheet::write(QAbstractItemModel &model, const QList<Column> &columns, const QString &fileName,
                      const Options &options)
{
    // A negative maxRecords means no cap from the caller, and too many rows are then refused
    // below. A cap of 100 on 250 rows writes 100 and reports no error.
    const int limit = options.maxRecords < 0 ? MaxRecords : std::min(options.maxRecords, MaxRecords);
    std::unique_ptr<BiffFile> h = BiffCreateFile(fileName, {QStringLiteral("yyyy-mm-dd hh:mm:ss")});
    if (!h->ok()) throw SpreadsheetError(h->error);
    auto giveUp = [&] { h->file.cancelWriting(); };

    QList<QMetaType> types;
    QList<bool> numbers;
    for (const Column &col : columns) {
        BiffWriteLabel(*h, 0, col.sheetColumn, col.title);
        types << fieldType(model, col.modelColumn);
        // This mark on the header outranks the field type when the cells are converted.
        numbers << model.headerData(col.modelColumn, Qt::Horizontal, NumberColumnRole).toBool();
    }
    // Rows are written as the model reads them, batch by batch: a long list
    // goes from its statement to the file without being read whole first.
    int r = 0;
    for (;;) {
        // Read again on each round, because fetchMore raises the row count; `r` carries on where
        // the last batch ended.
        const int rows = std::min(model.rowCount(), limit);
        for (; r < rows && h->ok(); ++r) {
            for (int i = 0; i < columns.size(); ++i) {
                const QModelIndex index = model.index(r, columns[i].modelColumn);
                if (!index.isValid()) continue;
                QVariant value = index.data(Qt::EditRole);
                // A model with no edit value falls back to what it shows. A typed null is still a
                // valid QVariant, so it stays null here.
                const bool shownOnly = !value.isValid();
                if (shownOnly) value = index.data(Qt::DisplayRole);
                const Cell c = numbers[i] ? numberCellFor(value)
                               : cellFor(value, types[i], shownOnly ? value.toString() : index.data(Qt::DisplayRole).toString(),
                                         options.skipNulls);
                switch (c.kind) {
                case Cell::Skip: break;
                case Cell::Label: BiffWriteLabel(*h, r + 1, columns[i].sheetColumn, c.text); break;
                case Cell::Integer: BiffWriteInteger(*h, r + 1, columns[i].sheetColumn, c.integer); break;
                case Cell::Number: BiffWriteNumber(*h, r + 1, columns[i].sheetColumn, c.number); break;
                }
            }
            // Called at r = 255, 511 and so on, once in 256 rows; shorter lists do not call it.
            if (options.progress && (r & 255) == 255) options.progress(r);
        }
        // Rows left over at this point mean that the limit stopped the inner loop. A write error
        // ends the loop too, and BiffCloseFile below then returns false.
        if (!h->ok() || r < model.rowCount() || !model.canFetchMore(QModelIndex())) break;
        // A caller's cap is met, so nothing more is fetched. Without a cap the loop goes on even
        // at exactly the limit, since one further row must be discovered for the export to be
        // refused.
        if (r >= limit && options.maxRecords >= 0) break;
        model.fetchMore(QModelIndex());
    }
    // Tested before BiffCloseFile, so that a list cut at the limit is never put in place as if it
    // were complete.
    if (options.maxRecords < 0 && model.rowCount() > limit) {
        // Refused: the count the message gives needs the rest read.
        giveUp();
        fetchAll(model);
        throw SpreadsheetError(tooManyRecords(model.rowCount()));
    }
    if (!BiffCloseFile(*h)) {
        const QString why = h->error;
        giveUp();
        throw SpreadsheetError(QStringLiteral("写入文件 %1 失败：%2").arg(fileName, why));
    }
    // `r` counts the records without the title row, whereas the cut cells in `changes` are given
    // by sheet row, one higher.
    return {r, h->changes};
}
