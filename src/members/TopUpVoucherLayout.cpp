/*
 * Lays out the printed top-up voucher on B5: a page header with the company name and title, then a
 * form of boxed caption and value cells. The constructor does all the work from strings the caller
 * has already formatted. A running y moves down the form row by row and ends up as the band's
 * height.
 */
#include "members/TopUpVoucherLayout.h"

using namespace report;

TopUpVoucherLayout::TopUpVoucherLayout(const Values &v)
{
    layout_.title = QStringLiteral("充值凭证表");
    layout_.printIfEmpty = true;
    layout_.font.size = 11;
    PageSetup &p = layout_.page;
    p.paper = Paper::B5;
    // The lengths are pixels at 96 to the inch: 25 / 96 * 25.4 gives the 6.61 mm noted below.
    p.unit = Unit::Pixel;
    p.top = 25;    // 6.61 mm
    p.bottom = 10; // 2.65 mm
    p.left = 0;
    p.right = 38; // 10 mm
    if (v.leftMargin) p.left = *v.leftMargin;

    const double w = 560;
    Band &header = layout_.addBand(BandKind::PageHeader, 80);
    header.text(QRectF(0, 0, w, 34), v.companyName, QStringLiteral("qgsmc")).size(16).bold().centred();
    header.text(QRectF(0, 38, w, 34), v.title, QStringLiteral("QRLabel1")).size(15).bold().centred();

    // The boxed form: caption cells of 80 px, value cells filling the row.
    Band &form = layout_.addBand(BandKind::Title, 0);
    // Half a row is 280 px, 80 for the caption and 200 for the value.
    const double h = 34, cap = 80, half = w / 2;
    double y = 0;
    // Reads y by reference, so y must be advanced after each finished row.
    auto cell = [&](double x, double width, double height, const QString &text, const QString &name = QString()) {
        return &form.text(QRectF(x, y, width, height), text, name).boxed();
    };
    cell(0, cap, h, QStringLiteral("NO."))->centred();
    cell(cap, w - cap, h, v.voucherNumber, QStringLiteral("czpzh"));
    y += h;
    cell(0, cap, h, QStringLiteral("卡号"))->centred();
    cell(cap, half - cap, h, v.cardNumber, QStringLiteral("khkh"));
    cell(half, cap, h, QStringLiteral("日期"))->centred();
    cell(half + cap, half - cap, h, v.date, QStringLiteral("czrq"));
    y += h;
    cell(0, cap, h, QStringLiteral("持卡人"))->centred();
    cell(cap, half - cap, h, v.memberName, QStringLiteral("khmc"));
    cell(half, cap, h, v.amountCaption, QStringLiteral("bcczje"))->centred();
    cell(half + cap, half - cap, h, v.amount, QStringLiteral("bccz"));
    y += h;
    cell(0, cap, h, QStringLiteral("余额(次)"))->centred();
    cell(cap, half - cap, h, v.newBalance, QStringLiteral("xye"));
    cell(half, cap, h, QStringLiteral("原余额(次)"))->centred();
    cell(half + cap, half - cap, h, v.oldBalance, QStringLiteral("yye"));
    y += h;
    // "余" / "额" / "(次)" stacked in one cell.
    const double tall = 3 * 22;
    // An empty box draws the 66 px frame; the three captions lie over it unboxed, so no lines part
    // them.
    cell(0, cap, tall, QString());
    form.text(QRectF(0, y, cap, 22), QStringLiteral("余")).centred();
    form.text(QRectF(0, y + 22, cap, 22), QStringLiteral("额")).centred();
    form.text(QRectF(0, y + 44, cap, 22), QStringLiteral("(次)")).centred();
    cell(cap, cap, tall, QStringLiteral("(大写)"))->centred();
    cell(2 * cap, w - 2 * cap, tall, v.newBalanceInCapitals, QStringLiteral("dx"))->wrap = true;
    y += tall;
    cell(0, w, 2 * h, QStringLiteral("持卡人签名:"))->aligned(Qt::AlignLeft | Qt::AlignTop);
    y += 2 * h;
    form.text(QRectF(0, y + 8, cap, h), QStringLiteral("记帐:"));
    form.text(QRectF(cap, y + 8, half - cap, h), v.operatorName, QStringLiteral("jz"));
    y += h + 8;
    // The band was added with height 0 because its size is known only now: 4 * 34 + 66 + 68 + 42 =
    // 312.
    form.height = y;
}
