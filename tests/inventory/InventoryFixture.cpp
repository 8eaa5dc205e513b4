/*
 * Fills the test's server database with categories and goods, reads rows back for checks, and has
 * LibreOffice make .xls sheets. Goods go in as the program files them: form() builds the input and
 * add() passes it to Goods::save. Table, column and condition arguments become part of the SQL
 * text itself, so they have to be valid SQL.
 */
#include "InventoryFixture.h"

#include "support/LibreOfficePeer.h"

#include "core/CategoryTable.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFile>

void InventoryTest::category(int id, int parent, const QString &caption)
{
    CategoryTable::insert(server(), CategoryTableDef::goods(), id, parent, caption);
}

GoodsForm InventoryTest::form(const QString &code, const QString &name, const QString &branch, int categoryId,
                              const QString &categoryCaption)
{
    GoodsForm f;
    f.spbh = code;
    f.spmc = name;
    f.sfkc = QStringLiteral("是");
    f.sfzk = QStringLiteral("是");
    f.fdmc = branch;
    f.category = {categoryId, categoryCaption};
    return f;
}

void InventoryTest::add(const GoodsForm &f)
{
    const auto r = Goods::save(server(), f);
    // A failed assertion returns from add() only; the calling test runs on without these goods,
    // with the refusal in its log.
    ASSERT_TRUE(r.saved.has_value()) << r.refusal.toStdString();
}

qint64 InventoryTest::count(const QString &table, const QString &where)
{
    db::Query q(server(), QStringLiteral("select count(*) from %1 where %2").arg(table, where));
    return db::scalarInt(q.exec());
}

QStringList InventoryTest::column(const QString &table, const QString &col, const QString &where)
{
    // Needs a table with an iid column, whose order lets a test compare the result with a plain
    // list.
    db::Query q(server(), QStringLiteral("select %1 as v from %2 where %3 order by iid").arg(col, table, where));
    q.exec();
    QStringList out;
    while (q.next()) out << q.text(QStringLiteral("v"));
    return out;
}

QString InventoryTest::sheet(const QString &name, const QString &csv)
{
    if (LibreOfficePeer::program().isEmpty()) return QString();
    const QString dir = folder->file(QStringLiteral("sheets"));
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name + QStringLiteral(".csv")));
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(csv.toUtf8());
    // Closed before converting, so that LibreOffice finds the whole text on disk.
    f.close();
    return LibreOfficePeer::convert(f.fileName(), QStringLiteral("xls:MS Excel 97"), QStringLiteral("xls"), dir,
                                    QStringLiteral("CSV:44,34,76,1"));
}

QString InventoryTest::sheetOfRows(const QString &name, const QStringList &rows)
{
    if (LibreOfficePeer::program().isEmpty()) return QString();
    const QString dir = folder->file(QStringLiteral("sheets"));
    QDir().mkpath(dir);
    return LibreOfficePeer::xlsOfTables(dir, name, {rows.join(QString())});
}
