#include "inventory/StockLineImport.h"

#include "core/Pinyin.h"
#include "core/TypedNumber.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/spreadsheet/XlsReader.h"
#include "inventory/SheetRows.h"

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
}

int importFile(db::Database &server, db::Database &local, const StockDocHeader &h, const QString &fileName,
               const QString &operatorName)
{
    XlsReader sheet;
    sheet.open(fileName);
    StockWorkTable work(local, h.kind);
    // A refused line stops the import, as it did before lines went many to a
    // transaction: the lines before it stay, those of its transaction too.
    std::optional<SheetRows::Refused> stopped;
    const int added = SheetRows::write(
        local, sheet.rowCount() - 1,
        [&](int n) {
            if (stopped) return false;
            const int row = n + 1;
            auto cell = [&](int c) { return sheet.cell(c, row).trimmed(); };
            const QString code = cell(0);
            if (code.isEmpty()) return false;
            const QDate day = stockDocDate(h.date);
            const QString name = cell(1);
            Query q(local, QStringLiteral("insert into ") + work.table() + u'(' + work.numberColumn() +
                               QStringLiteral(",spbh,spmc,xhgg,sppyzjh,dw,sl,dj,je,czy,yjrq,drq,bzsm,jhdj) values(:num,"
                                              ":spbh,:spmc,:xhgg,:sppyzjh,:dw,:sl,:dj,:je,:czy,:yjrq,:drq,:bzsm,:jhdj)"));
            q.bind(QStringLiteral("num"), h.number);
            q.bind(QStringLiteral("spbh"), code).bind(QStringLiteral("spmc"), name);
            q.bind(QStringLiteral("xhgg"), cell(2)).bind(QStringLiteral("sppyzjh"), PinyinInitials(name));
            q.bind(QStringLiteral("dw"), cell(3)).bind(QStringLiteral("sl"), numberCell(cell(4)));
            q.bind(QStringLiteral("dj"), moneyCell(cell(5))).bind(QStringLiteral("je"), moneyCell(cell(6)));
            q.bind(QStringLiteral("czy"), operatorName).bindNull(QStringLiteral("yjrq"));
            q.bind(QStringLiteral("drq"), day).bind(QStringLiteral("bzsm"), cell(7));
            q.bind(QStringLiteral("jhdj"), GoodsLookup::purchasePrice(server, code));
            q.exec();
            return true;
        },
        [&](int n, const db::DbError &e) { stopped = SheetRows::Refused{n + 2, e.message()}; });
    if (stopped)
        throw db::DbError(QStringLiteral("第%1行没有导入：%2\n已导入它前面的%3行，它和它后面的行没有导入。")
                              .arg(stopped->row)
                              .arg(stopped->why)
                              .arg(added));
    return added;
}

} // namespace StockLineImport
