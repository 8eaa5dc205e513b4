/*
 * Lays out the printed voucher of a card issue: a page header with the company name and title,
 * then a ruled form of caption and value cells closed by a signature box. The values arrive as
 * finished text and are placed unchanged. A running vertical offset places each row and finally
 * gives the form band its height.
 */
#include "members/CardIssueVoucherLayout.h"

using namespace report;

CardIssueVoucherLayout::CardIssueVoucherLayout(const Values &v)
{
    layout_.title = QStringLiteral("办卡凭证表");
    layout_.printIfEmpty = true;
    layout_.font.size = 11;
    PageSetup &p = layout_.page;
    p.paper = Paper::B5;
    p.unit = Unit::Pixel;
    p.top = 30;    // 7.94 mm
    p.bottom = 38; // 10 mm
    p.left = 1;    // 0.26 mm
    p.right = 38;
    if (v.leftMargin) p.left = *v.leftMargin;

    const double w = 560;
    Band &header = layout_.addBand(BandKind::PageHeader, 80);
    header.text(QRectF(0, 0, w, 34), v.companyName.value_or(QStringLiteral("办卡凭证表")), QStringLiteral("qgsmc"))
        .size(16)
        .bold()
        .centred();
    header.text(QRectF(0, 38, w, 34), QStringLiteral("办卡凭证表")).size(15).bold().centred();

    // Ruled rows: caption and value on each half.
    Band &form = layout_.addBand(BandKind::Title, 0);
    // Each half is 280 wide, a caption of 90 and a value of 190, so the four cells of a row fill
    // the 560.
    const double h = 34, cap = 90, half = w / 2;
    double y = 0;
    // Each call draws at y and moves it down, so the order of calls is the order on paper. No line
    // separates a caption from its value; the right caption's left border doubles as the divider
    // between the halves.
    auto row = [&](const QString &lc, const QString &lv, const QString &ln, const QString &rc, const QString &rcName,
                   const QString &rv, const QString &rn) {
        form.text(QRectF(0, y, cap, h), lc).boxed(TopBorder | LeftBorder | BottomBorder);
        form.text(QRectF(cap, y, half - cap, h), lv, ln).boxed(TopBorder | BottomBorder);
        form.text(QRectF(half, y, cap, h), rc, rcName).boxed(TopBorder | LeftBorder | BottomBorder);
        form.text(QRectF(half + cap, y, half - cap, h), rv, rn).boxed(TopBorder | RightBorder | BottomBorder);
        y += h;
    };
    row(QStringLiteral("卡号"), v.cardNumber, QStringLiteral("kh"), QStringLiteral("日期:"), QString(), v.date,
        QStringLiteral("bkrq"));
    row(QStringLiteral("姓名"), v.memberName, QStringLiteral("ckr"), QStringLiteral("经办人:"), QString(),
        v.operatorName, QStringLiteral("jbr"));
    row(QStringLiteral("充值金额:"), v.cashPaid, QStringLiteral("cxx"),
        v.countCard ? QStringLiteral("余次数") : QStringLiteral("余额:"), QStringLiteral("QRLabel2"), v.amount,
        QStringLiteral("gzxx"));
    // A count card blanks the right caption, but its cells are still drawn to keep the frame
    // closed.
    row(QStringLiteral("(大写)"), v.cashPaidInCapitals, QStringLiteral("cxd"),
        v.countCard ? QString() : QStringLiteral("(大写)"), QStringLiteral("QRLabel7"), v.amountInCapitals,
        QStringLiteral("gzdx"));
    form.text(QRectF(0, y, w, 2 * h), QStringLiteral("签名")).boxed().aligned(Qt::AlignLeft | Qt::AlignTop);
    y += 2 * h;
    // Replaces the height of 0 given at creation: four rows of 34 and a box of 68 make 204.
    form.height = y;
}
