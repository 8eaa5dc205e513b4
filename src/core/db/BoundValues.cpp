/*
 * Keeps bound values in a list in the order first bound, and finds them by name through a hash
 * table holding indexes into that list.
 */
#include "core/db/BoundValues.h"

namespace db {

size_t BoundValues::hashOf(const QString &s)
{
    size_t h = 14695981039346656037ull;
    for (const QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

qsizetype BoundValues::slotOf(const QString &placeholder, size_t hash) const
{
    const size_t mask = slots_.size() - 1;
    // The probe ends because at least half the slots are empty. It needs a table that is not
    // empty, which set() and find() see to before calling.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &s = slots_[i];
        if (s.at < 0 || (s.hash == hash && list_[s.at].first == placeholder)) return qsizetype(i);
    }
}

void BoundValues::grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot &s : old) {
        if (s.at < 0) continue;
        // Names in the old table are distinct, so the stored hash and a free slot are enough; no
        // text is compared.
        size_t i = s.hash & mask;
        while (slots_[i].at >= 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void BoundValues::set(const QString &placeholder, const QVariant &v)
{
    // Growing comes before the slot is looked up, since it moves slots. With 16 slots, 8 names
    // fit; at the ninth, 18 > 16 doubles the table to 32.
    if (size_t(list_.size() + 1) * 2 > slots_.size()) grow();
    const size_t hash = hashOf(placeholder);
    Slot &s = slots_[size_t(slotOf(placeholder, hash))];
    if (s.at >= 0) {
        list_[s.at].second = v;
        return;
    }
    s = {hash, list_.size()};
    list_.append({placeholder, v});
}

const QVariant *BoundValues::find(const QString &placeholder) const
{
    if (slots_.empty()) return nullptr;
    const Slot &s = slots_[size_t(slotOf(placeholder, hashOf(placeholder)))];
    return s.at < 0 ? nullptr : &list_[s.at].second;
}

}
