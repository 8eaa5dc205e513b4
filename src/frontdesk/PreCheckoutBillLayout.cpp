/*
 * Builds the printed bill for one table's open lines. forTable reads the lines from ftxhmxlsb,
 * fills the header from the first of them and from dycsb, and hands both to the constructor. The
 * constructor passes the lines through asCharged, then lays out bands that name the row fields to
 * print and to sum. The rows have to arrive sorted by dl, because neither asCharged nor the
 * constructor sorts them and the subtotals break on that field.
 */
#include "frontdesk/PreCheckoutBillLayout.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/report/PrintLayout.h"
#include "core/Money.h"
#include "core/report/Format.h"
#include "core/report/RowSource.h"
#include "frontdesk/ChargedLines.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <algorithm>
#include <numeric>

using namespace report;

namespace {

constexpr double Row = 6;

// Column positions of "消目名称", "单价", "数量", "金额", in millimetres.
constexpr double NameX = 0, NameW = 90, PriceX = 90, PriceW = 30, QuantityX = 120, QuantityW = 25, AmountX = 145,
                 AmountW = 40;

// The lines as the checkout charges them and its receipt prints them
// (ChargedLines): equal lines merged, each to the fen, adding up to their
// sum to the fen. Subtotals and the total are then sums of what is printed.
std::shared_ptr<const RowSource> asCharged(const RowSource &rows)
{
    const auto text = [&rows](int r, const char *f) { return rows.value(r, QString::fromLatin1(f)).toString(); };
    // An amount that toMoney cannot read becomes a default Money instead of stopping the bill.
    const auto money = [&rows](int r, const char *f) { return toMoney(rows.value(r, QString::fromLatin1(f))).value_or(Money()); };
    QList<ChargedLines::Line> lines;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qint64 iid = rows.value(r, QStringLiteral("iid")).toLongLong();
        lines << ChargedLines::Line{iid, text(r, "xmmc"), text(r, "fjh"), text(r, "xmmcbz"), money(r, "yfhdj"),
                                    rows.value(r, QStringLiteral("sl")).toDouble(), money(r, "xsje"), money(r, "zkhje")};
    }
    // Indexed by iid so that the second pass can ask, for each source row, whether it still stands
    // after merging. This needs the iids to be unique among the rows.
    QHash<qint64, ChargedLines::Line> charged;
    for (const ChargedLines::Line &l : ChargedLines::charged(lines)) charged.insert(l.iid, l);
    // In the order the table's lines are printed: by category, then as ordered.
    QList<QVariantMap> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const auto it = charged.constFind(rows.value(r, QStringLiteral("iid")).toLongLong());
        // A row merged into another has no entry under its own iid and is skipped; its amount is
        // in the line that stayed.
        if (it == charged.cend()) continue;
        // dl comes from the source row because the charged line does not carry it; the amounts
        // come from the charged line, so the printed sums add the merged values.
        out << QVariantMap{{QStringLiteral("iid"), it->iid},
                           {QStringLiteral("dl"), rows.value(r, QStringLiteral("dl"))},
                           {QStringLiteral("xmmcbz"), it->xmmcbz},
                           {QStringLiteral("yfhdj"), it->yfhdj.toPlainString()},
                           {QStringLiteral("sl"), it->sl},
                           {QStringLiteral("zkhje"), it->zkhje.toPlainString()}};
    }
    return std::make_shared<RecordRows>(out);
}

}

PreCheckoutBillLayout::PreCheckoutBillLayout(const Header &h, std::shared_ptr<const RowSource> lines, int leftMarginMm)
{
    rows_ = asCharged(*lines);
    layout_.title = QStringLiteral("预打印结算单");
    layout_.page.paper = Paper::A4;
    layout_.page.orientation = Orientation::Portrait;
    layout_.page.unit = Unit::Millimetre;
    layout_.page.top = 5;
    layout_.page.bottom = 10;
    layout_.page.right = 1;
    layout_.page.left = leftMarginMm;
    layout_.font.size = 10;
    const double width = AmountX + AmountW;

    // The column headings start at 35 and are 6 high, ending at 41, so they just fit the 42 mm
    // band; a further row needs a taller one.
    Band &header = layout_.addBand(BandKind::PageHeader, 42);
    header.text(QRectF(0, 0, width, 8), h.company, QStringLiteral("qgsmc")).size(14).bold().centred();
    header.text(QRectF(0, 9, width, 8), QStringLiteral("预打印结算单")).size(14).bold().centred();
    header.line(QPointF(0, 18.5), QPointF(width, 18.5));
    header.text(QRectF(0, 20, 20, Row), QStringLiteral("餐台号："));
    header.text(QRectF(20, 20, 70, Row), h.table, QStringLiteral("qrfjh"));
    header.text(QRectF(95, 20, 22, Row), QStringLiteral("开始时间："));
    header.text(QRectF(117, 20, 68, Row), h.start.toString(QStringLiteral("yyyy-MM-dd H:mm:ss")), QStringLiteral("qrsj"));
    header.text(QRectF(0, 27, 22, Row), QStringLiteral("结帐状态："));
    header.text(QRectF(22, 27, 68, Row), h.status, QStringLiteral("qrzt"));
    header.text(QRectF(NameX, 35, NameW, Row), QStringLiteral("消目名称")).bold();
    header.text(QRectF(PriceX, 35, PriceW, Row), QStringLiteral("单价")).bold().right();
    header.text(QRectF(QuantityX, 35, QuantityW, Row), QStringLiteral("数量")).bold().right();
    header.text(QRectF(AmountX, 35, AmountW, Row), QStringLiteral("金额")).bold().right();

    // A change of dl from one row to the next starts a new group, so a category whose rows were
    // not adjacent would get several subtotals.
    layout_.groups.append({QStringLiteral("dl")});
    layout_.addBand(BandKind::GroupHeader, 0.8, 0);
    Band &detail = layout_.addBand(BandKind::Detail, Row);
    detail.field(QRectF(NameX, 0, NameW, Row), QStringLiteral("xmmcbz"));
    detail.field(QRectF(PriceX, 0, PriceW, Row), QStringLiteral("yfhdj"), PriceMask).right();
    detail.field(QRectF(QuantityX, 0, QuantityW, Row), QStringLiteral("sl")).right();
    detail.field(QRectF(AmountX, 0, AmountW, Row), QStringLiteral("zkhje"), QStringLiteral("0.00")).right();
    Band &subtotal = layout_.addBand(BandKind::GroupFooter, Row, 0);
    // Starts 10 mm left of the quantity column and is 35 wide, so the right-aligned label ends at
    // 145, where the amount column begins.
    subtotal.text(QRectF(QuantityX - 10, 0, QuantityW + 10, Row), QStringLiteral("小计栏：")).right();
    subtotal.sum(QRectF(AmountX, 0, AmountW, Row), QStringLiteral("zkhje"), QStringLiteral("0.00")).right();

    // 18 mm high: the total takes 1 to 7, the rule lies at 8 and the remark takes 9 to 15.
    Band &summary = layout_.addBand(BandKind::Summary, Row * 3);
    summary.text(QRectF(QuantityX - 10, 1, QuantityW + 10, Row), QStringLiteral("总计栏：")).bold().right();
    summary.sum(QRectF(AmountX, 1, AmountW, Row), QStringLiteral("zkhje"), QStringLiteral("0.00")).bold().right();
    summary.line(QPointF(0, Row + 2), QPointF(width, Row + 2));
    summary.text(QRectF(0, Row + 3, width, Row), h.remark, QStringLiteral("qrbz"));
}

std::unique_ptr<PreCheckoutBillLayout> PreCheckoutBillLayout::forTable(db::Database &db, const QString &fjh,
                                                                       int leftMarginMm)
{
    // Shared by both queries below, so that the header is taken from the same line that comes
    // first in the rows. iid settles the order within a category.
    const QString order = QStringLiteral(" order by ") + db.dialect().orderByText(QStringLiteral("dl")) + QStringLiteral(",iid");
    db::Query q(db, QStringLiteral("select * from ftxhmxlsb where fjh=:fjh") + order);
    q.bind(QStringLiteral("fjh"), fjh).exec();
    auto lines = std::make_shared<RecordRows>(RecordRows::fromQuery(q));
    // Stops before anything is built, so a caller has to test for nullptr.
    if (lines->rowCount() == 0) return nullptr;
    Header h;
    db::Query first(db, QStringLiteral("select fjmc,djsj from ftxhmxlsb where fjh=:fjh") + order);
    first.bind(QStringLiteral("fjh"), fjh).exec();
    if (first.next()) {
        h.table = first.text(QStringLiteral("fjmc"));
        // Without an entry time h.start stays invalid, which QDateTime turns into empty text in
        // the header.
        if (!first.isNull(QStringLiteral("djsj"))) h.start = first.dateTime(QStringLiteral("djsj"));
    }
    // At most one row was fetched, so the result is closed before the next query runs.
    first.raw().finish();
    db::Query company(db, QStringLiteral("select gsmc,dz from dycsb"));
    company.exec();
    // With no row in dycsb the company and the remark stay empty and the bill is still built.
    if (company.next()) {
        h.company = company.text(QStringLiteral("gsmc"));
        h.remark = company.text(QStringLiteral("dz"));
    }
    return std::make_unique<PreCheckoutBillLayout>(h, lines, leftMarginMm);
}
