/*
 * Lays out the treatment voucher as a page header, a repeated detail band and a summary, from
 * strings the caller has already formatted. The constructor does all the work: it turns the charge
 * lines into records, sets up the page, then places each text by a running vertical position that
 * finally becomes the band's height. The short form leaves out the card, member and balance block
 * and the total discount.
 */
#include "clinic/TreatmentVoucherLayout.h"

#include "clinic/TreatmentCharge.h"
#include "core/report/RowSource.h"

using namespace report;

TreatmentVoucherLayout::TreatmentVoucherLayout(const Values &v, const QList<TreatmentLine> &lines)
{
    QList<QVariantMap> rows;
    // The keys here are the names the detail band asks for below, so a renamed key must change in
    // both places.
    for (const TreatmentLine &l : lines)
        rows << QVariantMap{{QStringLiteral("xmmc"), l.xmmc},
                            {QStringLiteral("dj"), l.dj.shownPrice()},
                            {QStringLiteral("sl"), TreatmentCharge::plainNumber(l.sl)},
                            {QStringLiteral("yhhje"), l.yhhje.shown()}};
    rows_ = std::make_shared<RecordRows>(rows);

    layout_.title = QStringLiteral("消费凭证表");
    layout_.printIfEmpty = true;
    layout_.font.size = 11;
    PageSetup &p = layout_.page;
    p.paper = Paper::B5;
    p.unit = Unit::Pixel;
    p.top = 25;
    p.bottom = 10;
    p.left = 0;
    p.right = 38;
    // A margin given by the caller replaces the default, even when it is 0.
    if (v.leftMargin) p.left = *v.leftMargin;

    // With w 560 each half is 280, so a value beside an 80 wide caption gets 200.
    const double w = 560, h = 30, cap = 80, half = w / 2;
    // Each band is finished before the next is added, so no reference to an earlier band is used
    // after another addBand.
    Band &header = layout_.addBand(BandKind::PageHeader, 0);
    double y = 0;
    header.text(QRectF(0, y, w, 34), v.companyName, QStringLiteral("qgsmc")).size(16).bold().centred();
    y += 38;
    header.text(QRectF(0, y, w, 34), QStringLiteral("消费凭证表")).size(15).bold().centred();
    y += 40;
    // Captures y by reference, so a cell lands on the row y has reached when it is called. It
    // returns the text's address so that a caller can still set properties such as wrap.
    auto cell = [&](double x, double width, double height, const QString &text, const QString &name = QString()) {
        return &header.text(QRectF(x, y, width, height), text, name).boxed();
    };
    header.text(QRectF(0, y, cap, h), QStringLiteral("NO.")).bold();
    header.text(QRectF(cap, y, half - cap, h), v.voucherNumber, QStringLiteral("czpzh"));
    // The short form puts the date beside the number, on one row; the long form gives the number a
    // row alone and moves the date into the ruled block.
    if (v.shortForm) {
        header.text(QRectF(half, y, cap, h), QStringLiteral("日期"));
        header.text(QRectF(half + cap, y, half - cap, h), v.date, QStringLiteral("czrq"));
        y += h;
    } else {
        y += h;
        cell(0, cap, h, QStringLiteral(" 卡号"));
        cell(cap, half - cap, h, v.cardNumber, QStringLiteral("khkh"));
        cell(half, cap, h, QStringLiteral("日期"));
        cell(half + cap, half - cap, h, v.date, QStringLiteral("czrq"));
        y += h;
        cell(0, cap, h, QStringLiteral("持卡人"));
        cell(cap, half - cap, h, v.memberName, QStringLiteral("khmc"));
        cell(half, cap, h, QStringLiteral("消费"), QStringLiteral("bcczje"));
        cell(half + cap, half - cap, h, v.amount, QStringLiteral("bccz"));
        y += h;
        cell(0, cap, h, v.newBalanceCaption, QStringLiteral("QRLabel6"));
        cell(cap, half - cap, h, v.newBalance, QStringLiteral("xye"));
        cell(half, cap, h, v.oldBalanceCaption, QStringLiteral("QRLabel7"));
        cell(half + cap, half - cap, h, v.oldBalance, QStringLiteral("yye"));
        y += h;
        // Labels print on one line each: "余" over "额" and "人民币" over
        // "(大写)", every pair in its own ruled cell.
        const double tall = 2 * h;
        // The empty box draws the frame over both rows and the labels are laid on it unboxed. The
        // three frames meet at 40 and 120 and end at 560.
        cell(0, cap / 2, tall, QString());
        header.text(QRectF(0, y, cap / 2, h), QStringLiteral("余")).centred();
        header.text(QRectF(0, y + h, cap / 2, h), QStringLiteral("额")).centred();
        cell(cap / 2, cap, tall, QString());
        header.text(QRectF(cap / 2, y, cap, h), QStringLiteral("人民币")).centred();
        header.text(QRectF(cap / 2, y + h, cap, h), QStringLiteral("(大写)")).centred();
        cell(cap * 1.5, w - cap * 1.5, tall, v.newBalanceInCapitals, QStringLiteral("dx"))->wrap = true;
        y += tall;
        header.text(QRectF(0, y + 4, cap, h), QStringLiteral("卡折扣:"));
        header.text(QRectF(cap, y + 4, half - cap, h), v.discount, QStringLiteral("qzk"));
        y += h + 4;
    }
    // Five edges make four columns: column i runs from cols[i] to cols[i + 1], giving widths 240,
    // 100, 100 and 120. The headings and the detail fields share them, so they stay aligned.
    const double cols[] = {0, 240, 340, 440, w};
    const QString heads[] = {QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额")};
    for (int i = 0; i < 4; ++i) header.text(QRectF(cols[i], y, cols[i + 1] - cols[i], h), heads[i]).bold();
    y += h;
    header.line(QPointF(0, y), QPointF(w, y));
    // Known only now, as it depends on the form: 140 for the short one, 324 for the long one.
    header.height = y + 2;

    Band &detail = layout_.addBand(BandKind::Detail, 24);
    // Same order as heads, since both are matched to the columns by index.
    const QString fields[] = {QStringLiteral("xmmc"), QStringLiteral("dj"), QStringLiteral("sl"), QStringLiteral("yhhje")};
    for (int i = 0; i < 4; ++i) detail.field(QRectF(cols[i], 0, cols[i + 1] - cols[i], 24), fields[i]);

    Band &summary = layout_.addBand(BandKind::Summary, 0);
    // Starts at 6 to clear the rule drawn at 2; two rows of 30 then make the band 66 high.
    double s = 6;
    summary.line(QPointF(0, 2), QPointF(w, 2));
    summary.text(QRectF(0, s, 120, h), QStringLiteral("应收金额:"));
    summary.text(QRectF(120, s, half - 120, h), v.payable, QStringLiteral("qsum"));
    if (!v.shortForm) {
        summary.text(QRectF(half, s, 120, h), QStringLiteral("其中优惠金额:"));
        summary.text(QRectF(half + 120, s, half - 120, h), v.discountTotal, QStringLiteral("qyhje"));
    }
    s += h;
    summary.text(QRectF(0, s, cap, h), QStringLiteral("记帐:"));
    summary.text(QRectF(cap, s, half - cap, h), v.operatorName, QStringLiteral("jz"));
    summary.height = s + h;
}
