#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

// The lines a table's bill charges, as the checkout makes them of the lines
// ordered: the pre-checkout bill prints them and the checkout stores them,
// so that the bill printed before is the receipt printed after.
namespace ChargedLines {

struct Line {
    qint64 iid = 0;
    QString xmmc, fjh, xmmcbz;
    Money yfhdj;
    double sl = 0;
    Money xsje, zkhje;
};

// A line with the lines added into it.
struct Merged {
    Line line;
    QList<qint64> folded; // iids of the lines added into `line`, which go
};

// Lines of the same item at the same price on the same table become the
// first of them (the lowest iid), with the quantities and amounts added up; a
// return counts against its item, a gift stays apart. In iid order.
QList<Merged> merge(const QList<Line> &lines);

// The lines merged, each zkhje to the fen, adding up to their sum to the
// fen (Money::partsToFen, in iid order), as the checkout charges them.
QList<Line> charged(const QList<Line> &lines);

}
