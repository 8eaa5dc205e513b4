/*
 * Folds ordered lines that share a key into one, then brings each zkhje to the fen; charged()
 * merges first, so the rounding works on the added-up amounts.
 */
#include "frontdesk/ChargedLines.h"

#include <QHash>
#include <algorithm>

namespace ChargedLines {

QList<Merged> merge(const QList<Line> &lines)
{
    QList<Line> ordered = lines;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Line &a, const Line &b) { return a.iid < b.iid; });
    QList<Merged> out;
    QHash<QString, qsizetype> first;
    for (const Line &l : ordered) {
        // The separator keeps fields apart: a name ending in 1 with 20 units cannot pass for the
        // shorter name with 120.
        const QString key = l.xmmc.trimmed().toCaseFolded() + u'\x1f' + QString::number(l.yfhdj.units()) + u'\x1f' +
                            l.fjh.trimmed().toCaseFolded() + u'\x1f' +
                            (l.xmmcbz.contains(QStringLiteral("赠送")) ? u'G' : u'S');
        const auto found = first.constFind(key);
        if (found == first.cend()) {
            first.insert(key, out.size());
            out.append({l, {}});
            continue;
        }
        // Quantities 2 and -1 leave 1; a line that comes to 0 stays in the list.
        Merged &m = out[*found];
        m.line.sl += l.sl;
        m.line.xsje += l.xsje;
        m.line.zkhje += l.zkhje;
        m.folded << l.iid;
    }
    return out;
}

QList<Line> charged(const QList<Line> &lines)
{
    QList<Line> out;
    QList<Money> exact;
    for (const Merged &m : merge(lines)) {
        out << m.line;
        exact << m.line.zkhje;
    }
    const QList<Money> fen = Money::partsToFen(exact);
    for (qsizetype i = 0; i < out.size(); ++i) out[i].zkhje = fen.at(i);
    return out;
}

}
