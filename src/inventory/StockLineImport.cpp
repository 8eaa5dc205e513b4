/*
 * Imports sheet rows into the local work table in two passes: first all rows are read and their
 * number cells checked, then the lines are written through SheetRows::write. Nothing is written
 * until the reading has finished, so a cell that cannot be read leaves the table as it was. The
 * first line the database refuses is remembered, later ones are skipped, and the error is thrown
 * once the writing has ended. Otherwise the result carries the count and a note on cells taken as
 * 0 and on further sheets.
 */
#include "inventory/StockLineImport.h"

#include "core/Pinyin.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/spreadsheet/XlsReader.h"
#include "inventory/SheetRows.h"

#include <QList>
#include <QStringList>
#include <optional>

using db::Query;

namespace StockLineImport {

namespace {
// A cell that is not a plain number ("abc", "inf", "nan") counts as 0.
double numberCell(const QString &text)
{
    return TypedNumber::read(text).value_or(0.0);
}

Money moneyCell(const QString &text)
{
    return TypedNumber::readMoney(text).value_or(Money());
}

// A sheet row as the import takes it, read before any line is written.
struct Line {
    // Quantity, price and amount stay as text here and are converted when the line is written.
    QString code, name, model, unit, quantity, price, amount, remark;
};
}

Result importFile(db::Database &server, db::Database &local, const StockDocHeader &h, const QString &fileName,
                  const QString &operatorName)
{
    XlsReader sheet;
    sheet.open(fileName);
    // Every row is read first: a refused cell adds no line.
    QList<Line> rows;
    int notNumbers = 0;
    QString firstNotNumber;
    // Row 0 holds the column headings.
    for (int row = 1; row < sheet.rowCount(); ++row) {
        auto text = [&](int c) { return sheet.text(c, row).trimmed(); };
        auto cell = [&](int c) { return sheet.cell(c, row).trimmed(); };
        // Rows without a code are kept in the list too, so that index n always belongs to sheet
        // row n + 2 as the user counts them: index 0 is row 2, right below the headings. Dropping
        // them here would make the refusal message name the wrong row.
        rows << Line{text(0), text(1), text(2), text(3), cell(4), cell(5), cell(6), text(7)};
        // A row without a code is not imported, so its number cells are not worth reporting.
        if (rows.last().code.isEmpty()) continue;
        for (int c = 4; c <= 6; ++c) {
            const QString number = cell(c);
            const bool read = c == 4 ? TypedNumber::read(number).has_value() : TypedNumber::readMoney(number).has_value();
            // An empty cell also becomes 0, but without being counted in the note.
            if (number.isEmpty() || read) continue;
            if (notNumbers++ == 0) firstNotNumber = QStringLiteral("表格%1的“%2”").arg(sheet.place(c, row), number);
        }
    }
    StockWorkTable work(local, h.kind);
    // A refused line stops the import, as it did before lines went many to a
    // transaction: the lines before it stay, those of its transaction too.
    std::optional<SheetRows::Refused> stopped;
    const int added = SheetRows::write(
        local, int(rows.size()),
        [&](int n) {
            // Returning false means that no line was written for this row. After a refusal this
            // holds for the rest of the rows.
            if (stopped) return false;
            const Line &line = rows[n];
            if (line.code.isEmpty()) return false;
            const QDate day = stockDocDate(h.date);
            Query q(local, QStringLiteral("insert into ") + work.table() + u'(' + work.numberColumn() +
                               QStringLiteral(",spbh,spmc,xhgg,sppyzjh,dw,sl,dj,je,czy,yjrq,drq,bzsm,jhdj) values(:num,"
                                              ":spbh,:spmc,:xhgg,:sppyzjh,:dw,:sl,:dj,:je,:czy,:yjrq,:drq,:bzsm,:jhdj)"));
            q.bind(QStringLiteral("num"), h.number);
            q.bind(QStringLiteral("spbh"), line.code).bind(QStringLiteral("spmc"), line.name);
            q.bind(QStringLiteral("xhgg"), line.model).bind(QStringLiteral("sppyzjh"), PinyinInitials(line.name));
            q.bind(QStringLiteral("dw"), line.unit).bind(QStringLiteral("sl"), numberCell(line.quantity));
            q.bind(QStringLiteral("dj"), moneyCell(line.price)).bind(QStringLiteral("je"), moneyCell(line.amount));
            q.bind(QStringLiteral("czy"), operatorName).bindNull(QStringLiteral("yjrq"));
            q.bind(QStringLiteral("drq"), day).bind(QStringLiteral("bzsm"), line.remark);
            // The purchase price comes from the goods table on the server, since the sheet has no
            // column for it.
            q.bind(QStringLiteral("jhdj"), GoodsLookup::purchasePrice(server, line.code));
            q.exec();
            return true;
        },
        [&](int n, const db::DbError &e) { stopped = SheetRows::Refused{n + 2, e.message()}; }, {},
        SheetRows::Again::Adds);
    // The hint on how to go on is added only when lines were stored. If row 5 is refused and rows
    // 2 to 4 had codes, the message names row 5 and 3 imported lines.
    if (stopped)
        throw db::DbError(QStringLiteral("第%1行没有导入：%2\n已导入它前面的%3行，它和它后面的行没有导入。%4")
                              .arg(stopped->row)
                              .arg(stopped->why)
                              .arg(added)
                              .arg(added > 0 ? SheetRows::goOn(stopped->row) : QString()));
    QStringList notes;
    if (notNumbers > 0)
        notes << QStringLiteral("有%1个数量、单价或金额单元格不是数字，已按0导入，第一个是%2。").arg(notNumbers).arg(firstNotNumber);
    if (!sheet.otherSheets().isEmpty()) notes << sheet.otherSheetsNote();
    return {added, notes.join(u'\n')};
}

} // namespace StockLineImport
