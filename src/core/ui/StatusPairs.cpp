#include "core/ui/StatusPairs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>

#include <algorithm>

namespace StatusPairs {

namespace {

// Lays its items out left to right, starting a new line where the next would
// pass the right edge; asks only for the width of its widest item.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~WrappingRow() override
    {
        while (QLayoutItem *i = takeAt(0)) delete i;
    }

    void addItem(QLayoutItem *item) override { items_ << item; }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        place(r, true);
    }
    QSize sizeHint() const override
    {
        int w = 0, h = 0;
        for (QLayoutItem *i : items_) {
            if (i->isEmpty()) continue;
            w += (w ? gap() : 0) + i->sizeHint().width();
            h = std::max(h, i->sizeHint().height());
        }
        return QSize(w, h);
    }
    QSize minimumSize() const override
    {
        QSize s;
        for (QLayoutItem *i : items_)
            if (!i->isEmpty()) s = s.expandedTo(i->sizeHint());
        return s;
    }

private:
    int gap() const { return 12; }
    int place(const QRect &r, bool apply) const
    {
        int x = r.x(), y = r.y(), line = 0;
        for (QLayoutItem *i : items_) {
            if (i->isEmpty()) continue;
            const QSize s = i->sizeHint();
            if (x > r.x() && x + s.width() > r.right() + 1) {
                x = r.x();
                y += line + 2;
                line = 0;
            }
            if (apply) i->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + gap();
            line = std::max(line, s.height());
        }
        return y + line - r.y();
    }

    QList<QLayoutItem *> items_;
};

// A value never narrower than its text, nor than the width it keeps for the
// amounts it will show (a set minimum would let a layout cut a longer value).
class ValueLabel : public QLabel {
public:
    ValueLabel(const QString &text, int keep, QWidget *parent) : QLabel(text, parent), keep_(keep) {}
    QSize sizeHint() const override { return QLabel::sizeHint().expandedTo(QSize(keep_, 0)); }
    QSize minimumSizeHint() const override { return QLabel::minimumSizeHint().expandedTo(QSize(keep_, 0)); }

private:
    int keep_;
};

}

QList<QLabel *> add(QStatusBar *bar, const QStringList &captions, const QString &initial, int valueWidth)
{
    auto *row = new QWidget(bar);
    auto *flow = new WrappingRow(row);
    QList<QLabel *> values;
    for (const QString &c : captions) {
        // A caption and its value stay on one line together.
        auto *pair = new QWidget(row);
        auto *h = new QHBoxLayout(pair);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(new QLabel(c, pair));
        auto *v = new ValueLabel(initial, valueWidth, pair);
        h->addWidget(v);
        flow->addWidget(pair);
        values << v;
    }
    bar->addWidget(row, 1);
    return values;
}

}
