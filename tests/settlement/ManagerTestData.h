/*
 * Fills the test server with a small day of trade whose figures can be added up by hand. A derived
 * test calls addDay() once its database is up; nothing here runs by itself. Bills and their item
 * lines come from two tables of literals, and the remaining tables are filled by single inserts
 * through exec(). Rows in different tables belong together through plain values such as the bill
 * numbers, the unit D01, staff names and item names, so a literal changed in one place has to be
 * changed in its partners too.
 */
#pragma once

#include "core/Dates.h"
#include "core/Money.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QDateTime>

// A day of settled bills: cash, card, credit account (later repaid), a debt
// (repaid), a gift, two returns and commissions, plus an old bill.
class ManagerTestData : public DbTest {
protected:
    static QDate today() { return QDate::currentDate(); }

    void addDay()
    {
        // In these bills xsje is the sum of bt, cb and qt: for B1, 10 + 20 + 70 = 100. Amounts
        // stay text so that m() makes Money of them with no double in between.
        struct Bill {
            const char *lsh, *fjh, *jzfs, *jzr, *khkh, *xsje, *zkhje, *bt, *cb, *qt, *fp, *zj, *yh;
            int rs, daysAgo;
        };
        // Today's four bills come to 380 in xsje, 350 in zkhje and 9 in rs. B5 lies 40 days back,
        // so a date range that reaches it adds 999 to both amounts.
        const Bill bills[] = {
            {"B1", "A01", "现金结帐", "张三", "", "100", "90", "10", "20", "70", "90", "0", "1.25", 2, 0},
            {"B2", "A02", "储值卡结帐", "李四", "800001", "200", "180", "20", "40", "140", "180", "12.5", "0", 3, 0},
            {"B3", "A03", "签单", "张三", "D01", "50", "50", "5", "10", "35", "50", "0", "0", 3, 0},
            {"B4", "A04", "欠款结帐", "李四", "X9", "30", "30", "3", "6", "21", "30", "0", "0", 1, 0},
            {"B5", "A01", "现金结帐", "张三", "", "999", "999", "0", "0", "999", "0", "0", "0", 1, 40},
        };
        for (const Bill &b : bills) {
            const QDate day = today().addDays(-b.daysAgo);
            // A placeholder that occurs twice is bound once: :l fills reallsh and sgdh, :f fills
            // fjh and fjmc, :t fills djsj and jzsj.
            db::Query q(server(), QStringLiteral(
                                      "insert into ftxhhzb(reallsh, fjh, fjmc, jzfs, jzr, khkh, xsje, zkhje, btje, cbje, "
                                      "qtje, fpje, zjje, sgsryhje, rs, djrq, djsj, jzsj, nyf, sgdh) values(:l, :f, :f, :j, "
                                      ":r, :k, :x, :z, :bt, :cb, :qt, :fp, :zj, :yh, :rs, :d, :t, :t, :n, :l)"));
            q.bind("l", b.lsh).bind("f", b.fjh).bind("j", QString::fromUtf8(b.jzfs)).bind("r", QString::fromUtf8(b.jzr));
            q.bind("k", b.khkh).bind("x", m(b.xsje)).bind("z", m(b.zkhje)).bind("bt", m(b.bt)).bind("cb", m(b.cb));
            q.bind("qt", m(b.qt)).bind("fp", m(b.fp)).bind("zj", m(b.zj)).bind("yh", m(b.yh)).bind("rs", b.rs);
            q.bind("d", day).bind("t", QDateTime(day, QTime(12, 30))).bind("n", day.toString("yyyyMM")).exec();
        }

        struct Line {
            int iid;
            const char *lsh, *fjh, *xmmc, *xmmcbz, *dl, *xl, *sl, *price, *xsje, *zkhje, *bz;
        };
        // Lines need not add up to their bill: B4 stands at 30 but has one line of 5, and B5 has
        // none. The gift on B2 has a quantity of 3 at 5, yet both its amounts are 0.
        const Line lines[] = {
            {1, "B1", "A01", "足疗", "足疗", "服务", "1足浴", "2", "50", "100", "90", ""},
            {2, "B2", "A02", "推拿", "推拿", "服务", "2按摩", "1", "200", "200", "180", ""},
            {3, "B2", "A02", "茶水", "茶水(赠送)", "商品", "3饮料", "3", "5", "0", "0", "赠送"},
            {4, "B3", "A03", "足疗", "足疗", "服务", "1足浴", "1", "50", "50", "50", "签单转S--> 现金结帐"},
            {5, "B4", "A04", "茶水", "茶水", "商品", "3饮料", "1", "5", "5", "5", "欠款结帐转F--> 现金结帐"},
        };
        for (const Line &l : lines) {
            db::Query q(server(), QStringLiteral("insert into ftxhmxb(iid, reallsh, fjh, fjmc, xmmc, xmmcbz, dl, xl, sl, "
                                                 "yfhdj, xsje, zkhje, bz, djrq, djsj, jzsj, jzr, dw, zkd) values(:i, "
                                                 ":l, :f, :f, :x, :xb, :dl, :xl, :sl, :p, :s, :z, :bz, :d, :t, :t, "
                                                 ":r, :dw, 10)"));
            q.bind("i", l.iid).bind("l", l.lsh).bind("f", l.fjh).bind("x", QString::fromUtf8(l.xmmc));
            q.bind("xb", QString::fromUtf8(l.xmmcbz)).bind("dl", QString::fromUtf8(l.dl)).bind("xl", QString::fromUtf8(l.xl));
            q.bind("sl", QString::fromLatin1(l.sl).toDouble()).bind("p", m(l.price)).bind("s", m(l.xsje));
            q.bind("z", m(l.zkhje)).bind("bz", QString::fromUtf8(l.bz)).bind("d", today());
            q.bind("t", QDateTime(today(), QTime(12, 0))).bind("r", QString::fromUtf8("张三"))
                .bind("dw", QString::fromUtf8("次"))
                .exec();
        }

        exec("insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) values('A01', :a, 50, 1, 50, '', "
             "'B1', :b, :d)",
             "足疗", "顾客不满意");
        exec("insert into tdlsbr(fjh, xmmc, yfhdj, sl, je, sgdh, reallsh, bz, djsj) values('A02', :a, 10, 2, 20, '', "
             "'B2', :b, :d)",
             "果盘", "点错");
        // One commission is dated yesterday: today alone gives 10 + 8 = 18, both days give 23.
        exec("insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, xmdj) values(:a, :b, 1, 5, 5, :y, 50)", "王技师",
             "足疗");
        exec("insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, xmdj) values(:a, :b, 2, 5, 10, :d, 50)", "王技师",
             "足疗");
        exec("insert into ygtcb(ygxm, xmmc, sl, dwtcje, ztcje, rq, xmdj) values(:a, :b, 1, 8, 8, :d, 200)", "赵技师",
             "推拿");
        // D01 is the khkh of bill B3; D02 has no bill, so it is the unit without figures.
        exec("insert into qddwb(dwbh, dwmc) values('D01', :a)", "一号单位");
        exec("insert into qddwb(dwbh, dwmc) values('D02', :a)", "二号单位");
        exec("insert into fwydjb(ygxm, bmmc) values(:a, :b)", "王技师", "一部");
        exec("insert into fwydjb(ygxm, bmmc) values(:a, :b)", "赵技师", "二部");
        exec("insert into userk(dm, loginuser) values('01', :a)", "张三");
        exec("insert into userk(dm, loginuser) values('02', :a)", "李四");
        exec("insert into sfxmb(xmmc, dl, xl) values(:a, :b, '1足浴')", "足疗", "服务");
        exec("insert into sfxmb(xmmc, dl, xl) values(:a, :b, '3饮料')", "茶水", "商品");
    }

private:
    // The parse result is dereferenced unchecked, so the text must be a valid amount.
    static Money m(const char *s) { return *Money::parse(QString::fromLatin1(s)); }
    // Runs `sql` with :a, :b and the dates :d (today) and :y (yesterday) where it names them.
    void exec(const char *sql, const char *a, const char *b = nullptr)
    {
        const QString text = QString::fromUtf8(sql);
        db::Query q(server(), text);
        q.bind("a", QString::fromUtf8(a));
        if (b) q.bind("b", QString::fromUtf8(b));
        // A plain substring search: a placeholder such as :dw would count as :d as well.
        if (text.contains(":d")) q.bind("d", today());
        if (text.contains(":y")) q.bind("y", today().addDays(-1));
        q.exec();
    }
};
