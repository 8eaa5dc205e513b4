/*
 * Reads, searches, saves, deletes and imports the suppliers in dd_gysmcb. The reading functions
 * share one select and one row reader and differ in condition and order. Saving and importing both
 * use the code gysbh to decide between update and insert, and both derive pyzjh from the name on
 * each write. A save runs in its own transaction, while an import collects the whole sheet first
 * and leaves the writing loop to SheetRows::write().
 */
#include "inventory/Suppliers.h"

#include "core/DocumentNumbers.h"
#include "core/Pinyin.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/db/Transaction.h"
#include "core/spreadsheet/XlsReader.h"
#include "inventory/SheetRows.h"

#include <QStringList>
#include <optional>

using db::Query;

namespace Suppliers {

namespace {

QList<Supplier> read(Query &q)
{
    // Executes the query itself, so callers bind their values but do not call exec(). Columns are
    // read by name and must all be in Select.
    q.exec();
    QList<Supplier> rows;
    while (q.next()) {
        Supplier s;
        s.iid = q.integer(QStringLiteral("iid"));
        s.gysbh = q.text(QStringLiteral("gysbh"));
        s.gysmc = q.text(QStringLiteral("gysmc"));
        s.gysdz = q.text(QStringLiteral("gysdz"));
        s.lxr = q.text(QStringLiteral("lxr"));
        s.lxdh = q.text(QStringLiteral("lxdh"));
        s.pyzjh = q.text(QStringLiteral("pyzjh"));
        s.bzsm = q.text(QStringLiteral("bzsm"));
        s.khyh = q.text(QStringLiteral("khyh"));
        s.gszh = q.text(QStringLiteral("gszh"));
        s.gssh = q.text(QStringLiteral("gssh"));
        s.czhm = q.text(QStringLiteral("czhm"));
        s.zdgysbh = q.text(QStringLiteral("zdgysbh"));
        rows << s;
    }
    return rows;
}

const QString Select = QStringLiteral("select iid, gysbh, gysmc, gysdz, lxr, lxdh, pyzjh, bzsm, khyh, gszh, gssh, czhm, "
                                      "zdgysbh from dd_gysmcb");

QList<Supplier> matching(db::Database &db, const QString &typed, const QString &order)
{
    const QString e = db::Dialect::likeEscape();
    // `order` is pasted into the statement, so it must be a fixed expression and never typed text.
    // :c stands for both name and pinyin and is bound once.
    Query q(db, Select + QStringLiteral(" where gysbh like :gysbh") + e + QStringLiteral(" or gysmc like :c") + e
                    + QStringLiteral(" or pyzjh like :c") + e + QStringLiteral(" order by ") + order);
    q.bind(QStringLiteral("gysbh"), db::likePrefix(typed.trimmed()))
        .bind(QStringLiteral("c"), db::likeContains(typed.trimmed()));
    return read(q);
}

bool exists(db::Database &db, const QString &code)
{
    Query q(db, QStringLiteral("select count(*) from dd_gysmcb where gysbh = :gysbh"));
    q.bind(QStringLiteral("gysbh"), code);
    return db::scalarInt(q.exec()) > 0;
}

// Suppliers carry no category: lb empty, node and ancestors 0.
void insert(db::Database &db, const Supplier &s)
{
    // The pinyin is derived from the name, so whatever s.pyzjh holds is ignored. The remark is cut
    // to RemarkLength.
    Query(db, QStringLiteral("insert into dd_gysmcb(gysbh, gysmc, gysdz, lxr, pyzjh, lxdh, lb, jiid, fid, fid2, fid3, fid4, "
                             "fid5, fid6, fid7, fid8, bzsm, khyh, gszh, gssh, czhm, zdgysbh) values(:gysbh, :gysmc, :gysdz, "
                             ":lxr, :pyzjh, :lxdh, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, :bzsm, :khyh, :gszh, :gssh, :czhm, :zdgysbh)"))
        .bind(QStringLiteral("gysbh"), s.gysbh)
        .bind(QStringLiteral("gysmc"), s.gysmc)
        .bind(QStringLiteral("gysdz"), s.gysdz)
        .bind(QStringLiteral("lxr"), s.lxr)
        .bind(QStringLiteral("pyzjh"), PinyinInitials(s.gysmc))
        .bind(QStringLiteral("lxdh"), s.lxdh)
        .bind(QStringLiteral("bzsm"), s.bzsm.left(RemarkLength))
        .bind(QStringLiteral("khyh"), s.khyh)
        .bind(QStringLiteral("gszh"), s.gszh)
        .bind(QStringLiteral("gssh"), s.gssh)
        .bind(QStringLiteral("czhm"), s.czhm)
        .bind(QStringLiteral("zdgysbh"), s.zdgysbh)
        .exec();
}

Supplier trimmed(Supplier s)
{
    // Two texts are left out: the remark keeps its spaces, and the pinyin is recomputed on
    // writing.
    for (QString *t : {&s.gysbh, &s.gysmc, &s.gysdz, &s.lxr, &s.lxdh, &s.khyh, &s.gszh, &s.gssh, &s.czhm, &s.zdgysbh})
        *t = t->trimmed();
    return s;
}

}

QList<Supplier> all(db::Database &db)
{
    Query q(db, Select + QStringLiteral(" order by iid"));
    return read(q);
}

QList<Supplier> search(db::Database &db, const QString &typed)
{
    // Ordered by code first, whereas pickerSearch() orders by name and uses iid to settle equal
    // names.
    return matching(db, typed, QStringLiteral("gysbh, ") + db.dialect().orderByText(QStringLiteral("gysmc")));
}

QList<Supplier> pickerSearch(db::Database &db, const QString &typed)
{
    return matching(db, typed, db.dialect().orderByText(QStringLiteral("gysmc")) + QStringLiteral(", iid"));
}

QList<Supplier> allByName(db::Database &db)
{
    Query q(db, Select + QStringLiteral(" order by ") + db.dialect().orderByText(QStringLiteral("gysmc"))
                    + QStringLiteral(", iid"));
    return read(q);
}

SaveResult save(db::Database &db, const Supplier &form, const QString &autoCodeOperator)
{
    // Trimming comes before the checks, so a code or name made of spaces is refused, and this
    // happens before a transaction is opened.
    Supplier s = trimmed(form);
    if (s.gysbh.isEmpty()) return {std::nullopt, QStringLiteral("编号不能为空！")};
    if (s.gysmc.isEmpty()) return {std::nullopt, QStringLiteral("名称不能为空！")};
    db::Transaction t(db);
    // Applies only while the code still equals the generated one. Once the user has typed another
    // code, the save goes on to the lookup below.
    if (!autoCodeOperator.isEmpty() && s.zdgysbh == s.gysbh) {
        // A generated code no other supplier may have, not even one stored meanwhile.
        DocumentNumbers::storeWithCode(db, DocumentNumbers::CodeKind::Supplier, autoCodeOperator, s.gysbh,
                                       [&](const QString &code) {
            // The code handed in may differ from the one on the form, so both fields are set
            // before the insert; they have to stay equal for a generated code.
            s.gysbh = s.zdgysbh = code;
            insert(db, s);
        });
        t.commit();
        return {Saved::Created, QString()};
    }
    // The code alone identifies the supplier, and iid plays no part. A form whose code was changed
    // to an unused one creates another supplier and leaves the old row as it is.
    if (exists(db, s.gysbh)) {
        Query(db, QStringLiteral("update dd_gysmcb set gysmc = :gysmc, gysdz = :gysdz, lxr = :lxr, pyzjh = :pyzjh, lxdh = :lxdh, "
                                 "bzsm = :bzsm, khyh = :khyh, gszh = :gszh, gssh = :gssh, czhm = :czhm, zdgysbh = :zdgysbh "
                                 "where gysbh = :gysbh"))
            .bind(QStringLiteral("gysmc"), s.gysmc)
            .bind(QStringLiteral("gysdz"), s.gysdz)
            .bind(QStringLiteral("lxr"), s.lxr)
            .bind(QStringLiteral("pyzjh"), PinyinInitials(s.gysmc))
            .bind(QStringLiteral("lxdh"), s.lxdh)
            .bind(QStringLiteral("bzsm"), s.bzsm.left(RemarkLength))
            .bind(QStringLiteral("khyh"), s.khyh)
            .bind(QStringLiteral("gszh"), s.gszh)
            .bind(QStringLiteral("gssh"), s.gssh)
            .bind(QStringLiteral("czhm"), s.czhm)
            .bind(QStringLiteral("zdgysbh"), s.zdgysbh)
            .bind(QStringLiteral("gysbh"), s.gysbh)
            .exec();
        t.commit();
        return {Saved::Changed, QString()};
    }
    insert(db, s);
    t.commit();
    return {Saved::Created, QString()};
}

void remove(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from dd_gysmcb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
}

QString ImportResult::note() const
{
    QStringList notes{skippedText(), otherSheets};
    // Empty parts are dropped so that the joined note has no blank lines.
    notes.removeAll(QString());
    return notes.join(u'\n');
}

QString ImportResult::skippedText() const
{
    return SheetRows::skipped({{withoutCode, QStringLiteral("没有编号")}, {withoutName, QStringLiteral("没有名称")}}, refused);
}

ImportResult importFile(db::Database &db, const QString &fileName, const std::function<void(int, int)> &progress)
{
    XlsReader sheet;
    sheet.open(fileName);
    // Every row is read before the first is written: a refused cell leaves the suppliers as they were.
    QList<std::optional<Supplier>> rows;
    ImportResult result;
    // Row 0 is not read as a supplier; data starts in the sheet's second row.
    for (int i = 1; i < sheet.rowCount(); ++i) {
        Supplier s;
        s.gysbh = sheet.text(0, i).trimmed();
        s.gysmc = sheet.text(1, i).trimmed();
        s.gysdz = sheet.text(2, i).trimmed();
        s.lxr = sheet.text(3, i).trimmed();
        s.lxdh = sheet.text(4, i).trimmed();
        // Column 5 is passed over: the remark stands in column 6.
        s.bzsm = sheet.text(6, i).trimmed();
        rows << s;
        if (s.gysbh.isEmpty() || s.gysmc.isEmpty()) {
            // The slot stays, emptied, so that positions keep matching the sheet: rows[0] is its
            // row 2, which is why a refused row is reported as n + 2.
            rows.last().reset();
            bool anything = false;
            for (int c = 0; c < sheet.columnCount() && !anything; ++c) anything = !sheet.cell(c, i).trimmed().isEmpty();
            // Wholly blank rows go unmentioned. A row lacking both code and name is listed once,
            // under the missing code.
            if (anything) (s.gysbh.isEmpty() ? result.withoutCode : result.withoutName) << i + 1;
        }
    }
    result.otherSheets = sheet.otherSheetsNote();
    result.imported = SheetRows::write(
        db, int(rows.size()),
        [&](int n) {
            if (!rows[n]) return false;
            const Supplier &s = *rows[n];
            // Looked up as each row is written, so a code that occurs twice in the sheet is
            // inserted by its first row and updated by the later one.
            if (exists(db, s.gysbh)) {
                // Sets just the columns the sheet supplies; bank, tax and fax fields such as khyh,
                // gssh and czhm keep what was stored.
                Query(db, QStringLiteral("update dd_gysmcb set gysmc = :gysmc, gysdz = :gysdz, lxr = :lxr, pyzjh = :pyzjh, "
                                         "lxdh = :lxdh, bzsm = :bzsm where gysbh = :gysbh"))
                    .bind(QStringLiteral("gysmc"), s.gysmc)
                    .bind(QStringLiteral("gysdz"), s.gysdz)
                    .bind(QStringLiteral("lxr"), s.lxr)
                    .bind(QStringLiteral("pyzjh"), PinyinInitials(s.gysmc))
                    .bind(QStringLiteral("lxdh"), s.lxdh)
                    .bind(QStringLiteral("bzsm"), s.bzsm.left(RemarkLength))
                    .bind(QStringLiteral("gysbh"), s.gysbh)
                    .exec();
            } else {
                insert(db, s);
            }
            return true;
        },
        [&](int n, const db::DbError &e) { result.refused.append({n + 2, e.message()}); }, progress);
    return result;
}

}
