#pragma once

#include "core/db/Rows.h"

#include <QString>
#include <functional>

namespace db { class Database; }

// The searches behind the member, medical-record and stock-phrase pick lists.
// Each takes the typed text as it stands; patterns are built and escaped here.
namespace PickLists {
// The first rows of a list that can be long (every member matches "139"), and
// how to read on when the user scrolls past them.
struct Page {
    Page(Rows r = {}) : rows(std::move(r)) {}
    Rows rows;
    // The next rows after `last`, in the same order; fewer than a page at the
    // end. Null when `rows` are all there is.
    std::function<Rows(const Row &last)> more;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    const Row &first() const { return rows.first(); }
    // Every row, the later pages read now.
    Rows all() const;
};
// Rows a page reads at a time: a few screenfuls of the dialog.
inline constexpr int PageRows = 100;

// The dialogs' own "查询".
Page membersByNumberOrName(db::Database &db, const QString &typed);
Page recordsByNumberOrName(db::Database &db, const QString &typed);
Rows phrasesContaining(db::Database &db, const QString &typed);

// Callers' first searches.
Page membersByNumberOrPhone(db::Database &db, const QString &typed);
Page membersByNumberNamePhoneOrRecord(db::Database &db, const QString &typed);
Page recordsByCardPhoneOrNumber(db::Database &db, const QString &typed);
Rows phrasesOfCategory(db::Database &db, const QString &typed, const QString &category);

// The words of one category for a drop-down list, in stored order.
QStringList phraseList(db::Database &db, const QString &category);
}
