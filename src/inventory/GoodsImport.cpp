/*
 * Goods and stock rows are loaded here from a spreadsheet in two stages: first everything is read
 * and checked, then it is written. `run` gathers the cells, and `take` drops nameless and repeated
 * rows and has `rowFrom` convert the others; an unusable number throws before any write. `store`
 * then handles one accepted row, either updating the records of a known code or going through
 * `insert` for a new one. List position ties the stages together: entry i is sheet row i + 2.
 */
#include "inventory/GoodsImport.h"

#include "core/TypedNumber.h"
#include "core/CategoryTable.h"
#include "core/DocumentNumbers.h"
#include "core/Pinyin.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/db/Transaction.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "core/spreadsheet/XlsReader.h"
#include "inventory/SheetRows.h"

#include <QSet>
#include <QStringList>

#include <cmath>

using db::Query;

namespace GoodsImport {

namespace {

// Code, name, model, unit and remark: a formula there must have stored its text.
const QList<int> TextColumns{0, 1, 2, 3, 6};

// Being noreturn, it lets callers dereference an optional right after the check that calls it.
[[noreturn]] void refuse(int sheetRow, const QString &what, const QString &text, const QString &why)
{
    // The three texts go in with one arg call, so a cell that itself holds something like "%4" is
    // shown as typed and not filled in.
    throw SpreadsheetError(QStringLiteral("第%1行的%2“%3”%4，请改正表格后重新导入（本次没有导入任何商品）。")
                               .arg(sheetRow)
                               .arg(what, text, why));
}

// An empty cell gives no value instead of 0, because the two price columns have different
// defaults; 0 itself is accepted.
std::optional<Money> price(const QString &text, int sheetRow, const QString &what)
{
    if (text.isEmpty()) return std::nullopt;
    const std::optional<Money> m = TypedNumber::readMoney(text);
    if (!m) refuse(sheetRow, what, text, QStringLiteral("不是有效的金额"));
    if (m->isNegative()) refuse(sheetRow, what, text, QStringLiteral("不能为负数"));
    return m;
}

} // namespace

Row rowFrom(const QStringList &cells, int sheetRow)
{
    // A row with fewer cells than the columns read here counts as having empty ones at its end.
    auto cell = [&](int i) { return i < cells.size() ? cells[i].trimmed() : QString(); };
    Row r;
    r.spbh = cell(0);
    r.spmc = cell(1);
    r.xhgg = cell(2);
    r.dw = cell(3);
    // The sale price is settled first: an empty purchase price takes it over.
    r.xsdj = price(cell(5), sheetRow, QStringLiteral("售价")).value_or(Money());
    // With a sale price of 12.50, an empty purchase cell gives 12.50 while a typed 0 stays 0; with
    // both cells empty both prices are 0.
    r.jhdj = price(cell(4), sheetRow, QStringLiteral("进价")).value_or(r.xsdj);
    r.bzsm = cell(6);
    const QString quantity = cell(8);
    // An empty cell leaves the quantity at the 0 that Row starts with.
    if (!quantity.isEmpty()) {
        const auto typed = TypedNumber::read(quantity);
        if (!typed) refuse(sheetRow, QStringLiteral("数量"), quantity, QStringLiteral("不是有效的数量"));
        if (*typed < 0) refuse(sheetRow, QStringLiteral("数量"), quantity, QStringLiteral("不能为负数"));
        r.kcsl = *typed;
    }
    return r;
}

namespace {

// Writes the goods record and its stock row under the same code and branch; the caller's
// transaction keeps the two together. `automatic` is the drawn code, or empty when the sheet
// supplied one.
void insert(db::Database &db, const Row &r, const QString &py, const QString &automatic, const GoodsCategory &category,
            const QString &branch, const QList<int> &ancestors)
{
    Query goods(db, QStringLiteral("insert into dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, lb, pyzjh, jiid, fid, fid2, fid3, "
                                   "fid4, fid5, fid6, fid7, fid8, bzsm, zdspbh, sfkc, sfzk, fdmc, sfxz) values(:spbh, "
                                   ":spmc, :xhgg, :dw, :jhdj, :xsdj, :lb, :py, :jiid, :fid1, :fid2, :fid3, :fid4, :fid5, "
                                   ":fid6, :fid7, :fid8, :bzsm, :zdspbh, '是', '是', :fdmc, :sfxz)"));
    goods.bind(QStringLiteral("spbh"), r.spbh)
        .bind(QStringLiteral("spmc"), r.spmc)
        .bind(QStringLiteral("xhgg"), r.xhgg)
        .bind(QStringLiteral("dw"), r.dw)
        .bind(QStringLiteral("jhdj"), r.jhdj)
        .bind(QStringLiteral("xsdj"), r.xsdj)
        .bind(QStringLiteral("lb"), category.caption)
        .bind(QStringLiteral("py"), py)
        .bind(QStringLiteral("jiid"), category.id)
        .bind(QStringLiteral("bzsm"), r.bzsm)
        .bind(QStringLiteral("zdspbh"), automatic)
        .bind(QStringLiteral("fdmc"), branch)
        .bind(QStringLiteral("sfxz"), false);
    // `ancestors` must hold at least eight entries, since they are read by index; `run` asks for
    // exactly that many.
    for (int i = 0; i < 8; ++i) goods.bind(QStringLiteral("fid%1").arg(i + 1), ancestors[i]);
    goods.exec();
    // The opening quantity enters the stock here and nowhere else in the import.
    Query(db, QStringLiteral("insert into dd_kcb(spbh, spmc, xhgg, sppyzjh, dw, kcsl, dj, kcje, kczt, sx, xx, sfkc, fdmc, "
                             "sfxz) values(:spbh, :spmc, :xhgg, :py, :dw, :kcsl, 0, 0, '正常', 50, 10, '是', :fdmc, :sfxz)"))
        .bind(QStringLiteral("spbh"), r.spbh)
        .bind(QStringLiteral("spmc"), r.spmc)
        .bind(QStringLiteral("xhgg"), r.xhgg)
        .bind(QStringLiteral("py"), py)
        .bind(QStringLiteral("dw"), r.dw)
        .bind(QStringLiteral("kcsl"), r.kcsl)
        .bind(QStringLiteral("fdmc"), branch)
        .bind(QStringLiteral("sfxz"), false)
        .exec();
}

// `r` is taken by value because a found or drawn code is filled into it. Each of the three ways
// out commits before it returns.
void store(db::Database &db, Row r, const GoodsCategory &category, const QString &branch, const QString &operatorId,
           const QList<int> &ancestors)
{
    db::Transaction t(db);
    const QString py = PinyinInitials(r.spmc);
    if (r.spbh.isEmpty()) {
        // A row without a code is the goods an earlier import drew a code
        // for, when one of that name, model and unit is in the branch: the
        // same file imported again after a cut creates none twice.
        Query drawn(db, QStringLiteral("select spbh from dd_spmcb where zdspbh = spbh and spmc = :spmc and "
                                       "coalesce(xhgg, '') = :xhgg and coalesce(dw, '') = :dw and fdmc = :fdmc order by iid"));
        drawn.bind(QStringLiteral("spmc"), r.spmc)
            .bind(QStringLiteral("xhgg"), r.xhgg)
            .bind(QStringLiteral("dw"), r.dw)
            .bind(QStringLiteral("fdmc"), branch)
            .exec();
        // A code found here sends the row on to the update below, as if the sheet had held it;
        // with several matches the lowest iid wins.
        if (drawn.next()) r.spbh = drawn.text(0);
    }
    if (r.spbh.isEmpty()) {
        // A code of its own, which no goods of any branch has.
        DocumentNumbers::storeWithCode(db, DocumentNumbers::CodeKind::Goods, operatorId, QString(),
                                       [&](const QString &code) {
            // The code must be in `r` before the insert, which reads it from there. It is stored
            // as both spbh and zdspbh, and that equality is what the lookup above recognises in a
            // later import.
            r.spbh = code;
            insert(db, r, py, code, category, branch, ancestors);
        });
        t.commit();
        return;
    }
    // Counted over all branches: a code that only another branch has is updated there, and no
    // record is added in `branch`.
    Query count(db, QStringLiteral("select count(*) from dd_spmcb where spbh = :spbh"));
    count.bind(QStringLiteral("spbh"), r.spbh);
    if (db::scalarInt(count.exec()) > 0) {
        // Category, flags and branch are not among the columns set, so existing goods stay where
        // they are filed whatever category the import was given.
        Query(db, QStringLiteral("update dd_spmcb set spmc = :spmc, xhgg = :xhgg, dw = :dw, jhdj = :jhdj, xsdj = :xsdj, "
                                 "pyzjh = :py, bzsm = :bzsm where spbh = :spbh"))
            .bind(QStringLiteral("spmc"), r.spmc)
            .bind(QStringLiteral("xhgg"), r.xhgg)
            .bind(QStringLiteral("dw"), r.dw)
            .bind(QStringLiteral("jhdj"), r.jhdj)
            .bind(QStringLiteral("xsdj"), r.xsdj)
            .bind(QStringLiteral("py"), py)
            .bind(QStringLiteral("bzsm"), r.bzsm)
            .bind(QStringLiteral("spbh"), r.spbh)
            .exec();
        // kcsl is left out on purpose of the rule that stock follows its documents: the sheet's
        // quantity does not touch existing stock.
        Query(db, QStringLiteral("update dd_kcb set spmc = :spmc, xhgg = :xhgg, sppyzjh = :py, dw = :dw where spbh = :spbh"))
            .bind(QStringLiteral("spmc"), r.spmc)
            .bind(QStringLiteral("xhgg"), r.xhgg)
            .bind(QStringLiteral("py"), py)
            .bind(QStringLiteral("dw"), r.dw)
            .bind(QStringLiteral("spbh"), r.spbh)
            .exec();
        t.commit();
        return;
    }
    insert(db, r, py, QString(), category, branch, ancestors);
    t.commit();
}

}

// Empty parts are removed before joining, so a single note comes without a stray line break.
QString Result::note() const
{
    QStringList notes{skippedText(), otherSheets};
    notes.removeAll(QString());
    return notes.join(u'\n');
}

QString Result::skippedText() const
{
    return SheetRows::skipped({{withoutName, QStringLiteral("没有商品名称")},
                               {repeated, QStringLiteral("的商品编号与前面的行重复")},
                               {repeatedWithoutCode, QStringLiteral("没有商品编号，名称、规格、单位与前面的行相同")}},
                              refused);
}

QList<std::optional<Row>> take(const QList<QStringList> &dataRows, Result &skipped)
{
    QList<std::optional<Row>> rows;
    QSet<QString> codes; // stored codes compare without case, and so do names
    for (int i = 0; i < dataRows.size(); ++i) {
        const QStringList &cells = dataRows[i];
        const int sheetRow = i + 2;
        auto cell = [&](int c) { return c < cells.size() ? cells[c].trimmed() : QString(); };
        // The empty entry goes in first and is filled only when the row is accepted, so every
        // `continue` still leaves the list in step with `dataRows`.
        rows.append(std::nullopt);
        // Tested before `rowFrom`, so a bad price in a nameless row does not refuse the file; in a
        // repeated row it does, as that row is converted before its key is compared.
        if (cell(1).isEmpty()) {
            bool anything = false;
            for (const QString &c : cells) anything = anything || !c.trimmed().isEmpty();
            if (anything) skipped.withoutName << sheetRow;
            continue;
        }
        const Row r = rowFrom(cells, sheetRow);
        // A row without a code is known by its name, model and unit.
        const QString key = r.spbh.isEmpty() ? QStringList{QString(), r.spmc, r.xhgg, r.dw}.join(u'\t').toCaseFolded()
                                             : r.spbh.toCaseFolded();
        if (codes.contains(key)) {
            (r.spbh.isEmpty() ? skipped.repeatedWithoutCode : skipped.repeated) << sheetRow;
            continue;
        }
        codes.insert(key);
        rows.last() = r;
    }
    return rows;
}

Result run(db::Database &db, const QString &fileName, const GoodsCategory &category, const QString &branch,
           const QString &operatorId, const std::function<void(int, int)> &progress)
{
    XlsReader sheet;
    sheet.open(fileName);
    // Every row is read before the first is written: a refused cell leaves the catalogue as it was.
    QList<QStringList> cells;
    // Starts at 1 to pass over the header, which makes `cells[0]` sheet row 2.
    for (int i = 1; i < sheet.rowCount(); ++i) {
        QStringList row;
        for (int c = 0; c <= 8; ++c) row << (TextColumns.contains(c) ? sheet.text(c, i) : sheet.cell(c, i));
        cells << row;
    }
    Result result;
    result.otherSheets = sheet.otherSheetsNote();
    const QList<std::optional<Row>> rows = take(cells, result);
    // Looked up once, as all new records of the import go under the same category.
    const QList<int> ancestors = CategoryTable::ancestors(db, CategoryTableDef::goods(), category.id, 8);
    const int total = int(rows.size());
    result.imported = SheetRows::write(
        db, total,
        [&](int i) {
            // False marks a row `take` left out, for which nothing is stored.
            if (!rows[i]) return false;
            store(db, *rows[i], category, branch.trimmed(), operatorId, ancestors);
            return true;
        },
        [&](int i, const db::DbError &e) { result.refused.append({i + 2, e.message()}); }, progress);
    return result;
}

}
