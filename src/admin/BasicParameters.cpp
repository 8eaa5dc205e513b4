/*
 * Stores the clinic's basic parameters in two places: company data, print choice and paper go into
 * Settings and are saved at once, while payment methods, staff, unit data and phrases are rows of
 * the database passed in. The functions that take typed text check it first and answer with a
 * message to show. An empty message means success, except from saveUnitInfo, which has a text for
 * both results. Only saveUnitInfo turns a database error into a message; elsewhere the exception
 * reaches the caller.
 */
#include "admin/BasicParameters.h"

#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"

using db::Query;

void BasicParameters::saveCompany(Settings &s, const QString &name, const QString &address, const QString &phone)
{
    s.CompanyName = name;
    s.CompanyAddress = address;
    s.CompanyPhone = phone;
    s.SaveSettings();
}

void BasicParameters::savePrintOnSave(Settings &s, bool on)
{
    s.PrintOnSave = on ? QStringLiteral("是") : QStringLiteral("否 ");
    s.SaveSettings();
}

void BasicParameters::savePaper(Settings &s, const QString &choice)
{
    // Paper and lines per page belong together and are changed as a pair, so the page length
    // cannot be left over from another paper.
    static const struct {
        const char *choice;
        const char *lines;
    } papers[] = {{"3", "5"}, {"2", "10"}, {"1", "280"}};
    // The choices differ from each other, so at most one entry matches and the settings are saved
    // at most once: "2" stores paper 2 with 10 lines, while "4" matches nothing and saves nothing.
    for (const auto &p : papers) {
        if (choice != QLatin1String(p.choice)) continue;
        s.PaperChoice = QLatin1String(p.choice);
        s.StockDocLinesPerPage = QLatin1String(p.lines);
        s.SaveSettings();
    }
}

QString BasicParameters::addPaymentMethod(db::Database &db, const QString &method)
{
    // Trimmed before both the lookup and the insert, so a method typed with blanks around it
    // counts as the one already stored.
    const QString m = method.trimmed();
    if (m.isEmpty()) return QStringLiteral("收款方式不能为空！");
    Query c(db, QStringLiteral("select count(*) from tb_skfsb where skfs = :s"));
    c.bind(QStringLiteral("s"), m).exec();
    if (db::scalarInt(c) > 0) return QStringLiteral("存在相同的收款方式！");
    Query(db, QStringLiteral("insert into tb_skfsb(skfs) values(:s)")).bind(QStringLiteral("s"), m).exec();
    return QString();
}

QStringList BasicParameters::paymentMethods(db::Database &db)
{
    QStringList out;
    // The sort expression comes from the dialect, because SQLite and PostgreSQL do not order text
    // alike by themselves.
    Query q(db, QStringLiteral("select skfs from tb_skfsb order by ") + db.dialect().orderByText(QStringLiteral("skfs")));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("skfs"));
    return out;
}

// Adds a staff member or overwrites the one with the same number. The checks run in order and the
// first that fails gives the message, before anything is read or written. The number is trimmed,
// but the password is taken exactly as typed.
QString BasicParameters::saveStaff(db::Database &db, const StaffInput &in)
{
    const QString number = in.number.trimmed();
    if (number.isEmpty()) return QStringLiteral("员工编号不为空！");
    if (in.password.isEmpty()) return QStringLiteral("密码不为空！");
    if (in.password != in.confirmation) return QStringLiteral("两个输入密码不相同");
    // The rights are one joined text: both boxes give "新增修改查询", one box gives its own word, none
    // leaves it empty.
    QString rights;
    if (in.maintain) rights += QStringLiteral("新增修改");
    if (in.query) rights += QStringLiteral("查询");

    Query c(db, QStringLiteral("select count(*) from tb_ygxxb where ygbh = :n"));
    c.bind(QStringLiteral("n"), number).exec();
    // A number already in use is no error: the row is updated, and its name, password, initials
    // and rights are all replaced.
    const bool exists = db::scalarInt(c) > 0;
    // Both statements use the same six placeholders, so the single chain of binds below fits
    // either; a column added to one must be added to the other.
    Query q(db, exists ? QStringLiteral("update tb_ygxxb set ygxm = :x, zw = :z, mm = :m, pyzjh = :p, qxmc = :q "
                                        "where ygbh = :n")
                       : QStringLiteral("insert into tb_ygxxb(ygbh, ygxm, zw, mm, pyzjh, qxmc) "
                                        "values(:n, :x, :z, :m, :p, :q)"));
    q.bind(QStringLiteral("n"), number)
        .bind(QStringLiteral("x"), in.name)
        .bind(QStringLiteral("z"), QStringLiteral(""))
        .bind(QStringLiteral("m"), PasswordHash::hash(in.password))
        .bind(QStringLiteral("p"), in.initials)
        .bind(QStringLiteral("q"), rights)
        .exec();
    return QString();
}

// Takes the five values by position: address, telephone, QQ, e-mail and fax columns in the order
// of the statement. A shorter list is accepted, since QStringList::value gives an empty string
// past the end. The update has no where clause and relies on the table holding one row.
QString BasicParameters::saveUnitInfo(db::Database &db, const QStringList &v)
{
    try {
        Query(db, QStringLiteral("update tb_bgsxxb set bgsdz = :a, bgsdh = :b, bgsqq = :c, bgsemail = :d, bgscz = :e"))
            .bind(QStringLiteral("a"), v.value(0))
            .bind(QStringLiteral("b"), v.value(1))
            .bind(QStringLiteral("c"), v.value(2))
            .bind(QStringLiteral("d"), v.value(3))
            .bind(QStringLiteral("e"), v.value(4))
            .exec();
    } catch (const db::DbError &) {
        return QStringLiteral("修改失败！");
    }
    return QStringLiteral("修改成功！");
}

namespace {
// Runs the query itself, so a caller must bind its values first and must select iid, bz and nr.
QList<BasicParameters::Phrase> readPhrases(Query &q)
{
    QList<BasicParameters::Phrase> out;
    q.exec();
    while (q.next())
        out << BasicParameters::Phrase{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("bz")),
                                       q.text(QStringLiteral("nr"))};
    return out;
}
}

QList<BasicParameters::Phrase> BasicParameters::phrases(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    // iid comes last so that phrases with equal category and text keep a fixed order between
    // calls.
    Query q(db, QStringLiteral("select iid, bz, nr from dd_fzb order by %1, %2, iid")
                    .arg(d.orderByText(QStringLiteral("bz")), d.orderByText(QStringLiteral("nr"))));
    return readPhrases(q);
}

QList<BasicParameters::Phrase> BasicParameters::phrasesOf(db::Database &db, const QString &category)
{
    const db::Dialect &d = db.dialect();
    // A blank category means no filter. The result is then sorted by text across all categories,
    // unlike phrases(), which sorts by category first.
    if (category.trimmed().isEmpty()) {
        Query q(db, QStringLiteral("select iid, bz, nr from dd_fzb order by %1, iid").arg(d.orderByText(QStringLiteral("nr"))));
        return readPhrases(q);
    }
    Query q(db, QStringLiteral("select iid, bz, nr from dd_fzb where bz = :b order by %1, iid")
                    .arg(d.orderByText(QStringLiteral("nr"))));
    // Trimmed as addPhrase trims it when storing, so the comparison finds the same text.
    q.bind(QStringLiteral("b"), category.trimmed());
    return readPhrases(q);
}

// Both texts are stored trimmed. There is no lookup for an equal phrase as in addPaymentMethod, so
// the same text can be stored twice under different iids.
QString BasicParameters::addPhrase(db::Database &db, const QString &category, const QString &text)
{
    if (category.trimmed().isEmpty()) return QStringLiteral("标志不能为空！");
    if (text.trimmed().isEmpty()) return QStringLiteral("内容不能为空！");
    Query(db, QStringLiteral("insert into dd_fzb(bz, nr) values(:b, :n)"))
        .bind(QStringLiteral("b"), category.trimmed())
        .bind(QStringLiteral("n"), text.trimmed())
        .exec();
    return QString();
}

void BasicParameters::removePhrase(db::Database &db, qint64 iid)
{
    // Deletes by iid because category and text may repeat; an iid that matches no row deletes
    // nothing.
    Query(db, QStringLiteral("delete from dd_fzb where iid = :i")).bind(QStringLiteral("i"), iid).exec();
}
