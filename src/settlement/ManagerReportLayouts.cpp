/*
 * Builds the printed lists of the manager's queries from one table of shapes, in which a kind
 * fixes its title, orientation, columns and summed fields. The constructor reads that table twice:
 * managerDefinition first turns the shape into the definition the base class is built from, then
 * the body takes it again to adapt layout_ for side-by-side printing, groups and the closing
 * summary. Field names tie columns, sums and the caller's totals together, so one renamed in a
 * single place loses its sum without an error.
 */
#include "settlement/ManagerReportLayouts.h"

#include "core/report/Format.h"

using namespace report;

namespace {

using Kind = ManagerReportLayout::Kind;
constexpr double ReportRow = 6;

report::Column textColumn(const char *title, const char *field, double width)
{
    return report::Column(QString::fromUtf8(title), QString::fromLatin1(field), width);
}
// Quantities and head counts, as stored.
report::Column numberColumn(const char *title, const char *field, double width)
{
    return report::Column(QString::fromUtf8(title), QString::fromLatin1(field), width, QString(), Right);
}
// Amounts, to the fen as the screens show them.
report::Column moneyColumn(const char *title, const char *field, double width)
{
    return report::Column(QString::fromUtf8(title), QString::fromLatin1(field), width, MoneyMask, Right);
}
// Unit prices, with the decimals they keep.
report::Column priceColumn(const char *title, const char *field, double width)
{
    return report::Column(QString::fromUtf8(title), QString::fromLatin1(field), width, PriceMask, Right);
}

struct Shape {
    const char *title;
    Orientation orientation = Orientation::Portrait;
    QList<report::Column> columns;
    // Fields to add up; one without a column of the same name is passed over by sumsUnder.
    QStringList sums;
    int across = 1;
};

Shape shapeOf(Kind kind)
{
    const QStringList bill = {"xsje", "zkhje", "btje", "cbje", "qtje", "rs", "fpje", "zjje", "sgsryhje"};
    switch (kind) {
    case Kind::SettledBills:
        return {"结帐汇总表", Orientation::Landscape,
                {textColumn("餐台号", "fjh", 16), textColumn("结帐时间", "djsj", 34), moneyColumn("消费金额", "xsje", 20),
                 moneyColumn("打折后金额", "zkhje", 20), moneyColumn("吧台金额", "btje", 20), moneyColumn("厨部金额", "cbje", 20),
                 moneyColumn("其它金额", "qtje", 20), textColumn("结帐方式", "jzfs", 17), textColumn("会员卡号/签单", "khkh", 19),
                 numberColumn("人数", "rs", 12), moneyColumn("发票金额", "fpje", 20), moneyColumn("赠卷金额", "zjje", 20),
                 moneyColumn("其它优惠", "sgsryhje", 20), textColumn("结帐单号", "reallsh", 23)},
                bill};
    // Sums the fields of the bill list except zkhje, which has no column here: mid(0, 1) keeps
    // xsje and mid(2) resumes at btje.
    case Kind::BusinessDays:
        return {"营业报表", Orientation::Portrait,
                {textColumn("日期", "djrq", 22), moneyColumn("销售金额", "xsje", 22), moneyColumn("吧台金额", "btje", 20),
                 moneyColumn("厨部金额", "cbje", 20), moneyColumn("其它金额", "qtje", 20), numberColumn("人数", "rs", 12),
                 moneyColumn("发票金额", "fpje", 20), moneyColumn("赠卷金额", "zjje", 20), moneyColumn("其它优惠", "sgsryhje", 20)},
                bill.mid(0, 1) + bill.mid(2)};
    case Kind::CategoryIncome:
        return {"分类收入报表", Orientation::Portrait, {textColumn("类别", "xl", 50), moneyColumn("收入金额", "expr1001", 40)},
                {"expr1001"}, 2};
    case Kind::SettlementMethods:
        return {"结算方式统计报表", Orientation::Portrait,
                {textColumn("结算方式", "jsfs", 30), moneyColumn("销售金额", "expr1001", 30), moneyColumn("打折后金额", "expr1002", 30)},
                {"expr1001", "expr1002"}, 2};
    case Kind::Commissions:
        return {"员工提成报表", Orientation::Portrait,
                {textColumn("项目名称", "xmmc", 50), numberColumn("数量", "sl", 20), priceColumn("单价", "xmdj", 25),
                 moneyColumn("单位提成金额", "dwtcje", 30), moneyColumn("总提成金额", "ztcje", 30), textColumn("日期", "rq", 30)},
                {"sl", "ztcje"}};
    // No sums, so the summary of this list has only its rule and the page number, even when totals
    // are passed in.
    case Kind::ItemSales:
        return {"收费项目销售分析", Orientation::Portrait,
                {textColumn("项目名称", "xmmc", 70), numberColumn("总消费数量", "sl", 35), moneyColumn("总销售金额", "xsje", 40),
                 moneyColumn("打折后总金额", "zkhje", 40)},
                {}};
    case Kind::Returns:
    case Kind::Gifts: {
        // Both kinds share fields and widths; only the title and the headings of quantity and
        // reason differ.
        const bool gifts = kind == Kind::Gifts;
        return {gifts ? "赠单查询报表" : "退单查询报表", Orientation::Portrait,
                {textColumn("房间号", "fjh", 16), textColumn("项目名称", "xmmc", 36.5), priceColumn("单价", "yfhdj", 21.5),
                 numberColumn(gifts ? "赠单数量" : "退单数量", "sl", 18), moneyColumn("金额", "je", 20), textColumn("手工单号", "sgdh", 18),
                 textColumn(gifts ? "赠单原因" : "退单原因", "bz", 25), textColumn("时间", "djsj", 35)},
                {"sl", "je"}};
    }
    }
    // The listed kinds all return above; without a default label the compiler can warn when a new
    // Kind has no case.
    return {};
}

ListReportLayout::Definition managerDefinition(Kind kind)
{
    const Shape s = shapeOf(kind);
    ListReportLayout::Definition d;
    d.title = QString::fromUtf8(s.title);
    d.page = ListReportLayout::pageOf(Paper::A4, 10, 10, kind == Kind::Commissions ? 3 : 8,
                                      kind == Kind::Commissions ? 3 : 8);
    d.page.orientation = s.orientation;
    d.columns = s.columns;
    d.rowHeight = ReportRow;
    return d;
}

// Sums of `fields` under their columns in `band`, from y.
void sumsUnder(Band &band, const QList<report::Column> &columns, const QStringList &fields, double y,
               const QMap<QString, QString> &totals = {})
{
    // x advances over columns without a sum too, which keeps later sums under their own columns:
    // in the settlement method list expr1001 starts at 30 and expr1002 at 60.
    double x = 0;
    for (const report::Column &c : columns) {
        // A passed total wins over the computed sum and is printed as given, without the column's
        // mask; it appears even for a field outside the summed ones.
        if (totals.contains(c.field)) band.text(QRectF(x, y, c.width, ReportRow), totals.value(c.field)).right();
        else if (fields.contains(c.field)) band.sum(QRectF(x, y, c.width, ReportRow), c.field, c.mask).right();
        x += c.width;
    }
}


}

ManagerReportLayout::ManagerReportLayout(Kind kind, std::shared_ptr<const RowSource> rows,
                                         const QMap<QString, QString> &totals)
    : ListReportLayout(managerDefinition(kind), std::move(rows))
{
    const Shape s = shapeOf(kind);
    double width = 0;
    for (const report::Column &c : s.columns) width += c.width;
    layout_.columns = s.across;
    // The whole remainder becomes one gap, which suits at most two sets across: two sets of 50 +
    // 40 take 180 and the gap gets the rest of the content width.
    layout_.columnGap = s.across > 1 ? layout_.contentWidth() - width * s.across : 0;

    if (kind == Kind::Commissions) {
        // Each employee's lines under the name and the column titles, with a subtotal.
        layout_.groups = {Group{QStringLiteral("ygxm")}};
        // Copied by value, because the removal below takes away the band this pointer refers to
        // while its elements are still needed.
        Band header = *layout_.band(BandKind::ColumnHeader);
        layout_.bands.removeIf([](const Band &b) { return b.kind == BandKind::ColumnHeader; });
        Band &group = layout_.addBand(BandKind::GroupHeader, ReportRow * 2.4);
        group.text(QRectF(0, 0, 25, ReportRow), QStringLiteral("员工姓名")).bold();
        group.field(QRectF(25, 0, 60, ReportRow), QStringLiteral("ygxm")).bold();
        for (Element e : header.elements) {
            // The name line fills 0 to 6, so the titles move down by 7.2 inside the 14.4 high
            // band.
            e.rect.translate(0, ReportRow * 1.2);
            group.elements << e;
        }
        Band &footer = layout_.addBand(BandKind::GroupFooter, ReportRow * 1.5);
        footer.text(QRectF(0, ReportRow * 0.25, 45, ReportRow), QStringLiteral("小计栏：")).right();
        // The caller's totals are not passed on: they cover the whole report, while a subtotal
        // must be summed from its group's rows.
        sumsUnder(footer, s.columns, s.sums, ReportRow * 0.25);
    }

    Band &summary = layout_.addBand(BandKind::Summary, ReportRow * 1.5);
    summary.line(QPointF(0, 0), QPointF(width * s.across + layout_.columnGap * (s.across - 1), 0));
    if (!s.sums.isEmpty()) {
        const QString caption = kind == Kind::Commissions ? QStringLiteral("总计栏：") : QStringLiteral("合计栏：");
        // The caption is 22 wide because the first summed column can begin right there: in the
        // business day list xsje starts at 22.
        summary.text(QRectF(0, ReportRow * 0.25, 22, ReportRow), caption);
        sumsUnder(summary, s.columns, s.sums, ReportRow * 0.25, totals);
    }
    const double full = layout_.contentWidth();
    summary.expr(QRectF(full - 40, ReportRow * 0.25, 40, ReportRow), QStringLiteral("当前页数：[page]")).right();
}
