#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <vector>

namespace db {

// The values bound to a statement, by placeholder (":name"), in the order
// first bound; a name bound again keeps its place and takes the new value.
// A save binds hundreds: a name is found by a plain hash of its characters.
class BoundValues {
public:
    using List = QList<QPair<QString, QVariant>>;
    void set(const QString &placeholder, const QVariant &v);
    // Null when the name was not bound.
    const QVariant *find(const QString &placeholder) const;
    const List &list() const { return list_; }
    bool isEmpty() const { return list_.isEmpty(); }

private:
    struct Slot {
        size_t hash = 0;
        qsizetype at = -1; // in list_; -1: empty
    };
    static size_t hashOf(const QString &s);
    qsizetype slotOf(const QString &placeholder, size_t hash) const;
    void grow();
    List list_;
    std::vector<Slot> slots_; // open addressing; a power of two, at most half full
};

}
