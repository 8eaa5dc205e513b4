/*
 * Finds a member's card, checks the edited form and writes it back over several tables. A screen
 * calls find(), then check(), which fills empty boxes and the type's rule, then asksOldPassword(),
 * and finally save() with the key of the loaded row. Since other workstations may write between
 * these steps, save() repeats the deciding checks on rows held in its own transaction. It then
 * updates the card, its loss row, issue record, voucher and commission line together or not at
 * all.
 */
#include "members/MemberEdit.h"

#include "core/TypedNumber.h"
#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardRules.h"
#include "members/MemberTypes.h"

using db::Query;
using F = CardNotice::Focus;

std::optional<Row> MemberEdit::find(const QString &cardNumber, QString *refusal) const
{
    // The text is tested before trimming, so a box of blanks goes on to the look-up. `refusal` is
    // written without a null test and must point to a string.
    if (cardNumber.isEmpty()) {
        *refusal = QStringLiteral("查询客户卡号信息时，卡号不能为空!");
        return std::nullopt;
    }
    const auto card = CardRules::card(db_, cardNumber.trimmed());
    if (!card) *refusal = QStringLiteral("没有找到您需要的数据！");
    return card;
}

std::optional<CardNotice> MemberEdit::check(CardIssueForm &f, CardIssue::TypeRule &rule) const
{
    const QString card = f.cardNumber.trimmed();
    if (CardRules::isLost(db_, card)) return CardNotice{lostMessage(), QStringLiteral("提示"), F::None};
    if (card.isEmpty()) return CardNotice{QStringLiteral("客户卡号不能为空！"), QStringLiteral("系统"), F::Card};
    if (f.memberType.isEmpty()) return CardNotice{QStringLiteral("会员类型不能为空！"), QStringLiteral("提示"), F::None};
    if (!f.birthDate.trimmed().isEmpty() && !CardIssue::parseDateTime(f.birthDate))
        return CardNotice{QStringLiteral("出生日期格式不对！格式如：1990-09-10"), QStringLiteral("提示"), F::None};
    // The defaults are written into the caller's form, because save() parses the same boxes again
    // and gives up on one it cannot read.
    if (f.cash.trimmed().isEmpty()) f.cash = QStringLiteral("0");
    if (f.amount.trimmed().isEmpty()) f.amount = QStringLiteral("0");
    const QString unit = f.kind == CardKind::StoredValue ? QStringLiteral("可消费金额") : QStringLiteral("可消费次数");
    const std::pair<QString, QString> amounts[] = {{f.cash, QStringLiteral("收现金额")}, {f.amount, unit}};
    for (const auto &[text, box] : amounts)
        if (const auto r = CardIssue::amountRefusal(text, box)) return CardNotice{*r, QStringLiteral("提示"), F::None};
    // The commission is checked only when a seller is named, as save() writes it only then.
    if (f.staffCommission.trimmed().isEmpty()) f.staffCommission = QStringLiteral("0");
    if (!f.staffName.isEmpty())
        if (const auto r = CardIssue::amountRefusal(f.staffCommission, QStringLiteral("提成金额")))
            return CardNotice{*r, QStringLiteral("提示"), F::None};
    if (!CardIssue::parseDateTime(f.issueDate))
        return CardNotice{QStringLiteral("办卡日期格式不对！格式如：2026-09-10 08:30:00"), QStringLiteral("提示"), F::None};
    if (!f.expiry.trimmed().isEmpty() && !CardIssue::parseDateTime(f.expiry))
        return CardNotice{QStringLiteral("有效期格式不对！格式如：2027-09-10"), QStringLiteral("提示"), F::None};
    const auto type = MemberTypes::find(db_, f.memberType);
    if (!type) return CardNotice{QStringLiteral("会员类型不能为空！"), QStringLiteral("提示"), F::None};
    // The same fallback of 10.0 is used in save(), which reads the rate afresh from the held type;
    // the two must stay alike.
    rule.discount = type->Zk.value_or(10.0);
    rule.needsPassword = type->Sfymm;
    return std::nullopt;
}

bool MemberEdit::asksOldPassword(const QString &cardNumber, const CardIssue::TypeRule &rule) const
{
    // When the chosen type asks a password the answer is known without reading the card. Otherwise
    // the stored card decides, and a card no longer found gives false here and is refused later by
    // save().
    if (rule.needsPassword) return true;
    const auto card = CardRules::card(db_, cardNumber.trimmed());
    return card && CardRules::asksPassword(db_, *card);
}

bool MemberEdit::save(qint64 loaded, const CardIssueForm &f, const CardIssue::TypeRule &rule,
                      const std::optional<QString> &oldPassword, const QString &newPassword, QString *why) const
{
    const QString card = f.cardNumber.trimmed();
    const QString name = f.name.trimmed();
    const auto refuse = [why](const QString &text) {
        if (why) *why = text;
        return false;
    };
    // The general message is set first, so a plain `return false` or an exception leaves it in
    // place; refuse() replaces it with the exact reason.
    if (why) *why = failureMessage();
    try {
        // The new hash and the parsed boxes are made ready before the transaction opens, so no row
        // is held during that work and an unreadable box ends the call before anything is locked.
        const QString hash = CardRules::passwordHash(newPassword);
        const auto issued = CardIssue::parseDateTime(f.issueDate);
        const auto cash = CardIssue::parseAmount(f.cash);
        const auto amount = CardIssue::parseAmount(f.amount);
        if (!issued || !cash || !amount) return false;
        // Nothing written below lasts until commit(); each refusal or exception before it leaves
        // the transaction uncommitted.
        db::Transaction t(db_);
        // A type renamed or deleted since the checks would leave the card with
        // none, and the old password was asked by the rule the checks read.
        const auto type = MemberTypes::hold(db_, t, f.memberType);
        // If the checks read a type that asks no password and it has been switched to ask one
        // since, the screen never asked for the old password, so the edit must start over.
        if (!type || type->Sfymm != rule.needsPassword) return refuse(MemberTypes::typeChangedMessage());
        // The walk-in type is charged as no card: a card that holds money or
        // visits, as stored now, would never be debited again.
        const auto held = CardRules::heldCard(db_, t, card);
        // The number alone does not prove the card: if 1001 was loaded with key 7, then returned
        // and issued again with key 9, the number still matches but 9 differs from 7.
        if (!held || held->value(QStringLiteral("iid")).toLongLong() != loaded) return refuse(changedMessage());
        if (CardRules::isLost(db_, t, card)) return refuse(lostMessage());
        // Walk-in charges name this card: as a member's card it would take
        // money, and every customer without a card would then spend it.
        if (card.compare(MemberTypes::WalkInCard, Qt::CaseInsensitive) == 0 && type->Klx != MemberTypes::WalkInMemberType)
            return refuse(walkInCardMessage());
        // Either side is enough: the chosen type, or the stored card's own type, which covers
        // moving a card off a password type. An absent `oldPassword` means it was never asked,
        // while an empty string is compared like any other entry.
        if (rule.needsPassword || CardRules::asksPassword(db_, *held)) {
            // The card's type asks a password since the screen decided to ask none.
            if (!oldPassword) return refuse(changedMessage());
            if (!CardRules::passwordMatches(*held, *oldPassword)) return refuse(wrongOldPasswordMessage());
        }
        // The balance comes from the held row and not from the form's amount, since the update
        // below leaves fkb's ye as it is.
        const bool holdsSome = !Money::fromDbText(held->value(QStringLiteral("ye"))).isZero();
        if (const auto refusal = CardIssue::walkInRefusal(db_, type->Klx, holdsSome)) return refuse(*refusal);
        // The row is addressed by its key, and the number is not among the columns set, so an edit
        // cannot renumber a card.
        Query up(db_, QStringLiteral(
            "update fkb set khmc=:t0,sfzh=:t1,addr=:t2,tell=:t3,bkrq=:t4,mm=:t5,csrq=:t6,kzk=:t7,bzsm=:t8,kbz=:t9,"
            "klx=:t11,xb=:xb,nl=:nl,zy=:zy,jg=:jg,hyzk=:hyzk,whcd=:whcd,sfzhr=:sfzhr,yzbm=:yzbm,gzdw=:gzdw,"
            "dzblbh=:dzblbh,yxrq=:yxrq,srcx=:srcx where iid=:t10"));
        up.bind(QStringLiteral("t0"), name).bind(QStringLiteral("t1"), f.hiddenIdentity.trimmed());
        up.bind(QStringLiteral("t2"), f.address.trimmed()).bind(QStringLiteral("t3"), f.phone.trimmed());
        // The issue date is bound as a parsed value, the birth date as the text typed.
        up.bind(QStringLiteral("t4"), *issued).bind(QStringLiteral("t5"), hash).bind(QStringLiteral("t6"), f.birthDate);
        up.bind(QStringLiteral("t7"), type->Zk.value_or(10.0)).bind(QStringLiteral("t8"), f.remark);
        // Each edit sets the flag kbz to "是", so from then on the type alone decides whether this
        // card asks a password.
        up.bind(QStringLiteral("t9"), QStringLiteral("是")).bind(QStringLiteral("t11"), f.memberType);
        up.bind(QStringLiteral("xb"), f.sex).bind(QStringLiteral("nl"), f.age).bind(QStringLiteral("zy"), f.occupation);
        up.bind(QStringLiteral("jg"), f.nativePlace).bind(QStringLiteral("hyzk"), f.maritalStatus);
        up.bind(QStringLiteral("whcd"), f.education).bind(QStringLiteral("sfzhr"), f.identityCard);
        up.bind(QStringLiteral("yzbm"), f.postcode).bind(QStringLiteral("gzdw"), f.workUnit);
        up.bind(QStringLiteral("dzblbh"), f.recordNumber);
        // An empty expiry is stored as null. The dereference relies on check() having refused an
        // expiry that does not parse.
        if (f.expiry.trimmed().isEmpty()) up.bindNull(QStringLiteral("yxrq"));
        else up.bind(QStringLiteral("yxrq"), *CardIssue::parseDateTime(f.expiry));
        // srcx is worked out from the birth date for the current year; without a birth date, or
        // when none can be worked out, it is stored as null.
        const auto birthday = f.birthDate.trimmed().isEmpty()
            ? std::nullopt
            : CardIssue::birthdayInYear(f.birthDate, QDate::currentDate().year());
        if (birthday) up.bind(QStringLiteral("srcx"), *birthday);
        else up.bindNull(QStringLiteral("srcx"));
        up.bind(QStringLiteral("t10"), loaded).exec();
        // If the keyed row was not updated, the throw lands in the catch below, so the other
        // tables are not changed for a missing card.
        if (up.rowsAffected() != 1) throw db::DbError(QStringLiteral("card gone"));

        // The name only: a loss is cancelled by the loss screen alone.
        Query(db_, QStringLiteral("update gsb set sfzh = :awzh where khkh = :eek5"))
            .bind(QStringLiteral("awzh"), name)
            .bind(QStringLiteral("eek5"), card)
            .exec();
        // The rows of this card's issue, under each number it had; not those
        // an earlier card left under its number.
        const CardHistory::Holder own = CardHistory::ofCard(*held);
        // The condition brings its own parameters: wherever record.sql is added to a statement,
        // record.bind() must follow before exec(). It serves both the issue record and the
        // voucher.
        const CardHistory::Condition record = CardHistory::rowsOf(db_, own, QStringLiteral("khkh"));
        Query rec(db_, QStringLiteral("update bkpzh set bkrq = :t0, khmc = :t1, jbr = :t2, cvalue = :t3, ye = :t4 where ")
                           + record.sql);
        // The form's cash and amount go into the issue record here, and jbr becomes the operator
        // making the edit, not the one who issued the card.
        rec.bind(QStringLiteral("t0"), *issued)
            .bind(QStringLiteral("t1"), name)
            .bind(QStringLiteral("t2"), Session::current().OperatorNameForRecords)
            .bind(QStringLiteral("t3"), *cash)
            .bind(QStringLiteral("t4"), *amount);
        record.bind(rec);
        rec.exec();
        // Only voucher rows flagged "是" in fkbz take the new name and identity; the card's other
        // rows in czpzb keep theirs.
        Query voucher(db_, QStringLiteral("update czpzb set khmc = :t0, sfzh = :t1 where fkbz = :t3 and ") + record.sql);
        voucher.bind(QStringLiteral("t0"), f.name)
            .bind(QStringLiteral("t1"), f.hiddenIdentity)
            .bind(QStringLiteral("t3"), QStringLiteral("是"));
        record.bind(voucher);
        voucher.exec();
        // Without a seller the commission line is left as it stands, not cleared.
        if (!f.staffName.isEmpty()) {
            const Money commission = ReadTypedMoney(f.staffCommission, QStringLiteral("提成金额"));
            // In ygtcb the card number is held in xmmcbz, so the condition is built on that column
            // instead of khkh.
            const CardHistory::Condition sale = CardHistory::rowsOf(db_, own, QStringLiteral("xmmcbz"));
            // A line keeps naming the number its card was sold under.
            Query line(db_, QStringLiteral("update ygtcb set pyjsm = :pyjsm, ygxm = :ygxm, xmmc = :xmmc || xmmcbz, sl = :sl, "
                                           "dwtcje = :dwtcje, ztcje = :ztcje, xmdj = :xmdj where ")
                                + sale.sql);
            line.bind(QStringLiteral("pyjsm"), QString())
                .bind(QStringLiteral("ygxm"), f.staffName)
                .bind(QStringLiteral("xmmc"), QStringLiteral("办理新卡提成卡号为"))
                .bind(QStringLiteral("sl"), 1.0)
                .bind(QStringLiteral("dwtcje"), commission)
                .bind(QStringLiteral("ztcje"), commission)
                .bind(QStringLiteral("xmdj"), *cash);
            sale.bind(line);
            line.exec();
        }
        t.commit();
        return true;
    } catch (const std::exception &) {
        // Whatever was thrown, the caller sees just false and the message already in `why`.
        return false;
    }
}
