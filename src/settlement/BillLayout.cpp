/*
 * Lays out the settlement bill band by band: a heading, a group of two-row lines for each `dl`
 * with its subtotal, and a summary. One constructor builds both the ordinary and the member kind,
 * which differ in the balance lines, the place of the column titles and some default captions. The
 * columns are worked out before any band is added, because the longest item name decides the width
 * that titles, lines and totals share. A caption left unset gets the default text here, while one
 * set to an empty string prints empty.
 */
#include "settlement/BillLayout.h"

#include "core/report/Format.h"
#include "core/report/Renderer.h"

#include <algorithm>

using namespace report;

namespace {

constexpr double Width = 60; // the receipt's printed width, mm
// The height of one text row in millimetres; the bands below are stacked in steps of it.
constexpr double BillRow = 4.5;

struct Col {
    double x, w;
};
// A line takes two rows: the item and its amount, then the unit price, the
// rate and the quantity under the item. Each figure's column holds the
// largest the program keeps whole at 6 pt; the amounts stand in one column
// with their subtotals and total. The item column widens to the longest name
// printed and the amount moves along.
struct Columns {
    // The members have their initial values before this body runs, though they are declared below
    // it. A name 46 mm wide gives an extra of 6: the name column becomes 46, the amount starts at
    // 46 and the whole is 66 wide. A name of 40 mm or less changes nothing, and the columns of the
    // second row never move.
    explicit Columns(double nameWidth)
    {
        const double extra = std::max(0.0, nameWidth - Name.w);
        Name.w += extra;
        Amount.x += extra;
        width = Width + extra;
    }
    // Name and amount fill the first row from 0 to 60, which equals Width; price, rate and
    // quantity take 0 to 44 of the second.
    Col Name{0, 40}, Amount{40, 20}, Price{0, 22}, Rate{22, 10}, Qty{32, 12};
    double width = Width;
};

// Takes two rows from y down, on the same columns as the detail lines, so that each title stands
// over its figures.
void columnTitles(Band &b, double y, const QString &rateCaption, const Columns &cols)
{
    // The names bind by the order in which Columns declares its fields. Reordering the fields
    // there would silently swap columns here and in the constructor.
    const auto &[Name, Amount, Price, Rate, Qty, lineWidth] = cols;
    Q_UNUSED(lineWidth)
    b.text(QRectF(Name.x, y, Name.w, BillRow), QStringLiteral("项目名称"));
    b.text(QRectF(Amount.x, y, Amount.w, BillRow), QStringLiteral("金额")).right();
    b.text(QRectF(Price.x, y + BillRow, Price.w, BillRow), QStringLiteral("单价")).right();
    b.text(QRectF(Rate.x, y + BillRow, Rate.w, BillRow), rateCaption, QStringLiteral("QRLabel5")).right();
    b.text(QRectF(Qty.x, y + BillRow, Qty.w, BillRow), QStringLiteral("数量")).right();
}

// A caption and its value on one line of the heading or the summary.
void pair(Band &b, double &y, const QString &caption, const QString &value, const QString &captionName = QString(),
          const QString &valueName = QString(), double captionWidth = 18)
{
    // y is the caller's running position and moves down one row, so successive calls stack. The
    // value gets what the caption leaves of the 60 mm, 42 with the default caption width, even
    // when the item column has widened.
    b.text(QRectF(0, y, captionWidth, BillRow), caption, captionName);
    b.text(QRectF(captionWidth, y, Width - captionWidth, BillRow), value, valueName);
    y += BillRow;
}

}

BillLayout::BillLayout(const BillLabels &labels, std::shared_ptr<const RowSource> rows)
    : BillLayout(Kind::Ordinary, labels, std::move(rows))
{
}

BillLayout::BillLayout(Kind kind, const BillLabels &v, std::shared_ptr<const RowSource> rows)
{
    const bool member = kind == Kind::Member;
    // The parameter is empty after the move, so the code below must read the lines through rows_.
    rows_ = std::move(rows);
    layout_.title = QStringLiteral("打印预览");
    layout_.printIfEmpty = true;
    layout_.font.size = 9;
    layout_.dataset = QStringLiteral("qqd");
    PageSetup &p = layout_.page;
    p.paper = Paper::A4;
    p.unit = Unit::Millimetre;
    p.top = member ? 10 : 5;
    p.bottom = 10;
    p.right = 1;
    p.left = v.leftMargin;
    layout_.groups = {Group{QStringLiteral("dl")}};

    double longest = 0;
    // Every line is measured, as a single long name widens the columns for the whole bill. Without
    // rows the longest stays 0 and the standard columns hold. The measuring is given layout_, so
    // its font has to be set before this.
    if (rows_)
        for (int r = 0; r < rows_->rowCount(); ++r)
            longest = std::max(longest, Renderer::fieldWidthMm(layout_, FontStyle{}, rows_->value(r, QStringLiteral("xmmcbz")).toString()));
    const Columns cols(longest);
    const auto &[Name, Amount, Price, Rate, Qty, lineWidth] = cols;

    const QString rateCaption = v.rateColumnCaption.value_or(member ? QStringLiteral("折扣") : QStringLiteral("折扣价"));

    // The height is not known yet and is set once the last heading line has been placed.
    Band &header = layout_.addBand(BandKind::PageHeader, 0);
    header.firstPageOnly = true;
    header.text(QRectF(0, 0, Width, 7), v.companyName, QStringLiteral("qgsmc")).size(12).bold().centred();
    header.text(QRectF(0, 7, Width, 7), QStringLiteral("结算单")).size(12).bold().centred();
    double y = 15;
    pair(header, y, QStringLiteral("餐台号："), v.tableNumber, QString(), QStringLiteral("qrfjh"));
    pair(header, y, QStringLiteral("结帐单号："), v.billNumber, QString(), QStringLiteral("qzdlsh"));
    pair(header, y, QStringLiteral("  服务员："), v.waiter, QString(), QStringLiteral("qfwy"));
    // The card and balance lines add three rows to the heading of a member bill.
    if (member) {
        pair(header, y, QStringLiteral("会员卡号："), v.cardLine, QString(), QStringLiteral("qfykh"));
        pair(header, y, v.oldBalanceCaption.value_or(QStringLiteral("原余额：")), v.oldBalance, QStringLiteral("QRLabel25"),
             QStringLiteral("qyye"));
        pair(header, y, v.newBalanceCaption.value_or(QStringLiteral("现余额：")), v.newBalance, QStringLiteral("qyy"),
             QStringLiteral("qxye"));
    }
    pair(header, y, QStringLiteral("开始时间："), v.startTime, QString(), QStringLiteral("qrsj"));
    pair(header, y, QStringLiteral("结帐状态："), v.status, QString(), QStringLiteral("qrzt"));
    pair(header, y, QStringLiteral("    人数："), v.covers, QString(), QStringLiteral("qrs"));
    header.line(QPointF(0, y + 0.5), QPointF(lineWidth, y + 0.5));
    y += 1;
    // The ordinary bill carries its column titles at the end of the heading, which prints on the
    // first page only; the member bill has them in a group band instead.
    if (!member) {
        columnTitles(header, y, rateCaption, cols);
        y += 2 * BillRow;
    }
    // An ordinary bill has six rows from 15, reaching 42; the rule's 1 and the titles' 9 bring y
    // to 52 and the height to 52.5. A member bill has nine rows and no titles here, which gives
    // 57.
    header.height = y + 0.5;

    // The class only starts a group; nothing of it prints above the lines.
    layout_.addBand(BandKind::GroupHeader, 0);
    if (member) columnTitles(layout_.addBand(BandKind::GroupChild, 2 * BillRow), 0, rateCaption, cols);

    Band &detail = layout_.addBand(BandKind::Detail, 2 * BillRow);
    detail.field(QRectF(Name.x, 0, Name.w, BillRow), QStringLiteral("xmmcbz"));
    detail.field(QRectF(Amount.x, 0, Amount.w, BillRow), QStringLiteral("zkhje"), QStringLiteral("0.00")).right();
    detail.field(QRectF(Price.x, BillRow, Price.w, BillRow), QStringLiteral("yfhdj"), PriceMask).right();
    detail.field(QRectF(Rate.x, BillRow, Rate.w, BillRow), QStringLiteral("zkd")).right();
    detail.field(QRectF(Qty.x, BillRow, Qty.w, BillRow), QStringLiteral("sl")).right();

    Band &footer = layout_.addBand(BandKind::GroupFooter, BillRow);
    footer.field(QRectF(0, 0, 20, BillRow), QStringLiteral("dl")).bold().right();
    // Placed from the right edge so that the subtotal stays under the amounts: at a width of 60
    // the sum takes 40 to 60, and at 66 it takes 46 to 66, just as the amount column does.
    footer.text(QRectF(lineWidth - 38, 0, 18, BillRow), QStringLiteral("小计栏：")).bold();
    footer.sum(QRectF(lineWidth - 20, 0, 20, BillRow), QStringLiteral("zkhje"), QStringLiteral("0.00")).bold().right();

    Band &summary = layout_.addBand(BandKind::Summary, 0);
    y = 0;
    summary.text(QRectF(lineWidth - 38, y, 18, BillRow), QStringLiteral("总计栏：")).bold();
    // The same field and place as the subtotal, but summed in the summary band for the whole bill.
    summary.sum(QRectF(lineWidth - 20, y, 20, BillRow), QStringLiteral("zkhje"), QStringLiteral("0.00")).bold().right();
    y += BillRow;
    summary.line(QPointF(0, y + 0.5), QPointF(lineWidth, y + 0.5));
    y += 1;
    const double caption = 26;
    pair(summary, y, QStringLiteral("结帐人："), v.cashier, QString(), QStringLiteral("qjzr"), caption);
    pair(summary, y, QStringLiteral("手工单号："), v.manualNumber, QString(), QStringLiteral("qsgdh"), caption);
    // Written out instead of using pair(), because both caption and amount are bold.
    summary.text(QRectF(0, y, caption, BillRow), v.totalCaption.value_or(QStringLiteral("折扣后总金额：")),
                 QStringLiteral("QRLabel23"))
        .bold();
    summary.text(QRectF(caption, y, Width - caption, BillRow), v.totalAmount, QStringLiteral("qsdje")).bold();
    y += BillRow;
    pair(summary, y, v.discountCaption.value_or(QStringLiteral("优惠金额：")), v.discountAmount,
         QStringLiteral("QRLabel22"), QStringLiteral("qyfje"), caption);
    if (member) {
        // This figure is summed from the printed lines, whereas the total above is the amount
        // handed in with the labels. It is left-aligned to stand in line with the other values of
        // the summary.
        summary.text(QRectF(0, y, caption, BillRow), QStringLiteral("消费总金额："));
        summary.sum(QRectF(caption, y, Width - caption, BillRow), QStringLiteral("zkhje"), QStringLiteral("0.00"))
            .aligned(Qt::AlignLeft | Qt::AlignVCenter);
        y += BillRow;
    }
    pair(summary, y, v.afterCaption.value_or(member ? QStringLiteral("找零：") : QStringLiteral("其中赠卷金额:")),
         v.afterAmount, QStringLiteral("QRLabel24"), QStringLiteral("qzl"), caption);
    summary.text(QRectF(0, y, Width, BillRow), v.remark, QStringLiteral("qrbz")).wrapped();
    // The remark wraps and y has not moved past it, so the band leaves two rows for it.
    summary.height = y + 2 * BillRow;
}
