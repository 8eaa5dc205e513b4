/*
 * Turns the typed boxes of a card issue into stored rows. The check step validates the form, fills
 * empty boxes with defaults in the caller's own copy and hands back the member type's rule; the
 * issue step then takes that same form and rule, so it has to run after a check that refused
 * nothing. Both steps read dates and amounts through the same parsers, so text accepted by the
 * first can be read by the second. The database reference is the only state kept between calls.
 */
#include "members/CardIssue.h"

#include "core/TypedNumber.h"
#include "core/CommonRoutines.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardQueries.h"
#include "members/CardRules.h"
#include "members/MemberPhoto.h"
#include "members/MemberTypes.h"
#include "members/TopUpVouchers.h"

#include <QRegularExpression>

using db::Query;

namespace {
const QString kSystem = QStringLiteral("系统");
}

std::optional<QDateTime> CardIssue::parseDateTime(const QString &text)
{
    // Single-digit months, days and hours match, and so does a time without seconds, but an hour
    // alone does not: "2026-9-1 8:30" is taken, "2026-9-1 8" is not.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The pattern only counts digits, so "2026-02-30" matches it and is turned away here by the
    // calendar.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    // Without a time the result is midnight. Missing seconds are captured as empty text, which
    // toInt reads as 0, so "8:30" becomes 08:30:00.
    const QTime t = m.captured(4).isEmpty() ? QTime(0, 0)
                                            : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!t.isValid()) return std::nullopt;
    return QDateTime(d, t);
}

std::optional<QDate> CardIssue::birthdayInYear(const QString &birthDate, int year)
{
    const auto born = parseDateTime(birthDate);
    if (!born) return std::nullopt;
    const QDate b = born->date();
    QDate d(year, b.month(), b.day());
    // Born 1992-02-29: 2028 keeps the 29th, while 2026 has no such day and gives 2026-02-28.
    if (!d.isValid() && b.month() == 2 && b.day() == 29) d = QDate(year, 2, 28);
    return d;
}

std::optional<Money> CardIssue::parseAmount(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m || m->isNegative() || !TypedNumber::isToTheFen(text)) return std::nullopt;
    return m;
}

// Tests the same conditions as parseAmount, split up so that each gets its own message. The two
// must change together: check dereferences parseAmount's result on the strength of no refusal
// here. Zero passes both.
std::optional<QString> CardIssue::amountRefusal(const QString &text, const QString &box)
{
    const auto m = Money::parse(text);
    if (!m || m->isNegative()) return box + QStringLiteral("不对，请输入不小于零的数字！");
    if (!TypedNumber::isToTheFen(text)) return PastTheFenMessage(box);
    return std::nullopt;
}

QString CardIssue::failureMessage(CardKind kind)
{
    return kind == CardKind::StoredValue ? QStringLiteral("发卡失败，请核对一下数据后，再重新发卡")
                                         : QStringLiteral("操作失败，请核对一下数据后，再重新办卡");
}

// The amount is shown as it stands in the box, not reformatted; a count card's message leaves it
// out because its amount is visits, not money.
QString CardIssue::successMessage(const CardIssueForm &form)
{
    if (form.kind == CardKind::Count) return QStringLiteral("发卡成功!");
    return QStringLiteral("您的卡存金额为:") + form.amount + QStringLiteral("\n\r\n\r     发卡成功!");
}

QString CardIssue::defaultCardPassword()
{
    const Settings &s = Settings::instance();
    // The card default is the manual-discount default unless set on its own.
    return s.DefaultCardPassword.isEmpty() ? s.DefaultDiscountPassword : s.DefaultCardPassword;
}

std::optional<CardIssue::Refusal> CardIssue::check(CardIssueForm &f, TypeRule &rule) const
{
    // The defaults go into the caller's form because issue reads the boxes again: an empty cash or
    // amount box would have no parsable value there.
    if (f.staffCommission.trimmed().isEmpty()) f.staffCommission = QStringLiteral("0");
    if (!f.birthDate.trimmed().isEmpty() && !parseDateTime(f.birthDate))
        return Refusal{QStringLiteral("出生日期格式不对！格式如：1990-09-10"), QStringLiteral("提示"), Focus::BirthDate};
    if (f.cash.trimmed().isEmpty()) f.cash = QStringLiteral("0");
    if (f.amount.trimmed().isEmpty()) f.amount = QStringLiteral("0");

    // Length, emptiness and the duplicate search all use the trimmed number, which is also what
    // issue stores, so surrounding spaces neither count towards the 20 nor make a number look new.
    const QString card = f.cardNumber.trimmed();
    if (card.size() > 20) return Refusal{QStringLiteral("卡号长度不能超过20位"), QStringLiteral("提示"), Focus::CardNumber};
    if (card.isEmpty()) return Refusal{QStringLiteral("客户卡号不能为空！"), kSystem, Focus::CardNumber};
    if (f.memberType.isEmpty())
        return Refusal{f.kind == CardKind::StoredValue ? QStringLiteral("请选择会员类型") : QStringLiteral("请先选择会员类型！"),
                       QStringLiteral("提示"), Focus::MemberType};
    if (const auto refusal = branchRefusal(db_, f.branch)) return Refusal{*refusal, kSystem, Focus::Branch};

    Query dup(db_, QStringLiteral("select count(*) from fkb where khkh = :kvq1"));
    dup.bind(QStringLiteral("kvq1"), card).exec();
    if (db::scalarInt(dup) != 0) return Refusal{QStringLiteral("卡号不能重复！"), kSystem, Focus::CardNumber};

    if (f.name.trimmed().isEmpty()) f.name = f.cardNumber;

    // One box serves both kinds of card, as money or as visits, so its refusal has to name the one
    // on screen.
    const QString unit = f.kind == CardKind::StoredValue ? QStringLiteral("可消费金额") : QStringLiteral("可消费次数");
    if (const auto r = amountRefusal(f.cash, QStringLiteral("收现金额")))
        return Refusal{*r, QStringLiteral("提示"), Focus::Cash};
    if (const auto r = amountRefusal(f.amount, unit)) return Refusal{*r, QStringLiteral("提示"), Focus::Amount};
    // Both values are present from here on, since amountRefusal has just passed the same texts.
    const auto cash = parseAmount(f.cash);
    const auto amount = parseAmount(f.amount);
    if (f.kind == CardKind::StoredValue && amount->isZero())
        return Refusal{QStringLiteral("储值卡可消费金额不能为零"), QStringLiteral("提示"), Focus::Amount};
    // A count card with 0 cash and 0 visits takes nothing, so it may be of the walk-in type; with
    // 10 visits and no cash it already counts as taking money and is refused.
    const bool takesMoney = f.kind == CardKind::StoredValue || !cash->isZero() || !amount->isZero();
    if (const auto refusal = walkInRefusal(db_, f.memberType, takesMoney))
        return Refusal{*refusal, QStringLiteral("提示"), Focus::MemberType};
    if (!parseDateTime(f.issueDate))
        return Refusal{QStringLiteral("办卡日期格式不对！格式如：2026-09-10 08:30:00"), QStringLiteral("提示"),
                       Focus::IssueDate};
    if (!f.expiry.trimmed().isEmpty() && !parseDateTime(f.expiry))
        return Refusal{QStringLiteral("有效期格式不对！格式如：2027-09-10"), QStringLiteral("提示"), Focus::Expiry};
    // The commission is read only for a stored-value card with a staff member chosen, the same
    // condition as withStaff in issue. In other cases the box is ignored, whatever it holds.
    if (f.kind == CardKind::StoredValue && !f.staffName.isEmpty())
        if (const auto r = amountRefusal(f.staffCommission, QStringLiteral("提成金额")))
            return Refusal{*r, QStringLiteral("提示"), Focus::None};

    // Looked up last, so the caller's rule is filled only when nothing was refused; after a
    // refusal it still has its earlier values.
    const auto type = MemberTypes::find(db_, f.memberType);
    if (!type) return Refusal{QStringLiteral("请选择会员类型"), QStringLiteral("提示"), Focus::MemberType};
    rule.discount = type->Zk.value_or(10.0);
    rule.needsPassword = type->Sfymm;
    return std::nullopt;
}

std::optional<QString> CardIssue::branchRefusal(db::Database &db, const QString &branch)
{
    // An empty box is a branch list that could not be read (the server was
    // down when the screen opened): no more a branch than "所有".
    const bool empty = branch.trimmed().isEmpty();
    // A named branch passes without a query. The count below only decides which refusal to give.
    if (!empty && branch != CardQueries::AllBranches) return std::nullopt;
    // The "所有" entry is left out of the count: a list holding nothing else has no branch to
    // choose, and the user is sent to the settings instead of being told to pick one.
    Query q(db, QStringLiteral("select count(*) from x_fdmcb where fdmc <> :all"));
    q.bind(QStringLiteral("all"), CardQueries::AllBranches).exec();
    if (db::scalarInt(q) == 0) return FillFirstMessage(QStringLiteral("其它参数设置"), QStringLiteral("分店"));
    return empty ? QStringLiteral("分店名称不能为空") : QStringLiteral("分店名称不能为所有");
}

std::optional<QString> CardIssue::walkInRefusal(db::Database &db, const QString &memberType, bool takesMoney)
{
    if (!takesMoney || memberType.trimmed() != MemberTypes::WalkInMemberType) return std::nullopt;
    // Counts the types other than walk-in, so that the advice can be followed: choose another one
    // if there is any, otherwise add one first.
    Query q(db, QStringLiteral("select count(*) from fyklxb where Klx <> :k"));
    q.bind(QStringLiteral("k"), MemberTypes::WalkInMemberType).exec();
    const QString why = QStringLiteral("无卡会员是非会员消费的类型，办卡收钱后消费时不会扣卡，");
    if (db::scalarInt(q) == 0) return why + FillFirstMessage(QStringLiteral("会员类型设置"), QStringLiteral("会员类型"));
    return why + QStringLiteral("请选择其它会员类型");
}

std::optional<CardIssue::Refusal> CardIssue::checkPassword(const QString &entered, const QString &confirmed)
{
    // Either entry being too long is enough to refuse; exactly 7 characters still pass.
    if (entered.size() > 7 || confirmed.size() > 7)
        return Refusal{QStringLiteral("密码长度错误(不能超过7位),请重输！"), QStringLiteral("IC工资卡系统"), Focus::None};
    return std::nullopt;
}

// Parses the form again, holds the member type, then writes the card row first because the later
// rows need its iid. The result starts as a failure and turns into a success only after the
// commit, so an early return or an exception needs no clean-up beyond the voucher number.
CardIssue::Outcome CardIssue::issue(const CardIssueForm &f, const TypeRule &rule, const QString &password,
                                     const QByteArray &photo) const
{
    Outcome out;
    out.message = failureMessage(f.kind);
    const Session &s = Session::current();
    const bool stored = f.kind == CardKind::StoredValue;
    const QString card = f.cardNumber.trimmed();
    const QString name = f.name.trimmed();
    try {
        const auto cash = parseAmount(f.cash);
        const auto amount = parseAmount(f.amount);
        const auto issued = parseDateTime(f.issueDate);
        // Stops before the transaction opens when a box does not parse; the throw takes the same
        // way out as a database failure.
        if (!cash || !amount || !issued) throw db::DbError(out.message);
        // Count cards too carry the chosen branch, which a later top-up takes
        // as the card's own; the workstation's branch code is no such branch.
        const QString branch = f.branch;
        const QString hash = CardRules::passwordHash(password);
        const QDate today = QDate::currentDate();

        db::Transaction t(db_);
        // A type renamed or deleted since the checks would leave the card with
        // none, and one whose password rule changed was asked by the wrong rule.
        const auto type = MemberTypes::hold(db_, t, f.memberType);
        // Compares with the rule that check handed back, because the password in hand was obtained
        // under that rule. Returning here leaves nothing behind, as no row has been written yet.
        if (!type || type->Sfymm != rule.needsPassword) {
            out.message = MemberTypes::typeChangedMessage();
            return out;
        }
        Query fkb(db_, QStringLiteral(
            "insert into fkb(khkh,khmc,sfzh,tell,bkrq,cvalue,mm,ye,dbkrq,jsr,csrq,kzk,fd,kbz,bzsm,klx,ygxm,ygtcje,xb,nl,zy,"
            "jg,hyzk,whcd,sfzhr,yzbm,gzdw,dzblbh,addr,sfcsk,yxrq,srcx) values(:khkh,:khmc,:sfzh,:tell,:bkrq,:cvalue,:mm,"
            ":ye,:dbkrq,:jsr,:csrq,:kzk,:fd,:kbz,:bzsm,:klx,:ygxm,:ygtcje,:xb,:nl,:zy,:jg,:hyzk,:whcd,:sfzhr,:yzbm,:gzdw,"
            ":dzblbh,:addr,:sfcsk,:yxrq,:srcx) returning iid"));
        fkb.bind(QStringLiteral("khkh"), card).bind(QStringLiteral("khmc"), name);
        fkb.bind(QStringLiteral("sfzh"), f.hiddenIdentity.trimmed()).bind(QStringLiteral("tell"), f.phone.trimmed());
        // cvalue is the cash received and ye what the card can spend, and they may differ: 500
        // paid for 600 stores 500 and 600.
        fkb.bind(QStringLiteral("bkrq"), *issued).bind(QStringLiteral("cvalue"), *cash);
        fkb.bind(QStringLiteral("mm"), hash).bind(QStringLiteral("ye"), *amount);
        // dbkrq takes the session's business date, while bkrq above takes the issue date typed on
        // the form.
        fkb.bind(QStringLiteral("dbkrq"), s.BusinessDate).bind(QStringLiteral("jsr"), s.OperatorNameForRecords);
        // The birth date is stored as typed; the date derived from it goes to srcx below. The
        // discount comes from the type held in this transaction, with the same fallback of 10 as
        // in check.
        fkb.bind(QStringLiteral("csrq"), f.birthDate).bind(QStringLiteral("kzk"), type->Zk.value_or(10.0));
        fkb.bind(QStringLiteral("fd"), branch).bind(QStringLiteral("kbz"), QStringLiteral("是"));
        fkb.bind(QStringLiteral("bzsm"), f.remark).bind(QStringLiteral("klx"), f.memberType);
        const bool withStaff = stored && !f.staffName.isEmpty();
        fkb.bind(QStringLiteral("ygxm"), withStaff ? f.staffName : QString());
        fkb.bind(QStringLiteral("ygtcje"), withStaff ? ReadTypedMoney(f.staffCommission, QStringLiteral("提成金额")) : Money());
        fkb.bind(QStringLiteral("xb"), f.sex).bind(QStringLiteral("nl"), f.age).bind(QStringLiteral("zy"), f.occupation);
        fkb.bind(QStringLiteral("jg"), f.nativePlace).bind(QStringLiteral("hyzk"), f.maritalStatus);
        fkb.bind(QStringLiteral("whcd"), f.education).bind(QStringLiteral("sfzhr"), f.identityCard);
        fkb.bind(QStringLiteral("yzbm"), f.postcode).bind(QStringLiteral("gzdw"), f.workUnit);
        fkb.bind(QStringLiteral("dzblbh"), f.recordNumber).bind(QStringLiteral("addr"), f.address);
        fkb.bind(QStringLiteral("sfcsk"), stored ? QStringLiteral("否") : QStringLiteral("是"));
        // An empty expiry is stored as null. The dereference in the other branch relies on check
        // having accepted the text.
        if (f.expiry.trimmed().isEmpty()) fkb.bindNull(QStringLiteral("yxrq"));
        else fkb.bind(QStringLiteral("yxrq"), *parseDateTime(f.expiry));
        // Uses the current year even when the day has passed: 1990-09-10 issued in December 2026
        // gives 2026-09-10. Without a birth date srcx is null.
        const auto birthday = f.birthDate.trimmed().isEmpty() ? std::nullopt : birthdayInYear(f.birthDate, today.year());
        if (birthday) fkb.bind(QStringLiteral("srcx"), *birthday);
        else fkb.bindNull(QStringLiteral("srcx"));
        fkb.exec();
        // Reads the iid returned by the insert, so it must follow exec.
        const qint64 key = db::scalarInt(fkb);
        // The rows written with the card record it, as its later rows do.
        const std::optional<qint64> own =
            f.memberType.trimmed() == MemberTypes::WalkInMemberType ? std::nullopt : std::optional<qint64>(key);

        // The flag row starts as "N", not lost, and CardLoss later updates it by number. Its sfzh
        // column receives the member's name, not an identity number.
        Query(db_, QStringLiteral("insert into gsb(khkh,sfzh,gsflag) values(:khkh2,:sfzh2,:gsflag2)"))
            .bind(QStringLiteral("khkh2"), card)
            .bind(QStringLiteral("sfzh2"), name)
            .bind(QStringLiteral("gsflag2"), QStringLiteral("N"))
            .exec();
        Query record(db_, QStringLiteral("insert into bkpzh(khkh,bkrq,khmc,jbr,cvalue,ye,fkbiid) "
                                         "values(:kh,:bkrq1,:mc1,:jbr1,:cv1,:tj99,:k)"));
        record.bind(QStringLiteral("kh"), card)
            .bind(QStringLiteral("bkrq1"), *issued)
            .bind(QStringLiteral("mc1"), name)
            .bind(QStringLiteral("jbr1"), s.OperatorNameForRecords)
            .bind(QStringLiteral("cv1"), *cash)
            .bind(QStringLiteral("tj99"), *amount);
        // For a walk-in card own is empty and the key is stored as null, which leaves the row told
        // by its number alone.
        CardHistory::bindKey(record, QStringLiteral("k"), CardHistory::Holder{card, own});
        record.exec();

        // The issue is also recorded as a top-up voucher. A stored-value card of 600 gets 600 in
        // yye, xye and czje; a count card of 10 visits gets 10 in xye and czje but zero in yye.
        TopUpVoucher v;
        v.khkh = card;
        v.khmc = name;
        v.sfzh = f.hiddenIdentity;
        v.yye = stored ? *amount : Money();
        v.xye = *amount;
        // The clock time of the write, not the typed issue date, which may lie on another day.
        v.czrq = QDateTime::currentDateTime();
        v.czje = *amount;
        v.jsr = s.OperatorNameForRecords;
        v.dczrq = s.BusinessDate;
        v.xsje = *cash;
        v.fkbz = QStringLiteral("是");
        v.fd = branch;
        v.sfcsk = stored ? QStringLiteral("否") : QStringLiteral("是");
        v.card = own;
        out.voucherNumber = TopUpVouchers::insert(db_, v, s.BusinessDate, s.OperatorId);

        // One line with quantity 1, so the unit and total commission are equal. It reads the same
        // box as ygtcje on the card row, which keeps the two amounts the same.
        if (withStaff) {
            const Money commission = ReadTypedMoney(f.staffCommission, QStringLiteral("提成金额"));
            Query line(db_, QStringLiteral("insert into ygtcb(pyjsm,ygxm,xmmc,xmmcbz,sl,dwtcje,ztcje,rq,zdlsh,xmdj,fkbiid) "
                                           "values(:pyjsm,:ygxm,:xmmc,:xmmcbz,:sl,:dwtcje,:ztcje,:rq,:zdlsh,:xmdj,:k)"));
            line.bind(QStringLiteral("pyjsm"), QString())
                .bind(QStringLiteral("ygxm"), f.staffName)
                .bind(QStringLiteral("xmmc"), QStringLiteral("办理新卡提成卡号为") + card)
                .bind(QStringLiteral("xmmcbz"), card)
                .bind(QStringLiteral("sl"), 1.0)
                .bind(QStringLiteral("dwtcje"), commission)
                .bind(QStringLiteral("ztcje"), commission)
                .bind(QStringLiteral("rq"), today)
                .bind(QStringLiteral("zdlsh"), QStringLiteral("0"))
                .bind(QStringLiteral("xmdj"), *cash);
            CardHistory::bindKey(line, QStringLiteral("k"), CardHistory::Holder{card, own});
            line.exec();
        }
        // Written for both kinds of card, starting at zero and without the card's key.
        Query(db_, QStringLiteral("insert into fyjfb(khkh,khmc,kdhjf) values(:t0,:t1,:t2)"))
            .bind(QStringLiteral("t0"), card)
            .bind(QStringLiteral("t1"), name)
            .bind(QStringLiteral("t2"), 0.0)
            .exec();
        // Called even with an empty photo, so that a picture left under this number does not pass
        // to the new member. Being inside the transaction, a failure here that throws also undoes
        // the card.
        MemberPhoto::replace(db_, key, f.name, photo);
        t.commit();
        // Set after the commit because the commit itself can fail and throw.
        out.ok = true;
        out.message.clear();
    } catch (const db::DbError &e) {
        // Busy, gone or changed by another workstation: the database says why.
        if (e.tellsWhy()) out.message = e.message();
        out.voucherNumber.clear();
    } catch (const std::exception &) {
        // The number may already have been assigned when a later step threw; its voucher is gone
        // with the transaction, so the caller must not get it.
        out.voucherNumber.clear();
    }
    return out;
}
