/*
 * Stores, finds and prints medical records in y_dzblb. fromRow() turns a row into a MedicalRecord,
 * and save() and fillPrintCopy() write one through the same column list, insert text and binder,
 * each adding the values that differ between them. sections() ties every long text to a full and a
 * shortened column, and its order is the index used for a record's sections throughout. save()
 * converts date and price first, then in one transaction replaces the opened row or stores a new
 * one, whose number may change on the way.
 */
#include "clinic/MedicalRecord.h"

#include "clinic/RecordRows.h"
#include "core/TypedNumber.h"
#include "core/Dates.h"
#include "core/DocumentNumbers.h"
#include "core/StaleSave.h"
#include "core/Pinyin.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/ReportTemplate.h"

#include <QDateTime>

using db::Query;

namespace {

// A column the row lacks reads as empty text, just like a null one, so a misspelt name shows up as
// a blank field and not as an error.
QString v(const QVariantMap &row, const char *c)
{
    return row.value(QString::fromLatin1(c)).toString();
}

// Column names double as parameter names, so each name here needs a bind under the same spelling.
// bindRecord() covers all of them except kbrq, which its callers bind.
const QStringList kParticulars{QStringLiteral("dzblbh"), QStringLiteral("kh"),   QStringLiteral("xm"),
                               QStringLiteral("djh"),    QStringLiteral("kbrq"), QStringLiteral("xb"),
                               QStringLiteral("nl"),     QStringLiteral("csrq"), QStringLiteral("zy"),
                               QStringLiteral("jg"),     QStringLiteral("hyzk"), QStringLiteral("whcd"),
                               QStringLiteral("sfzh"),   QStringLiteral("addr"), QStringLiteral("lxdh"),
                               QStringLiteral("yzbm")};

// The columns both the record and its print copy take, in insert order.
QStringList recordColumns()
{
    QStringList c = kParticulars;
    for (const RecordSection &s : MedicalRecords::sections()) c << s.extractColumn << s.fullColumn;
    c << QStringLiteral("ysxm") << QStringLiteral("pyxm") << QStringLiteral("je") << QStringLiteral("gzdw");
    return c;
}

// Columns kh and xm give "(kh,xm) values(:kh,:xm)". The names go into the SQL as they are, so they
// must come from the code and not from typed text.
QString insertSql(const QString &table, const QStringList &cols)
{
    QStringList params;
    for (const QString &c : cols) params << u':' + c;
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, cols.join(u','), params.join(u','));
}

// Leaves out kbrq and je, which the stored record and the print copy fill differently; the caller
// must bind both, along with any column it added to the list.
void bindRecord(Query &q, const MedicalRecord &r)
{
    q.bind(QStringLiteral("dzblbh"), r.dzblbh).bind(QStringLiteral("kh"), r.kh).bind(QStringLiteral("xm"), r.xm);
    q.bind(QStringLiteral("djh"), r.djh).bind(QStringLiteral("xb"), r.xb).bind(QStringLiteral("nl"), r.nl);
    q.bind(QStringLiteral("csrq"), r.csrq).bind(QStringLiteral("zy"), r.zy).bind(QStringLiteral("jg"), r.jg);
    q.bind(QStringLiteral("hyzk"), r.hyzk).bind(QStringLiteral("whcd"), r.whcd).bind(QStringLiteral("sfzh"), r.sfzh);
    q.bind(QStringLiteral("addr"), r.addr).bind(QStringLiteral("lxdh"), r.lxdh).bind(QStringLiteral("yzbm"), r.yzbm);
    q.bind(QStringLiteral("ysxm"), r.ysxm).bind(QStringLiteral("pyxm"), r.pyxm).bind(QStringLiteral("gzdw"), r.gzdw);
    const QList<RecordSection> &s = MedicalRecords::sections();
    for (int i = 0; i < s.size(); ++i) {
        // The shortened column is derived from the full text at each write, so the two cannot
        // drift apart. A missing section is written as empty text.
        q.bind(s[i].extractColumn, MedicalRecords::extract(r.sections.value(i)));
        q.bind(s[i].fullColumn, r.sections.value(i));
    }
}

} // namespace

MedicalRecord MedicalRecord::fromRow(const QVariantMap &row)
{
    MedicalRecord r;
    r.djh = v(row, "djh");
    r.dzblbh = v(row, "dzblbh");
    r.kh = v(row, "kh");
    r.xm = v(row, "xm");
    r.kbrq = v(row, "kbrq");
    r.xb = v(row, "xb");
    r.nl = v(row, "nl");
    r.csrq = v(row, "csrq");
    r.zy = v(row, "zy");
    r.jg = v(row, "jg");
    r.hyzk = v(row, "hyzk");
    r.whcd = v(row, "whcd");
    r.sfzh = v(row, "sfzh");
    r.addr = v(row, "addr");
    r.gzdw = v(row, "gzdw");
    r.lxdh = v(row, "lxdh");
    r.yzbm = v(row, "yzbm");
    r.ysxm = v(row, "ysxm");
    r.pyxm = v(row, "pyxm");
    r.je = v(row, "je");
    const QList<RecordSection> &s = MedicalRecords::sections();
    // Only the full text is read back; the shortened columns are rebuilt when the record is
    // written.
    for (int i = 0; i < s.size(); ++i) r.sections[i] = row.value(s[i].fullColumn).toString();
    // save() hands this holder to CardHistory together with the number in the box, to settle which
    // card the record belongs to.
    r.card = CardHistory::ofRow(row, QStringLiteral("kh"));
    return r;
}

// Values are given by position and are all text, so two swapped entries would still compile and
// put data in the wrong field. The order must follow Patient's members, as in fromRecord().
Patient Patient::fromCard(const QVariantMap &c)
{
    return Patient{v(c, "khkh"), v(c, "khmc"), v(c, "xb"),   v(c, "csrq"), v(c, "zy"),
                   v(c, "jg"),   v(c, "whcd"), v(c, "hyzk"), v(c, "sfzhr"), v(c, "addr"),
                   v(c, "gzdw"), v(c, "tell"), v(c, "yzbm"), v(c, "nl"),   v(c, "dzblbh")};
}

// Same order as fromCard(), but a record keeps the number, name, identity number and phone in kh,
// xm, sfzh and lxdh, where a card has khkh, khmc, sfzhr and tell.
Patient Patient::fromRecord(const QVariantMap &r)
{
    return Patient{v(r, "kh"),   v(r, "xm"),   v(r, "xb"),   v(r, "csrq"), v(r, "zy"),
                   v(r, "jg"),   v(r, "whcd"), v(r, "hyzk"), v(r, "sfzh"), v(r, "addr"),
                   v(r, "gzdw"), v(r, "lxdh"), v(r, "yzbm"), v(r, "nl"),   v(r, "dzblbh")};
}

namespace MedicalRecords {

// Position matters: entry 0 is r.sections[0] and prints its title into mc1, the tenth into mc10.
// fillPrintCopy() lists exactly ten mc columns, so a further entry needs that loop extended as
// well as its two columns in the tables.
const QList<RecordSection> &sections()
{
    static const QList<RecordSection> s{
        {QStringLiteral("主诉"), QStringLiteral("zsx"), QStringLiteral("zs")},
        {QStringLiteral("现病史"), QStringLiteral("xbsx"), QStringLiteral("xbs")},
        {QStringLiteral("即往史"), QStringLiteral("jwbsx"), QStringLiteral("jwbs")},
        {QStringLiteral("体格检查"), QStringLiteral("tgjcx"), QStringLiteral("tgjc")},
        {QStringLiteral("检查"), QStringLiteral("zkjcx"), QStringLiteral("zkjc")},
        {QStringLiteral("临床功能检查"), QStringLiteral("lcgljcx"), QStringLiteral("lcgljc")},
        {QStringLiteral("中医诊断"), QStringLiteral("zyzdx"), QStringLiteral("zyzd")},
        {QStringLiteral("中医论治"), QStringLiteral("zylzx"), QStringLiteral("zylz")},
        {QStringLiteral("针灸推拿"), QStringLiteral("tlx"), QStringLiteral("tl")},
        {QStringLiteral("临床治疗"), QStringLiteral("yzqkx"), QStringLiteral("yzqk")},
    };
    return s;
}

// Returns the longest beginning of the text whose GBK form fits into `bytes`, without splitting a
// character. With a limit of 3, "头痛" needs 4 bytes: the first character takes 2, the second would
// reach 4, so "头" is returned.
QString extract(const QString &text, int bytes)
{
    if (toGbk(text).size() <= bytes) return text;
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and kept as one character; converted separately, its halves
        // would be no valid text.
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int size = int(toGbk(text.mid(i, len)).size());
        if (used + size > bytes) break;
        used += size;
        i += len;
    }
    return text.left(i);
}

// Splits at the first blank: what precedes it is the day, the rest the clock. "9:30" fails the
// format with seconds and is read by the second one; no clock at all means midnight. A clock that
// fits neither is refused, not dropped.
QDateTime parseDate(const QString &text)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(u' ');
    const QDate d = Dates::parse(blank < 0 ? t : t.left(blank));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString clock = t.mid(blank + 1).trimmed();
        time = QTime::fromString(clock, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:mm"));
    }
    if (!d.isValid() || !time.isValid()) throw RecordError(QStringLiteral("“%1”不是有效的日期").arg(text));
    return QDateTime(d, time);
}

// An empty box counts as 0. The result of read() is dereferenced unchecked, which relies on
// refusal() having accepted the same text just before.
double parsePrice(const QString &text)
{
    if (text.trimmed().isEmpty()) return 0;
    if (const QString why = TypedNumber::refusal(TypedNumber::Kind::Amount, text, QStringLiteral("划价")); !why.isEmpty())
        throw RecordError(why);
    return *TypedNumber::read(text);
}

// An openedIid of 0 stores a new record; any other value replaces that row. The record is taken by
// value, so numbers settled here reach the caller only through the result.
SaveResult save(db::Database &db, MedicalRecord r, qint64 openedIid, const QString &pictureTableNumber,
                const QString &operatorId)
{
    // A blank record number takes the document number, so the refusal below is met only when both
    // are empty.
    if (r.dzblbh.isEmpty()) r.dzblbh = r.djh;
    if (r.dzblbh.isEmpty()) throw RecordError(QStringLiteral("病历编号，不能为空！"));
    // Converted before anything is touched, so a bad box never costs the stored record.
    const QDateTime day = parseDate(r.kbrq);
    const double price = parsePrice(r.je);

    db::Transaction t(db);
    SaveResult out;
    QStringList cols = recordColumns();
    cols << QStringLiteral("sjkbh") << CardHistory::keyColumn();
    // The card the record belongs to, as the editor took it, or the one
    // holding the typed number now.
    const CardHistory::Holder card = CardHistory::forBox(db, r.kh, r.card);
    // Reads out.sjkbh when it is called, not when it is defined, so each branch has to set that
    // before inserting.
    auto insert = [&](const MedicalRecord &rec) {
        Query ins(db, insertSql(QStringLiteral("y_dzblb"), cols));
        bindRecord(ins, rec);
        ins.bind(QStringLiteral("kbrq"), day).bind(QStringLiteral("je"), price).bind(QStringLiteral("sjkbh"), out.sjkbh);
        CardHistory::bindKey(ins, CardHistory::keyColumn(), card);
        ins.exec();
    };
    if (openedIid != 0) {
        // The row is looked up by its number and must still be the one the editor opened;
        // otherwise the save ends here, before the delete.
        const qint64 stored = StaleSave::lockedIid(db, t, QStringLiteral("y_dzblb"), QStringLiteral("djh"), r.djh);
        if (stored != openedIid) throw RecordError(StaleSave::refusal(stored, QStringLiteral("病历") + r.djh));
        Query find(db, QStringLiteral("select sjkbh from y_dzblb where iid = :iid"));
        find.bind(QStringLiteral("iid"), stored).exec();
        // The replacement keeps the stored picture table number, and the pictureTableNumber
        // argument plays no part. It has to be read before the delete takes the row away.
        out.sjkbh = find.next() ? find.text(QStringLiteral("sjkbh")) : QString();
        // Replacing is a delete and an insert in one transaction. The insert does not carry the
        // iid over, so the opened iid must not be relied on afterwards.
        Query(db, QStringLiteral("delete from y_dzblb where djh = :djh")).bind(QStringLiteral("djh"), r.djh).exec();
        insert(r);
    } else {
        // A new record; another workstation may have stored its number first.
        out.sjkbh = pictureTableNumber;
        const QString wanted = r.djh;
        // Remembers whether the record number merely repeats the document number. If "A1" is
        // wanted and "A2" is stored, a record number "A1" becomes "A2" too, while a separate "B7"
        // stays.
        const bool numbered = r.dzblbh == wanted;
        r.djh = DocumentNumbers::storeNew(db, DocumentNumbers::Kind::MedicalRecord, wanted, operatorId,
                                          [&](const QString &number) {
            // Works on a copy, so r still holds the wanted numbers if storeNew() has to try
            // another one.
            MedicalRecord rec = r;
            rec.djh = number;
            if (numbered) rec.dzblbh = number;
            insert(rec);
        });
        if (numbered) r.dzblbh = r.djh;
    }
    t.commit();
    // May differ from the number the editor showed, so the caller has to take it from here.
    out.djh = r.djh;
    return out;
}

// The number is tried both as a record number and as a card number, the latter through the card's
// history. Among all matches the lowest iid is returned.
std::optional<QVariantMap> earlierRecord(db::Database &db, const QString &number)
{
    const CardHistory::Condition card = CardHistory::rowsOf(db, CardHistory::ofNumber(db, number), QStringLiteral("kh"));
    Query q(db, QStringLiteral("select * from y_dzblb where dzblbh = :n or %1 order by iid").arg(card.sql));
    q.bind(QStringLiteral("n"), number);
    card.bind(q);
    q.exec();
    const QList<QVariantMap> rows = readRecordRows(q);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// The copy is dated printDay at midnight, not with the record's own kbrq. The price goes in as the
// text it holds, without parsePrice(), and an empty one as "0".
void fillPrintCopy(db::Database &local, const MedicalRecord &r, const QDate &printDay)
{
    report::PrintTables::refill(local, {report::PrintBinding::medicalRecord().master}, [&] {
        QStringList cols = recordColumns();
        for (int i = 1; i <= 10; ++i) cols << QStringLiteral("mc%1").arg(i);
        Query ins(local, insertSql(QStringLiteral("y_dzblb"), cols));
        bindRecord(ins, r);
        ins.bind(QStringLiteral("kbrq"), QDateTime(printDay, QTime(0, 0)));
        ins.bind(QStringLiteral("je"), r.je.isEmpty() ? QStringLiteral("0") : r.je);
        const QList<RecordSection> &s = sections();
        for (int i = 0; i < s.size(); ++i) ins.bind(QStringLiteral("mc%1").arg(i + 1), s[i].title);
        ins.exec();
    });
}

// Each filled box adds a condition, and its value is bound further down under a matching test; the
// two places must change together. Dates are converted while the SQL is built, so a bad one throws
// before the list query runs.
QList<QVariantMap> list(db::Database &db, const ListFilter &f)
{
    const db::PrefixMatch name(QStringLiteral("xm"), f.name);
    // The constant condition lets every later one begin with "and", whichever boxes are filled.
    QString sql = QStringLiteral("select * from y_dzblb where 1 = 1") + name.andCondition();
    QDate from, to;
    auto dateOf = [](const QString &text) {
        const QDate d = Dates::parse(text.trimmed());
        if (!d.isValid()) throw RecordError(QStringLiteral("“%1”不是有效的日期").arg(text));
        return d;
    };
    std::optional<CardHistory::Condition> card;
    if (!f.card.isEmpty()) {
        card = CardHistory::rowsOf(db, CardHistory::ofNumber(db, f.card), QStringLiteral("kh"));
        sql += QStringLiteral(" and ") + card->sql;
    }
    if (!f.phone.isEmpty()) sql += QStringLiteral(" and lxdh = :lxdh");
    if (!f.from.isEmpty()) {
        from = dateOf(f.from);
        sql += QStringLiteral(" and kbrq >= :rq0");
    }
    if (!f.to.isEmpty()) {
        to = dateOf(f.to);
        // The whole last day: consultations carry their time of day.
        sql += QStringLiteral(" and kbrq < :rq1");
    }
    // The iid settles the order of consultations with the same time, so the list comes out alike
    // on each read.
    sql += QStringLiteral(" order by ") + db.dialect().orderTerm(QStringLiteral("kbrq"), true) + QStringLiteral(", iid desc");
    Query q(db, sql);
    name.bind(q);
    if (card) card->bind(q);
    if (!f.phone.isEmpty()) q.bind(QStringLiteral("lxdh"), f.phone);
    if (from.isValid()) q.bind(QStringLiteral("rq0"), QDateTime(from, QTime(0, 0)));
    // A last day of 2024-03-05 is bound as 2024-03-06 00:00 and compared with "<", so a
    // consultation at 17:40 on the 5th is included.
    if (to.isValid()) q.bind(QStringLiteral("rq1"), QDateTime(to.addDays(1), QTime(0, 0)));
    q.exec();
    return readRecordRows(q);
}

// A row that no longer exists gives an empty map, so callers have to test for that before building
// a record from it.
QVariantMap byId(db::Database &db, qint64 iid)
{
    Query q(db, QStringLiteral("select * from y_dzblb where iid = :iid"));
    q.bind(QStringLiteral("iid"), iid).exec();
    const QList<QVariantMap> rows = readRecordRows(q);
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

} // namespace MedicalRecords
