/*
 * Prepares a database for the stock tests and puts goods, stock and document lines into it. SetUp
 * signs in an operator and creates tables that are absent, after which the helpers insert
 * catalogue and stock rows on the server and read quantities or counts back. Document lines take
 * another path: header() builds a header, and line() adds to the work table in the local database,
 * which leaves the server's stock as it is.
 */
#include "StockFixture.h"

#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

using namespace db;

Money cash(const char *text)
{
    // The parse result is dereferenced unchecked, so the text must be a valid amount, in Latin-1
    // characters.
    return *Money::parse(QString::fromLatin1(text));
}

void StockTest::SetUp()
{
    // The base set-up comes first because the table checks below already use server().
    DbTest::SetUp();
    Session::current().OperatorId = QStringLiteral("001");
    Session::current().OperatorNameForRecords = QStringLiteral("张三");
    // Goods, stock and suppliers belong to the goods catalogue; charge lines to
    // treatment charging. Made here only where those are not migrated yet.
    auto ensure = [&](const Table &t) {
        // An existing table is left as it is, so the column lists below count only where the table
        // is absent.
        if (!server().dialect().tableExists(server(), t.name)) createTable(server(), t);
    };
    ensure(Table{QStringLiteral("dd_spmcb"),
                 {id("iid"), text("spbh"), text("spmc"), text("xhgg"), text("dw"), money("jhdj").def("0"),
                  money("xsdj").def("0"), text("pyzjh"), text("sfkc"), text("sfzk"), text("fdmc"), text("lb"),
                  boolean("sfxz").defBool(false)}});
    ensure(Table{QStringLiteral("dd_kcb"),
                 {id("iid"), text("spbh"), text("spmc"), text("xhgg"), text("dw"), text("sppyzjh"),
                  real("kcsl").def("0"), money("dj").def("0"), money("kcje").def("0"), text("kczt"),
                  real("sx").def("50"), real("xx").def("10"), text("sfkc"), text("fdmc"),
                  boolean("sfxz").defBool(false)}});
    ensure(Table{QStringLiteral("dd_gysmcb"),
                 {id("iid"), text("gysbh"), text("gysmc"), text("gysdz"), text("lxr"), text("lxdh"), text("pyzjh")}});
    ensure(Table{QStringLiteral("xhpzh"),
                 {id("xhpzhid"), text("xhpzh"), text("spbh"), text("xmmc"), text("xhgg"), text("dw"), real("sl"),
                  money("dj"), money("xhje"), money("yhje"), money("yhhje"), real("kzk"), text("khkh"),
                  text("khmc"), date("dxhrq"), text("jsr"), text("klx"), text("sfcsk"), text("fdmc"), text("xhzt"),
                  text("sfkc")}});
}

void StockTest::addGoods(const QString &spbh, const QString &fdmc, const QString &jhdj, const char *sfkc,
                         std::optional<double> stock, const QString &spmc)
{
    // One price is bound to both jhdj and xsdj. A test that has to tell the two apart must update
    // xsdj afterwards.
    Query(server(), QStringLiteral("insert into dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, pyzjh, sfkc, fdmc) "
                                   "values(:spbh, :spmc, '10g', '盒', :jhdj, :jhdj, 'sp', :sfkc, :fdmc)"))
        .bind(QStringLiteral("spbh"), spbh)
        .bind(QStringLiteral("spmc"), spmc)
        .bind(QStringLiteral("jhdj"), *Money::parse(jhdj))
        .bind(QStringLiteral("sfkc"), QString::fromUtf8(sfkc))
        .bind(QStringLiteral("fdmc"), fdmc)
        .exec();
    if (!stock) return;
    // The status is stored as '正常' whatever the quantity, so a row made with -12 or 60 starts with
    // a status that its limits of 50 and 10 would not give.
    Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, xhgg, dw, kcsl, kczt, sx, xx, sfkc, fdmc, sfxz) "
                                   "values(:spbh, :spmc, '10g', '盒', :k, '正常', 50, 10, :sfkc, :fdmc, :f)"))
        .bind(QStringLiteral("spbh"), spbh)
        .bind(QStringLiteral("spmc"), spmc)
        .bind(QStringLiteral("k"), *stock)
        .bind(QStringLiteral("sfkc"), QString::fromUtf8(sfkc))
        .bind(QStringLiteral("fdmc"), fdmc)
        .bind(QStringLiteral("f"), false)
        .exec();
}

double StockTest::stockOf(const QString &spbh, const QString &fdmc)
{
    Query q(server(), QStringLiteral("select kcsl from dd_kcb where spbh = :s and fdmc = :f"));
    q.bind(QStringLiteral("s"), spbh).bind(QStringLiteral("f"), fdmc).exec();
    // -999 stands for a missing row, which keeps it apart from a stock of 0 and from the small
    // negative stocks used in tests.
    return q.next() ? q.real(QStringLiteral("kcsl")) : -999;
}

qint64 StockTest::count(const QString &sql, const QString &number)
{
    Query q(server(), sql);
    // Binds :n only for a number that is not empty, so SQL without that placeholder can be counted
    // too.
    if (!number.isEmpty()) q.bind(QStringLiteral("n"), number);
    q.exec();
    return scalarInt(q);
}

StockDocHeader StockTest::header(StockDocKind kind, const QString &number)
{
    StockDocHeader h;
    h.kind = kind;
    h.number = number;
    h.date = QStringLiteral("2026-12-14");
    h.partnerCode = QStringLiteral("G01");
    h.partnerName = QStringLiteral("同仁药业");
    h.contact = QStringLiteral("李四");
    h.phone = QStringLiteral("010-1234");
    h.address = QStringLiteral("北京");
    h.remark = QStringLiteral("首批");
    // A stock-out header keeps its default branch, and a test that needs one sets it itself.
    if (kind == StockDocKind::In) h.branch = QStringLiteral("分店1");
    return h;
}

void StockTest::line(StockDocKind kind, const StockDocHeader &h, const QString &spbh, double sl, const QString &dj,
                     const QString &je)
{
    StockWorkTable::NewLine l;
    l.spbh = spbh;
    l.spmc = QStringLiteral("当归");
    l.dw = QStringLiteral("克");
    l.sl = sl;
    l.dj = *Money::parse(dj);
    // An empty je means price times quantity: 2 at 1.5 gives 3.
    l.je = je.isEmpty() ? l.dj.times(sl) : *Money::parse(je);
    l.jhdj = GoodsLookup::purchasePrice(server(), spbh);
    StockWorkTable(local(), kind).addLine(h, l, QStringLiteral("张三"));
}
