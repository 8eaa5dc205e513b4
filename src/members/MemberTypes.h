#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace db {
class Database;
class Query;
class Transaction;
}

// One row of fyklxb as the member-type grid edits it.
struct MemberType {
    qint64 iid = 0; // 0: a row not stored yet
    QString Klx;
    std::optional<double> Jfl;
    std::optional<double> Zk;
    bool Sfymm = false;
    bool sfczk = true;
};

// The member types and the rules that guard them.
namespace MemberTypes {
inline const QString WalkInMemberType = QStringLiteral("无卡会员");
// The card that stands for every customer without one.
inline const QString WalkInCard = QStringLiteral("0000");

QList<MemberType> list(db::Database &db);
std::optional<MemberType> find(db::Database &db, const QString &klx);
// find() in two steps, so that other reads go out with it (db::Pipeline).
db::Query askFind(db::Database &db, const QString &klx);
std::optional<MemberType> found(db::Query &asked);
// The type as stored now, its row held to the end of `t`: a card that stores
// this name waits for a rename or delete elsewhere, or sees it.
std::optional<MemberType> hold(db::Database &db, const db::Transaction &t, const QString &klx);
// The refusal of a write whose type was renamed or deleted since its screen read it.
QString typeChangedMessage();

// Stores a new or edited row; returns the refusal text, or nothing when stored.
// A new row gets Jfl 0, Zk 10 when left empty and is saved as a stored-value
// type; any row needs a name no other type has.
// A stored row writes only the columns where `row` differs from `loaded`; a
// new name goes to the type's cards in the same transaction. The walk-in type
// keeps its name.
std::optional<QString> save(db::Database &db, const MemberType &loaded, MemberType &row);
// The same, `loaded` being the row as stored now.
std::optional<QString> save(db::Database &db, MemberType &row);
// Sets one of the two flags at once (the grid's check boxes).
void setFlag(db::Database &db, qint64 iid, const QString &column, bool value);
// Removes rows left with an empty name.
void removeUnnamed(db::Database &db);
// Returns the refusal text, or nothing when deleted.
std::optional<QString> remove(db::Database &db, qint64 iid);
// Copies each type's discount into its issued cards, all or nothing.
void pushDiscountsToCards(db::Database &db);
}
