#include "data/ClinicData.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QStringList>

namespace ClinicData {

namespace {

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈"
                                         "姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
const QString kGiven = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红梅鹏飞建国志文斌辉宇浩凯健俊帆帅旭宁晨琳雪");

// The few expressions the engines write differently; generator only.
struct Sql {
    bool pg;
    QDate first;

    // "insert ... select ... from <rows>" over i = 0 .. n-1.
    QString rows(int n) const
    {
        return pg ? QStringLiteral(" from generate_series(0, %1) as g(i)").arg(n - 1) : QStringLiteral(" from g");
    }
    QString with(int n) const
    {
        return pg ? QString()
                  : QStringLiteral("with recursive g(i) as (select 0 union all select i + 1 from g where i < %1) ").arg(n - 1);
    }
    QString pad(const QString &e, int w) const
    {
        return pg ? QStringLiteral("lpad((%1)::text, %2, '0')").arg(e).arg(w)
                  : QStringLiteral("substr('0000000000000000' || (%1), -%2, %2)").arg(e).arg(w);
    }
    QString text(const QString &e) const { return pg ? QStringLiteral("(%1)::text").arg(e) : QStringLiteral("(%1)").arg(e); }
    QString day(const QString &offset) const
    {
        return pg ? QStringLiteral("(date '%1' + (%2))").arg(Query::dateText(first), offset)
                  : QStringLiteral("date('%1', '+' || (%2) || ' days')").arg(Query::dateText(first), offset);
    }
    QString dayFrom(const QDate &d, const QString &offset) const
    {
        return pg ? QStringLiteral("(date '%1' + (%2))").arg(Query::dateText(d), offset)
                  : QStringLiteral("date('%1', '+' || (%2) || ' days')").arg(Query::dateText(d), offset);
    }
    // A time of that day, `seconds` after 08:00.
    QString time(const QString &dayExpr, const QString &seconds) const
    {
        return pg ? QStringLiteral("(%1 + time '08:00' + make_interval(secs => (%2)))").arg(dayExpr, seconds)
                  : QStringLiteral("datetime(%1, '+8 hours', '+' || (%2) || ' seconds')").arg(dayExpr, seconds);
    }
    QString yymmdd(const QString &dayExpr) const
    {
        return pg ? QStringLiteral("to_char(%1, 'YYMMDD')").arg(dayExpr)
                  : QStringLiteral("substr(strftime('%Y%m%d', %1), 3)").arg(dayExpr);
    }
    QString monthDay(const QString &dayExpr) const
    {
        return pg ? QStringLiteral("to_char(%1, 'MM-DD')").arg(dayExpr) : QStringLiteral("substr(%1, 6, 5)").arg(dayExpr);
    }
    QString money(const QString &e) const { return pg ? QStringLiteral("((%1)::numeric)").arg(e) : QStringLiteral("(%1)").arg(e); }
    QString real(const QString &e) const { return pg ? QStringLiteral("((%1)::float8)").arg(e) : QStringLiteral("(%1 * 1.0)").arg(e); }
    QString boolean(bool v) const { return pg ? (v ? QStringLiteral("true") : QStringLiteral("false")) : (v ? QStringLiteral("1") : QStringLiteral("0")); }

    QString name(const QString &i) const
    {
        return QStringLiteral("substr('%1', ((%3) % %4) + 1, 1) || substr('%2', ((%3) / 7 % %5) + 1, 1) || %6")
            .arg(kSurnames, kGiven, i)
            .arg(kSurnames.size())
            .arg(kGiven.size())
            .arg(text(QStringLiteral("(%1) % 1000").arg(i)));
    }
    QString surname(const QString &i) const
    {
        return QStringLiteral("substr('%1', ((%2) % %3) + 1, 1)").arg(kSurnames, i).arg(kSurnames.size());
    }
    using Query = db::Query;
};

void run(db::Database &db, const QString &sql)
{
    db::Query(db, sql).exec();
}

} // namespace

Scale Scale::small()
{
    Scale s;
    s.cards = 400;
    s.vouchers = 300;
    s.topUps = 600;
    s.goods = 200;
    s.stockLines = 400;
    s.records = 200;
    s.appointments = 200;
    s.days = 60;
    return s;
}

QString card(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }
QString phone(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString operatorId(int i) { return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')); }
QString operatorName(int i) { return QStringLiteral("操作员%1").arg(i + 1); }
QString branch(int i) { return QStringLiteral("分店%1").arg(i + 1); }
QString surname(int i) { return kSurnames.mid(i % kSurnames.size(), 1); }
QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

QDate dayOf(const Scale &s, int index, int count)
{
    return s.lastDay.addDays(-(s.days - 1) + qint64(index) * s.days / count);
}

void fill(db::Database &server, const Scale &s, bool analyse)
{
    Sql q{server.engine() == db::Engine::PostgreSQL, s.lastDay.addDays(-(s.days - 1))};
    const QString ops = QString::number(s.operators), brs = QString::number(s.branches);
    auto op = [&](const QString &i) { return q.pad(QStringLiteral("1 + (%1) % %2").arg(i, ops), 2); };
    auto opName = [&](const QString &i) { return QStringLiteral("'操作员' || %1").arg(q.text(QStringLiteral("1 + (%1) % %2").arg(i, ops))); };
    auto branchOf = [&](const QString &i) { return QStringLiteral("'分店' || %1").arg(q.text(QStringLiteral("1 + (%1) % %2").arg(i, brs))); };
    auto dayIdx = [&](const QString &i, int n) { return QStringLiteral("((%1) * %2 / %3)").arg(i).arg(s.days).arg(n); };

    db::Transaction t(server);

    // Operators and branches.
    for (int i = 0; i < s.operators; ++i)
        db::Query(server, QStringLiteral("insert into userk(dm, loginuser, pd, userid, fdmc) values(:dm, :n, '', :id, :fd)"))
            .bind(QStringLiteral("dm"), QStringLiteral("op%1").arg(i + 1))
            .bind(QStringLiteral("n"), operatorName(i))
            .bind(QStringLiteral("id"), operatorId(i))
            .bind(QStringLiteral("fd"), branch(i % s.branches))
            .exec();
    for (int i = 0; i < s.branches; ++i)
        db::Query(server, QStringLiteral("insert into x_fdmcb(fdmc) values(:fd)")).bind(QStringLiteral("fd"), branch(i)).exec();

    // Cards: birthdays of the year before the last day, so the first login of
    // the last day's year moves them all; a leap year, so 29 February is there.
    const QDate birthdayBase(2024, 1, 1);
    {
        const QString i = QStringLiteral("(i + 1)");
        const QString srcx = q.dayFrom(birthdayBase, QStringLiteral("i % 366"));
        run(server, q.with(s.cards) +
                        QStringLiteral("insert into fkb(khkh, khmc, sfzh, tell, bkrq, cvalue, ye, dbkrq, jsr, csrq, kzk, fd, klx, "
                                       "sfcsk, srcx, dzblbh, xb, addr, kdhzjf) select ") +
                        QStringList{q.pad(i, 8), q.name(i), QStringLiteral("'110101' || ") + q.pad(QStringLiteral("i * 7919 % 1000000000000"), 12),
                                    QStringLiteral("'139' || ") + q.pad(i, 8), q.time(q.day(dayIdx(i, s.cards)), QStringLiteral("i % 36000")),
                                    q.money(QStringLiteral("1000 + i % 9000")), q.money(QStringLiteral("1000 + (i % 5000) + 0.5")),
                                    q.day(dayIdx(i, s.cards)), opName(i),
                                    q.text(QStringLiteral("1950 + i % 50")) + QStringLiteral(" || '-' || ") + q.monthDay(srcx),
                                    QStringLiteral("10"), branchOf(i),
                                    QStringLiteral("case when i % 10 = 0 then '次卡' else '金卡' end"),
                                    QStringLiteral("case when i % 10 = 0 then '是' else '否' end"), srcx,
                                    QStringLiteral("'BL' || ") + q.pad(i, 8), QStringLiteral("case when i % 2 = 0 then '男' else '女' end"),
                                    QStringLiteral("'地址' || ") + q.text(i), q.real(QStringLiteral("i % 300"))}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.cards));
        // The card numbers above start at 1: "0000" stays the walk-in card.
    }
    for (const char *type : {"金卡", "次卡"})
        db::Query(server, QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values(:k, 1, 10, :f, :c)"))
            .bind(QStringLiteral("k"), QString::fromUtf8(type))
            .bind(QStringLiteral("f"), false)
            .bind(QStringLiteral("c"), QString::fromUtf8(type) == QStringLiteral("金卡"))
            .exec();

    // Goods and their stock rows, one branch each.
    {
        const QString i = QStringLiteral("i");
        const QString code = QStringLiteral("'SP' || ") + q.pad(i, 6);
        const QString name = QStringLiteral("'商品' || ") + q.surname(i) + QStringLiteral(" || ") + q.text(i);
        const QString model = QStringLiteral("'型号' || ") + q.text(QStringLiteral("i % 997"));
        const QString pinyin = QStringLiteral("'sp' || ") + q.text(i);
        run(server, q.with(s.goods) +
                        QStringLiteral("insert into dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, pyzjh, zdspbh, sfkc, sfzk, fdmc, sfxz) select ") +
                        QStringList{code, name, model, QStringLiteral("'个'"), q.money(QStringLiteral("10 + i % 90")),
                                    q.money(QStringLiteral("20 + i % 180")), pinyin, QStringLiteral("'01' || ") + q.pad(i, 6),
                                    QStringLiteral("case when i % 4 = 0 then '否' else '是' end"), QStringLiteral("'是'"),
                                    branchOf(i), q.boolean(false)}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.goods));
        run(server, q.with(s.goods) +
                        QStringLiteral("insert into dd_kcb(spbh, spmc, xhgg, dw, sppyzjh, kcsl, dj, kcje, kczt, sx, xx, sfkc, fdmc, sfxz) select ") +
                        QStringList{code, name, model, QStringLiteral("'个'"), pinyin, q.real(QStringLiteral("i % 100")),
                                    q.money(QStringLiteral("10 + i % 90")), q.money(QStringLiteral("(10 + i % 90) * (i % 100)")),
                                    QStringLiteral("'正常'"), QStringLiteral("50"), QStringLiteral("10"),
                                    QStringLiteral("case when i % 4 = 0 then '否' else '是' end"), branchOf(i), q.boolean(false)}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.goods));
    }

    // Treatment vouchers and their lines. Voucher v belongs to operator
    // v % operators; its number runs on per operator, unique within a day.
    const int lines = s.vouchers * s.linesPerVoucher;
    {
        const QString v = QStringLiteral("i");
        const QString day = q.day(dayIdx(v, s.vouchers));
        const QString number = QStringLiteral("'DZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(v) + QStringLiteral(" || ") +
                               q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5);
        const QString cardNo = q.pad(QStringLiteral("((i % %1) * 7919) % %1 + 1").arg(s.cards), 8);
        const QString member = q.name(QStringLiteral("((i % %1) * 7919) % %1 + 1").arg(s.cards));
        run(server, q.with(s.vouchers) +
                        QStringLiteral("insert into xhpzhhz(xhpzh, khkh, khmc, yhhje, xye, jsr, rq, yye, yhje, drq, xhzt, xhje, klx, sfcsk, "
                                       "fd, jsbh, jsxm, fdmc, czy) select ") +
                        QStringList{number, cardNo, member, q.money(QStringLiteral("50 + i % 200")), q.money(QStringLiteral("1000")), opName(v),
                                    q.time(day, QStringLiteral("i % 36000")), q.money(QStringLiteral("1100")), q.money(QStringLiteral("0")), day,
                                    QStringLiteral("case when i % 50 = 0 then '冲正消费' else '正常消费' end"),
                                    q.money(QStringLiteral("50 + i % 200")), QStringLiteral("'金卡'"), QStringLiteral("'否'"), branchOf(v),
                                    QStringLiteral("'J' || ") + q.pad(QStringLiteral("i % 40"), 2),
                                    QStringLiteral("'技师' || ") + q.surname(QStringLiteral("i % 40")), branchOf(v), opName(v)}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.vouchers));
        // Lines: line l of voucher l / linesPerVoucher.
        const QString per = QString::number(s.linesPerVoucher);
        const QString lv = QStringLiteral("(i / %1)").arg(per);
        const QString lday = q.day(dayIdx(lv, s.vouchers));
        const QString lnumber = QStringLiteral("'DZ' || ") + q.yymmdd(lday) + QStringLiteral(" || ") + op(lv) + QStringLiteral(" || ") +
                                q.pad(QStringLiteral("(%1 / %2) % 100000 + 1").arg(lv, ops), 5);
        const QString goodsNo = QStringLiteral("(i * 31) % %1").arg(s.goods);
        run(server, q.with(lines) +
                        QStringLiteral("insert into xhpzh(xhpzh, khkh, khmc, yye, xhje, xhrq, xye, jsr, yhl, yhhje, yhje, xmmc, dxhrq, xhzt, "
                                       "cpbz, sl, dj, kzk, klx, sfcsk, fd, jsbh, jsxm, spbh, xhgg, fdmc, sfkc, dw) select ") +
                        QStringList{lnumber, q.pad(QStringLiteral("((%1 % %2) * 7919) % %2 + 1").arg(lv).arg(s.cards), 8),
                                    q.name(QStringLiteral("((%1 % %2) * 7919) % %2 + 1").arg(lv).arg(s.cards)), q.money(QStringLiteral("1100")),
                                    q.money(QStringLiteral("10 + i % 40")), q.time(lday, QStringLiteral("%1 % 36000").arg(lv)),
                                    q.money(QStringLiteral("1000")), opName(lv), QStringLiteral("10"), q.money(QStringLiteral("10 + i % 40")),
                                    q.money(QStringLiteral("0")), QStringLiteral("'商品' || ") + q.surname(goodsNo) + QStringLiteral(" || ") + q.text(goodsNo),
                                    lday, QStringLiteral("case when %1 % 50 = 0 then '冲正消费' else '正常消费' end").arg(lv),
                                    QStringLiteral("'项目'"), q.real(QStringLiteral("1 + i % 3")), q.money(QStringLiteral("10 + i % 40")),
                                    QStringLiteral("10"), QStringLiteral("'金卡'"), QStringLiteral("'否'"), branchOf(lv),
                                    QStringLiteral("'J' || ") + q.pad(QStringLiteral("%1 % 40").arg(lv), 2),
                                    QStringLiteral("'技师' || ") + q.surname(QStringLiteral("%1 % 40").arg(lv)),
                                    QStringLiteral("'SP' || ") + q.pad(goodsNo, 6), QStringLiteral("'规格'"), branchOf(lv),
                                    QStringLiteral("case when i % 3 = 0 then '是' else '否' end"), QStringLiteral("'次'")}
                            .join(QStringLiteral(", ")) +
                        q.rows(lines));
    }

    // Top-up vouchers, one in twenty written at a card's issue.
    {
        const QString i = QStringLiteral("i");
        const QString day = q.day(dayIdx(i, s.topUps));
        const QString number = QStringLiteral("'CZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(i) + QStringLiteral(" || ") +
                               q.pad(QStringLiteral("(i / %1) % 10000 + 1").arg(ops), 4);
        const QString member = QStringLiteral("((i % %1) * 7907) % %1 + 1").arg(s.cards);
        run(server, q.with(s.topUps) +
                        QStringLiteral("insert into czpzb(czpzh, khkh, khmc, sfzh, yye, xye, czrq, czje, jsr, dczrq, xsje, fkbz, fd, sfcsk) select ") +
                        QStringList{number, q.pad(member, 8), q.name(member), QStringLiteral("''"), q.money(QStringLiteral("100")),
                                    q.money(QStringLiteral("100 + 100 * (1 + i % 10)")), q.time(day, QStringLiteral("i % 36000")),
                                    q.money(QStringLiteral("100 * (1 + i % 10)")), opName(i), day, q.money(QStringLiteral("100 * (1 + i % 10)")),
                                    QStringLiteral("case when i % 20 = 0 then '是' else '否' end"), branchOf(i),
                                    QStringLiteral("case when i % 10 = 0 then '是' else '否' end")}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.topUps));
    }

    // Stock documents: five lines a document, half stock-in and half stock-out.
    {
        const int docLines = s.stockLines / 2, docs = docLines / 5;
        for (const bool in : {true, false}) {
            const QString i = QStringLiteral("i");
            const QString day = q.day(dayIdx(i, docs));
            const QString number = QStringLiteral("'%1' || ").arg(in ? u"RK" : u"CK") + q.yymmdd(day) + QStringLiteral(" || ") + op(i) +
                                   QStringLiteral(" || ") + q.pad(QStringLiteral("(i / %1) % 10000 + 1").arg(ops), 4);
            const QString partner = QStringLiteral("'KH' || ") + q.pad(QStringLiteral("i % 500"), 4);
            const QString header = in ? QStringLiteral("insert into dd_rkhzb(ddbh, khbh, khmc, pyzjh, lxdh, sl, je, drq, czy, bzsm, htbh, fdmc) select ")
                                      : QStringLiteral("insert into dd_ckhzb(xsdh, khbh, khmc, pyzjh, lxdh, sl, je, drq, czy, bzsm, htbh, ddbh) select ");
            run(server, q.with(docs) + header +
                            QStringList{number, partner, QStringLiteral("'客户' || ") + q.surname(i), QStringLiteral("'kh'"),
                                        QStringLiteral("'138' || ") + q.pad(QStringLiteral("i % 500"), 8), q.real(QStringLiteral("5")),
                                        q.money(QStringLiteral("100 + i % 100")), day, opName(i), QStringLiteral("'备注'"),
                                        QStringLiteral("'HT' || ") + q.text(i), in ? branchOf(i) : QStringLiteral("'DD' || ") + q.text(i)}
                                .join(QStringLiteral(", ")) +
                            q.rows(docs));
            const QString d = QStringLiteral("(i / 5)");
            const QString lday = q.day(dayIdx(d, docs));
            const QString lnumber = QStringLiteral("'%1' || ").arg(in ? u"RK" : u"CK") + q.yymmdd(lday) + QStringLiteral(" || ") + op(d) +
                                    QStringLiteral(" || ") + q.pad(QStringLiteral("(%1 / %2) % 10000 + 1").arg(d, ops), 4);
            const QString goodsNo = QStringLiteral("(i * 17) % %1").arg(s.goods);
            const QString line = in ? QStringLiteral("insert into dd_rkmxb(ddbh, khbh, khmc, lxdh, spbh, spmc, xhgg, dw, sl, dj, je, czy, drq, bzsm, fdmc) select ")
                                    : QStringLiteral("insert into dd_ckmxb(xsdh, khbh, khmc, lxdh, spbh, spmc, xhgg, dw, sl, dj, je, czy, drq, bzsm, ddbh) select ");
            run(server, q.with(docLines) + line +
                            QStringList{lnumber, QStringLiteral("'KH' || ") + q.pad(QStringLiteral("%1 % 500").arg(d), 4),
                                        QStringLiteral("'客户' || ") + q.surname(d), QStringLiteral("'138' || ") + q.pad(QStringLiteral("%1 % 500").arg(d), 8),
                                        QStringLiteral("'SP' || ") + q.pad(goodsNo, 6),
                                        QStringLiteral("'商品' || ") + q.surname(goodsNo) + QStringLiteral(" || ") + q.text(goodsNo),
                                        QStringLiteral("'型号' || ") + q.text(QStringLiteral("%1 % 997").arg(goodsNo)), QStringLiteral("'个'"),
                                        q.real(QStringLiteral("1")), q.money(QStringLiteral("20")), q.money(QStringLiteral("20")), opName(d),
                                        lday, QStringLiteral("'备注'"), in ? branchOf(d) : QStringLiteral("'DD' || ") + q.text(d)}
                                .join(QStringLiteral(", ")) +
                            q.rows(docLines));
        }
    }

    // Medical records and appointments.
    {
        const QString i = QStringLiteral("(i + 1)");
        const QString day = q.day(dayIdx(QStringLiteral("i"), s.records));
        run(server, q.with(s.records) +
                        QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm, kbrq, xb, lxdh, ysxm, pyxm) select ") +
                        QStringList{QStringLiteral("'DZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(QStringLiteral("i")) + QStringLiteral(" || ") +
                                        q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5),
                                    QStringLiteral("'BL' || ") + q.pad(i, 8), q.pad(i, 8), q.name(i), q.time(day, QStringLiteral("i % 36000")),
                                    QStringLiteral("'男'"), QStringLiteral("'139' || ") + q.pad(i, 8), opName(QStringLiteral("i")), QStringLiteral("'py'")}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.records));
        const QString aday = q.day(dayIdx(QStringLiteral("i"), s.appointments));
        run(server, q.with(s.appointments) +
                        QStringLiteral("insert into x_yyb(djh, khkh, khmc, tell, yysj, drq, jsbh, jsxm, czy, sfjs, fdmc) select ") +
                        QStringList{QStringLiteral("'YY' || ") + q.yymmdd(aday) + QStringLiteral(" || ") + op(QStringLiteral("i")) + QStringLiteral(" || ") +
                                        q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5),
                                    q.pad(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards), 8),
                                    q.name(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards)),
                                    QStringLiteral("'139' || ") + q.pad(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards), 8),
                                    q.time(aday, QStringLiteral("i % 36000")), aday, QStringLiteral("'J01'"), QStringLiteral("'技师'"),
                                    opName(QStringLiteral("i")), QStringLiteral("case when i % 3 = 0 then '否' else '是' end"),
                                    branchOf(QStringLiteral("i"))}
                            .join(QStringLiteral(", ")) +
                        q.rows(s.appointments));
    }
    t.commit();
    if (!analyse) return;
    if (!q.pg) {
        run(server, QStringLiteral("analyze"));
        return;
    }
    // Vacuumed as well: a trigram index keeps rows inserted in bulk in a
    // pending list, which every search reads through until a vacuum merges it.
    // Only this schema's tables: the server may hold other databases' data.
    db::Query tables(server, QStringLiteral("select string_agg(quote_ident(tablename), ', ') from pg_tables "
                                            "where schemaname = current_schema()"));
    tables.exec();
    if (tables.next()) run(server, QStringLiteral("vacuum (analyze) ") + tables.text(0));
}

} // namespace ClinicData
