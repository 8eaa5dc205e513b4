/*
 * Copies a whole SQLite database into an empty PostgreSQL one and proves the result before keeping
 * it. move() takes the locks, checks the file's version, makes the tables by migration and reads
 * their layout back from the server. That list of tables then drives each later step: checking the
 * file, copying in batches, setting the sequences and comparing figures. One transaction on the
 * server spans all of this, so an exception at any step before the commit discards the tables
 * along with the rows.
 */
#include "app/MoveToPostgres.h"

#include "core/db/ContainsMatch.h"
#include "core/db/DbError.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SqliteInUse.h"
#include "core/db/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <vector>

using db::Query;

namespace MoveToPostgres {

namespace {

// The kinds of value the move can carry. A new one needs a case in kindOf(), readValue() and
// bindValue() alike.
enum class Kind { Integer, Real, Money, Text, Date, Timestamp, Bool, Blob };

// Described as the server reports it. The file's column names are lowercased before they are
// compared with these.
struct Column {
    QString name;
    Kind kind;
    bool identity = false;
};

struct Table {
    QString name;
    QList<Column> columns;
    // Set by move() before copying, then used for the progress lines and as the source side of the
    // "rows" figure.
    qint64 rows = 0; // in the file
};

// Statements of the two connections run apart, each under its own name.
const QString kSource = QStringLiteral("velmora_move_source");
const QString kTarget = QStringLiteral("velmora_move_target");

// Maps the server's type names to a Kind. An unlisted type stops the move, so no column is
// converted by guesswork.
Kind kindOf(const QString &dataType, const QString &udt, const QString &table, const QString &column)
{
    if (dataType == u"integer" || dataType == u"bigint" || dataType == u"smallint") return Kind::Integer;
    if (dataType == u"double precision" || dataType == u"real") return Kind::Real;
    if (dataType == u"numeric") return Kind::Money;
    // PostgreSQL reports an extension type such as citext as USER-DEFINED in data_type, so it is
    // recognised by its udt_name instead.
    if (dataType == u"text" || dataType == u"character varying" || udt == u"citext") return Kind::Text;
    if (dataType == u"date") return Kind::Date;
    // The prefix matches the type both with and without a time zone.
    if (dataType.startsWith(u"timestamp")) return Kind::Timestamp;
    if (dataType == u"boolean") return Kind::Bool;
    if (dataType == u"bytea") return Kind::Blob;
    throw Refused(QStringLiteral("The column %1.%2 has a type (%3) the move does not carry.").arg(table, column, dataType));
}

// The tables the program's migrations made on the server, which are the
// program's own schema: their names and columns are the only ones any
// statement of the move is written with.
QList<Table> tablesOf(db::Database &target)
{
    // Leaving out schema_version here means that it is neither emptied nor copied later, and the
    // target keeps its own record of migrations.
    QList<Table> tables;
    Query t(target, QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() "
                                   "and table_type = 'BASE TABLE' and table_name <> 'schema_version' order by table_name"));
    t.exec();
    while (t.next()) tables.append(Table{t.text(0), {}, 0});
    for (Table &table : tables) {
        Query c(target, QStringLiteral("select column_name, data_type, udt_name, is_identity from information_schema.columns "
                                       "where table_schema = current_schema() and table_name = :t order by ordinal_position"));
        c.bind(QStringLiteral("t"), table.name).exec();
        while (c.next())
            table.columns.append(
                Column{c.text(0), kindOf(c.text(1), c.text(2), table.name, c.text(0)), c.text(3) == u"YES"});
    }
    return tables;
}

// The file holds the same tables with the same columns; a table the program
// does not know would be left behind, so it is refused. SQLite's own tables
// and the trigram indexes of a table's searches are the engine's, not data.
void checkSourceTables(db::Database &source, const QList<Table> &tables)
{
    QSet<QString> known;
    for (const Table &t : tables) {
        known.insert(t.name);
        known.insert(db::ContainsAnyMatch::trigramTable(t.name).toLower());
    }
    // Accepts the tables that belong to a trigram index. For "x_trgm_data" the part before the
    // last underscore is "x_trgm", which is known and has the right ending. "fkb_old" fails
    // although fkb is known, because "fkb" does not end in "_trgm".
    const auto trigramPart = [&known](const QString &name) {
        const qsizetype at = name.lastIndexOf(u'_');
        return at > 0 && known.contains(name.left(at)) && name.left(at).endsWith(QStringLiteral("_trgm"));
    };
    QSet<QString> inFile;
    // An underscore is a wildcard in LIKE, so it is escaped. Only names that really begin with
    // "sqlite_" are skipped.
    Query all(source, QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\' "
                                     "and lower(name) <> 'schema_version'"));
    all.exec();
    while (all.next()) {
        const QString name = all.text(0).toLower();
        inFile.insert(name);
        if (!known.contains(name) && !trigramPart(name))
            throw Refused(QStringLiteral("The file holds a table this program does not know (%1); nothing was moved.").arg(all.text(0)));
    }
    for (const Table &t : tables) {
        if (!inFile.contains(t.name))
            throw Refused(QStringLiteral("The file lacks the table %1 this program makes; nothing was moved.").arg(t.name));
        // Compared as sets: a missing or an extra column refuses the file, while a different
        // column order is fine because the copy names its columns.
        QSet<QString> columns;
        Query c(source, QStringLiteral("select name from pragma_table_info(:t)"));
        c.bind(QStringLiteral("t"), t.name).exec();
        while (c.next()) columns.insert(c.text(0).toLower());
        QSet<QString> ours;
        for (const Column &col : t.columns) ours.insert(col.name);
        if (columns != ours)
            throw Refused(QStringLiteral("The columns of the table %1 in the file are not this program's; nothing was moved.").arg(t.name));
    }
}

// The file's schema is the one this program makes: an older one is upgraded
// by the program first (with its copy before the upgrade), a newer one is
// another program's to move.
void checkSourceVersion(db::Database &source)
{
    if (!source.dialect().tableExists(source, QStringLiteral("schema_version")))
        throw Refused(QStringLiteral("The file is not a database of this program; nothing was moved."));
    QSet<QString> applied;
    Query q(source, QStringLiteral("select id from schema_version"));
    q.exec();
    while (q.next()) applied.insert(q.text(0));
    // Both differences matter. With applied {a, b, c} and known {a, b}, the leftover c marks a
    // newer file; with the two swapped, the file is older. A file that differs both ways is
    // reported as newer, since that test comes first.
    QSet<QString> known;
    for (const db::Migration &m : db::registeredMigrations(db::Side::Server)) known.insert(m.id);
    if (!(applied - known).isEmpty())
        throw Refused(QStringLiteral("The file was made by a newer version of the program; move it with that version."));
    if (!(known - applied).isEmpty())
        throw Refused(QStringLiteral("The file is of an older version of the program: start the program on this workstation "
                                     "once (it upgrades the file, keeping a copy in backup/), quit it, then move."));
}

// A table name cannot be a bound parameter, so it is joined into the statement. Callers pass names
// that come from tablesOf().
qint64 count(db::Database &db, const QString &table)
{
    Query q(db, QStringLiteral("select count(*) from ") + table);
    q.exec();
    return db::scalarInt(q);
}

// Result column i is t.columns[i]. copyTable() depends on this when it reads values by position.
QString selectOf(const Table &t)
{
    QStringList names;
    for (const Column &c : t.columns) names << c.name;
    return QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), t.name);
}

// One row's values as read from the file, bound as the target's columns take them.
using Row = std::vector<QVariant>;

// Turns one stored value into a QVariant that bindValue() can unpack by the same Kind. A null
// variant stands for SQL null.
QVariant readValue(Query &q, int i, const Column &c, const Table &t)
{
    if (q.isNull(i)) return QVariant();
    switch (c.kind) {
    case Kind::Integer: return QVariant(q.integer(i));
    case Kind::Real: return QVariant(q.real(i));
    // Money travels as its whole number of units, so no rounding through a double can creep in.
    case Kind::Money: return QVariant(q.money(i).units());
    case Kind::Text: return QVariant(q.text(i));
    case Kind::Bool: return QVariant(q.boolean(i));
    case Kind::Blob: return QVariant(q.blob(i));
    case Kind::Date:
    case Kind::Timestamp: {
        const QString text = q.text(i).trimmed();
        // A blank date becomes null, because a PostgreSQL date or timestamp cannot hold an empty
        // string.
        if (text.isEmpty()) return QVariant();
        const QVariant v = c.kind == Kind::Date ? QVariant(q.date(i)) : QVariant(q.dateTime(i));
        // Text that does not parse stops the move here. Passed on, it would lose the stored value
        // without notice.
        if (c.kind == Kind::Date ? !v.toDate().isValid() : !v.toDateTime().isValid())
            throw Refused(QStringLiteral("The value \"%1\" of %2.%3 is no date; nothing was moved.").arg(text, t.name, c.name));
        return v;
    }
    }
    return QVariant();
}

// The counterpart of readValue(). Null is handled first, since converting a null variant would
// give 0, false or an empty text instead.
void bindValue(Query &q, const QString &name, const QVariant &v, Kind kind)
{
    if (v.isNull()) {
        q.bindNull(name);
        return;
    }
    switch (kind) {
    case Kind::Integer: q.bind(name, qint64(v.toLongLong())); break;
    case Kind::Real: q.bind(name, v.toDouble()); break;
    case Kind::Money: q.bind(name, Money::fromUnits(v.toLongLong())); break;
    case Kind::Text: q.bind(name, v.toString()); break;
    case Kind::Bool: q.bind(name, v.toBool()); break;
    case Kind::Blob: q.bind(name, v.toByteArray()); break;
    case Kind::Date: q.bind(name, v.toDate()); break;
    case Kind::Timestamp: q.bind(name, v.toDateTime()); break;
    }
}

// Streams one table from the file, holding at most 1000 rows at a time. The caller's done counter
// runs on across tables, so the percentage covers the whole move.
void copyTable(db::Database &source, db::Database &target, const Table &t, const Progress &tell, qint64 &done,
               qint64 total)
{
    std::vector<QByteArray> params;
    QStringList values;
    QStringList names;
    // Parameters are numbered instead of named after columns: three columns give the row "(:c0,
    // :c1, :c2)". insertRows() passes a name function that turns each into the name for a given
    // row of the batch.
    for (qsizetype i = 0; i < t.columns.size(); ++i) {
        params.push_back("c" + QByteArray::number(i));
        values << QStringLiteral(":c%1").arg(i);
        names << t.columns[i].name;
    }
    const QString head = QStringLiteral("insert into %1(%2)").arg(t.name, names.join(QStringLiteral(", ")));
    const QString row = u'(' + values.join(QStringLiteral(", ")) + u')';

    Query read(source, selectOf(t));
    read.exec();
    std::vector<Row> batch;
    qint64 copied = 0;
    QElapsedTimer told;
    told.start();
    // Sends the collected rows, counts them and empties the batch for reuse. The binding order
    // follows params, which matches both the row's values and t.columns.
    const auto flush = [&] {
        db::insertRows(target, head, row, int(batch.size()), [&](Query &q, int index, const db::RowName &name) {
            const Row &r = batch[size_t(index)];
            for (size_t i = 0; i < params.size(); ++i)
                bindValue(q, name(params[i].constData()), r[i], t.columns[qsizetype(i)].kind);
        });
        copied += qint64(batch.size());
        done += qint64(batch.size());
        batch.clear();
        // Spaces progress lines at least two seconds apart. The percentage is cut to a whole
        // number: 1500 of 4000 rows gives 37. The test on total avoids a division by zero.
        if (tell && told.elapsed() >= 2000) {
            tell(QStringLiteral("  %1: %2 of %3 rows (%4% of all)").arg(t.name).arg(copied).arg(t.rows).arg(total ? 100 * done / total : 100));
            told.restart();
        }
    };
    {
        // Lives only for this block and is flushed after the last batch, before the table is
        // reported as copied.
        db::Pipeline ahead(target);
        while (read.next()) {
            Row r;
            r.reserve(size_t(t.columns.size()));
            for (qsizetype i = 0; i < t.columns.size(); ++i) r.push_back(readValue(read, int(i), t.columns[i], t));
            batch.push_back(std::move(r));
            if (batch.size() >= 1000) flush();
        }
        // Sends the remainder: 2500 rows make two full batches and one of 500. An empty table
        // sends nothing.
        if (!batch.empty()) flush();
        ahead.flush();
    }
    if (tell) tell(QStringLiteral("%1: %2 rows").arg(t.name).arg(copied));
}

// Each identity goes on past the largest key the file ever gave (SQLite's
// own record of it outlives a deleted last row), so a new card, bill or
// record after the move takes the key it would have taken before.
void carrySequences(db::Database &source, db::Database &target, const QList<Table> &tables)
{
    // SQLite creates this table only once some table uses AUTOINCREMENT, so a file may lack it.
    const bool sequences = source.dialect().tableExists(source, QStringLiteral("sqlite_sequence"));
    for (const Table &t : tables)
        for (const Column &c : t.columns) {
            if (!c.identity) continue;
            qint64 last = 0;
            if (sequences) {
                Query s(source, QStringLiteral("select max(seq) from sqlite_sequence where lower(name) = :t"));
                s.bind(QStringLiteral("t"), t.name).exec();
                last = db::scalarInt(s);
            }
            Query m(target, QStringLiteral("select max(%1) from %2").arg(c.name, t.name));
            m.exec();
            // Takes the larger of the recorded and the stored key. If the file once gave 120 but
            // its highest remaining row is 117, the sequence is set to 120 and the next key is
            // 121.
            last = std::max(last, db::scalarInt(m));
            // A sequence starting at 1 does not accept 0, so a table without any keys keeps its
            // sequence as the migrations left it.
            if (last <= 0) continue;
            Query(target, QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), :v)"))
                .bind(QStringLiteral("t"), t.name)
                .bind(QStringLiteral("c"), c.name)
                .bind(QStringLiteral("v"), last)
                .exec();
        }
}

// Each engine adds up through its own dialect's expression. Printing both sums with four decimals
// makes the texts comparable.
QString moneyText(db::Database &db, const Table &t, const Column &c)
{
    Query q(db, QStringLiteral("select %1 from %2").arg(db.dialect().moneySum(c.name), t.name));
    q.exec();
    return db::scalarMoney(q).toString(4);
}

// The pictures and other bytes of a column, as one digest of every row's
// bytes, whatever order the rows come in.
QString bytesText(db::Database &db, const Table &t, const Column &c)
{
    Query q(db, QStringLiteral("select %1 from %2 where %1 is not null").arg(c.name, t.name));
    q.exec();
    QList<QByteArray> digests;
    qint64 bytes = 0;
    while (q.next()) {
        const QByteArray b = q.blob(0);
        bytes += b.size();
        digests << QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    }
    // Sorting the digests removes the influence of row order, which neither database promises
    // without an "order by".
    std::sort(digests.begin(), digests.end());
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const QByteArray &d : digests) all.addData(d);
    return QStringLiteral("%1 values, %2 bytes, %3").arg(digests.size()).arg(bytes).arg(QString::fromLatin1(all.result().toHex().left(16)));
}

// Every card's balance and points, by its key: a sum that agrees could still
// hide two cards' figures swapped.
QString balancesText(db::Database &db)
{
    // The digest depends on the order of the rows, so both sides must read them by key.
    Query q(db, QStringLiteral("select iid, khkh, ye, kdhzjf from fkb order by iid"));
    q.exec();
    QCryptographicHash h(QCryptographicHash::Sha256);
    qint64 cards = 0;
    Money total;
    while (q.next()) {
        ++cards;
        const Money balance = q.money(2);
        total = Money::fromUnits(total.units() + balance.units());
        // The separators keep neighbouring fields apart, so "1" and "23" do not hash like "12" and
        // "3". Passing the texts in one arg() call keeps a percent sign inside a card's text from
        // being taken for a placeholder.
        h.addData(QStringLiteral("%1|%2|%3|%4\n")
                      .arg(q.integer(0))
                      .arg(q.text(1), balance.toString(4), Query::realText(q.real(3)))
                      .toUtf8());
    }
    return QStringLiteral("%1 cards, %2, %3").arg(cards).arg(total.toString(4), QString::fromLatin1(h.result().toHex().left(16)));
}

// Gathers figures without judging them. Each table gives its row count, each money column a sum
// and each blob column a digest; columns of other kinds add no figure of their own.
Comparison compare(db::Database &source, db::Database &target, const QList<Table> &tables)
{
    Comparison out;
    for (const Table &t : tables) {
        out.figures.append({QStringLiteral("rows ") + t.name, QString::number(t.rows), QString::number(count(target, t.name))});
        for (const Column &c : t.columns) {
            const QString what = t.name + u'.' + c.name;
            if (c.kind == Kind::Money)
                out.figures.append({QStringLiteral("sum ") + what, moneyText(source, t, c), moneyText(target, t, c)});
            else if (c.kind == Kind::Blob)
                out.figures.append({QStringLiteral("bytes ") + what, bytesText(source, t, c), bytesText(target, t, c)});
        }
    }
    out.figures.append({QStringLiteral("balances fkb"), balancesText(source), balancesText(target)});
    return out;
}

QString fileName(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

} // namespace

// An empty list would count as equal, but compare() adds the balances figure in every case.
bool Comparison::same() const
{
    return std::all_of(figures.cbegin(), figures.cend(), [](const Figure &f) { return f.same(); });
}

// The first pass finds the widest name so that the second can line up the names. A matching line
// reads "rows fkb  120  |  120", a differing one "rows fkb  120  DIFFERS  119".
QString Comparison::text() const
{
    qsizetype width = 0;
    for (const Figure &f : figures) width = std::max(width, f.what.size());
    QStringList lines;
    lines << QStringLiteral("%1  %2  |  %3").arg(QStringLiteral("figure").leftJustified(width), QStringLiteral("SQLite file"),
                                                   QStringLiteral("PostgreSQL"));
    for (const Figure &f : figures)
        lines << QStringLiteral("%1  %2  %3  %4")
                     .arg(f.what.leftJustified(width), f.source, f.same() ? QStringLiteral("|") : QStringLiteral("DIFFERS"), f.target);
    return lines.join(u'\n');
}

// The order is part of the contract: the file is locked and checked before the server is
// contacted, and the server is found empty before anything is written to it.
Comparison move(const QString &sqliteFile, const db::ConnectParams &target, const Progress &progress)
{
    const auto tell = [&progress](const QString &line) {
        if (progress) progress(line);
    };
    if (!QFileInfo(sqliteFile).isFile()) throw Refused(QStringLiteral("There is no database file %1.").arg(fileName(sqliteFile)));
    // Held in a local variable until the function returns, so the file stays reserved through the
    // comparison and the commit.
    const std::unique_ptr<db::SqliteInUse> alone = db::SqliteInUse::take(sqliteFile, db::SqliteInUse::Mode::Alone);
    if (!alone)
        throw Refused(QStringLiteral("Another workstation has the database %1 open: quit the program on every workstation, "
                                     "then move.")
                          .arg(fileName(sqliteFile)));

    db::Database from(kSource);
    db::ConnectParams s;
    s.engine = db::Engine::SQLite;
    s.sqliteFile = sqliteFile;
    s.readOnly = true;
    from.open(s);
    if (!from.dialect().tryLockUpgrade(from))
        throw Refused(QStringLiteral("A workstation is upgrading the database %1: let it finish and quit it, then move.")
                          .arg(fileName(sqliteFile)));
    checkSourceVersion(from);

    db::Database to(kTarget);
    to.open(target);
    if (!to.dialect().tryLockUpgrade(to))
        throw Refused(QStringLiteral("A workstation is setting up the database %1 on the server; nothing was moved.").arg(target.name));
    // Has to run before migrate(), which makes tables itself.
    if (to.dialect().hasTables(to))
        throw Refused(QStringLiteral("The database %1 on the server already holds tables: the move goes only into a new, "
                                     "empty database; nothing was moved.")
                          .arg(target.name));

    QElapsedTimer clock;
    clock.start();
    // Counts, rows and sums of the file are all read within one transaction, so the comparison
    // describes the same state that was copied.
    db::Transaction reading(from, db::Transaction::Kind::Reading);
    db::Transaction writing(to);
    tell(QStringLiteral("Making the tables on the server…"));
    db::migrate(to, db::registeredMigrations(db::Side::Server));
    const QList<Table> made = tablesOf(to);
    checkSourceTables(from, made);
    QList<Table> tables = made;
    qint64 total = 0;
    // All tables are emptied before the first one is filled, so no seeded row can clash with a
    // copied key. "disable trigger user" leaves the server's internal constraint triggers active,
    // so foreign keys are still enforced.
    for (Table &t : tables) {
        t.rows = count(from, t.name);
        total += t.rows;
        // What the migrations seed for a new clinic makes way for the clinic's own.
        Query(to, QStringLiteral("delete from ") + t.name).exec();
        // A row arrives as it was stored: no trigger fills in a card's key
        // the file's row was written without.
        Query(to, QStringLiteral("alter table %1 disable trigger user").arg(t.name)).exec();
    }
    tell(QStringLiteral("Copying %1 rows of %2 tables…").arg(total).arg(tables.size()));
    qint64 done = 0;
    for (const Table &t : tables) copyTable(from, to, t, progress, done, total);
    // Switched back on before the commit, so the program never meets a table with its triggers
    // off.
    for (const Table &t : tables) Query(to, QStringLiteral("alter table %1 enable trigger user").arg(t.name)).exec();
    // PostgreSQL does not undo setval() on a rollback. Here the sequences themselves were made in
    // this transaction, so they disappear with it.
    carrySequences(from, to, tables);
    tell(QStringLiteral("Comparing both sides…"));
    const Comparison comparison = compare(from, to, tables);
    // Printed before the check, because the refusal below refers the user to the marked lines.
    tell(comparison.text());
    if (!comparison.same()) throw Refused(QStringLiteral("The two sides differ (marked DIFFERS above); nothing was moved."));
    // Only now does the result become visible to other connections. The upgrade locks are released
    // afterwards, so a workstation that waited for them finds the finished database.
    writing.commit();
    reading.commit();
    to.dialect().unlockUpgrade(to);
    from.dialect().unlockUpgrade(from);
    tell(QStringLiteral("Moved in %1 s.").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    return comparison;
}

}
