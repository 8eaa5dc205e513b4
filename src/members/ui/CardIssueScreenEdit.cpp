/*
 * Loads one member's card into the boxes, writes the edited boxes back, and previews a voucher
 * again for a typed card number. The query and the save are tied by memberLookedUp_: the query
 * stores the row's iid there, and the save uses it to pick the row to write. A save goes through
 * the looked-up card, the check of the form, the passwords, the write, the photo and the optional
 * voucher in that order, and a refusal before the write leaves the boxes as they were.
 */
#include "members/ui/CardIssueScreen.h"

#include "core/CommonRoutines.h"
#include "core/DataModule.h"
#include "core/Jpeg.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "members/CardRules.h"
#include "members/CardVoucherLabels.h"
#include "members/MemberEdit.h"
#include "members/MemberPhoto.h"
#include "members/ui/CardPrints.h"
#include "members/ui/CardUi.h"
#include "members/ui/PhotoPanel.h"
#include "members/CardIssueVoucherLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// The single-member query, member edit and voucher reprint of the card-issue screen.

namespace {
// Passes a database amount through Money, so the cash, amount and commission values all take the
// same text form.
QString plain(const QString &dbText) { return Money::fromDbText(dbText).toPlainString(); }
}

void CardIssueScreen::queryMember()
{
    QString refusal;
    // Forgotten before the search, so a query that fails leaves no key behind and a save cannot
    // write to the card of an earlier query.
    memberLookedUp_.forget();
    const auto card = MemberEdit(server()).find(card_->text(), &refusal);
    if (!card) {
        Prompt::info(this, refusal);
        if (card_->text().isEmpty()) card_->setFocus();
        return;
    }
    const Row &r = *card;
    // The type is matched before any box is filled: a row whose klx is not in the list stops here
    // with the old contents untouched and no key remembered.
    const int type = type_->findText(r.value(QStringLiteral("klx")), Qt::MatchExactly);
    if (type < 0) {
        refuseAt(this, type_, QStringLiteral("会员类型不能为空！"));
        return;
    }
    type_->setCurrentIndex(type);
    const QByteArray jpeg = MemberPhoto::load(server(), r.value(QStringLiteral("iid")).toLongLong());
    photo_->setStored(jpeg);
    (r.value(QStringLiteral("sfcsk")) == QStringLiteral("否") ? storedValue_ : count_)->setChecked(true);
    name_->setText(r.value(QStringLiteral("khmc")));
    hiddenIdentity_ = r.value(QStringLiteral("sfzh"));
    phone_->setText(r.value(QStringLiteral("tell")));
    cash_->setText(plain(r.value(QStringLiteral("cvalue"))));
    amount_->setText(plain(r.value(QStringLiteral("ye"))));
    birth_->setText(r.value(QStringLiteral("csrq")));
    staffName_ = r.value(QStringLiteral("ygxm"));
    staffCommission_ = plain(r.value(QStringLiteral("ygtcje")));
    sex_->setCurrentText(r.value(QStringLiteral("xb")));
    age_->setText(r.value(QStringLiteral("nl")));
    occupation_->setCurrentText(r.value(QStringLiteral("zy")));
    nativePlace_->setCurrentText(r.value(QStringLiteral("jg")));
    marital_->setCurrentText(r.value(QStringLiteral("hyzk")));
    education_->setCurrentText(r.value(QStringLiteral("whcd")));
    identity_->setText(r.value(QStringLiteral("sfzhr")));
    address_->setText(r.value(QStringLiteral("addr")));
    workUnit_->setText(r.value(QStringLiteral("gzdw")));
    postcode_->setText(r.value(QStringLiteral("yzbm")));
    expiry_->setText(r.value(QStringLiteral("yxrq")));
    record_->setText(r.value(QStringLiteral("dzblbh")));
    remark_->setText(r.value(QStringLiteral("bzsm")));
    // The card's key: a number may be returned and issued to another holder
    // before the save.
    memberLookedUp_.remember(r.value(QStringLiteral("iid")));
}

void CardIssueScreen::saveMember()
{
    // The boxes hold another card's member: saving them would write it over this one.
    if (memberLookedUp_.typedOver()) {
        refuseAt(this, card_, CardRules::changedMessage());
        return;
    }
    // Only the card the query loaded is written: boxes never filled from it
    // would overwrite its holder, type and password.
    if (memberLookedUp_.key().isEmpty() && !card_->text().trimmed().isEmpty()) {
        refuseAt(this, card_, QStringLiteral("请先点“单个会员查询”查出此卡，再修改保存！"));
        return;
    }
    // With nothing looked up, a blank card box is let past the guard above, so it is edit.check
    // that judges it.
    CardIssueForm f = form();
    MemberEdit edit(server());
    CardIssue::TypeRule rule;
    if (const auto refusal = edit.check(f, rule)) {
        // Only a refusal about the card names a box here; for the others the message goes out with
        // no box.
        refuseAt(this, refusal->focus == CardNotice::Focus::Card ? card_ : nullptr, refusal->text, refusal->title);
        return;
    }
    // Both are shared with the password dialogs. Left filled from an earlier use, they would make
    // a cancelled dialog look like an answered one.
    EnteredPassword.clear();
    ConfirmedPassword.clear();
    // Stays without a value when the new type needs no password and no old one is asked for, which
    // save can tell apart from an empty password.
    std::optional<QString> oldPassword;
    if (rule.needsPassword) {
        ChangePasswordDialog dialog(this);
        dialog.statusLine()->clear();
        runDialog(dialog);
        // A cancelled or half-filled dialog ends the save without a message; nothing has been
        // written yet.
        if (EnteredPassword.isEmpty() || ConfirmedPassword.isEmpty()) return;
        oldPassword = EnteredPassword;
    } else {
        // A card moved off a type with a password gives it up only with it.
        if (edit.asksOldPassword(f.cardNumber, rule)) {
            oldPassword = Prompt::get().input(this, QStringLiteral("输入会员卡密码"), QStringLiteral("请输入旧密码："),
                                              QString(), true);
            // Only cancelling stops here. An empty answer is still a value and goes on to save as
            // the old password.
            if (!oldPassword) return;
        }
        // The save below takes the new password from ConfirmedPassword on both paths, so a type
        // without one gets the default there.
        EnteredPassword = ConfirmedPassword = CardIssue::defaultCardPassword();
    }
    QString why;
    // The row is picked by the key from the query, not by the number in the card box.
    const qint64 loaded = memberLookedUp_.key().toLongLong();
    if (!edit.save(loaded, f, rule, oldPassword, ConfirmedPassword, &why)) {
        // The window title hangs on the text of the message: a wrong old password shows under 系统,
        // everything else under 提示.
        Prompt::info(this, why, why == MemberEdit::wrongOldPasswordMessage() ? QStringLiteral("系统") : QStringLiteral("提示"));
        return;
    }
    // Runs only after the member is saved. An empty photo panel skips the call, so clearing the
    // panel does not replace the stored photo.
    if (photo_->hasPhoto()) MemberPhoto::replace(server(), loaded, f.name, Jpeg::encode(photo_->photo()));
    if (printTick_->isChecked()) {
        LabelValues labels = CardVoucherLabels::issue(server(), f, QDate::currentDate());
        // The edit keeps the layout's own heading and the issue-date box's date.
        labels.remove(QStringLiteral("qgsmc"));
        // If the issue date cannot be read, bkrq keeps the value the labels came with. A date of 5
        // March 2024 prints as 24-03-05.
        if (const auto issued = CardIssue::parseDateTime(f.issueDate))
            labels[QStringLiteral("bkrq")] = issued->date().toString(QStringLiteral("yy-MM-dd"));
        // issueVoucher throws when the print fails. The edit is already saved by then, so a failed
        // print does not undo it.
        guarded(this, [&] { CardPrints::issueVoucher(this, labels); });
    }
    ShowInfo(QStringLiteral("修改成功"), this);
    for (QLineEdit *e : {card_, name_, phone_, cash_, amount_, remark_}) e->clear();
    birth_->setText(QString());
    expiry_->setText(QString());
    hiddenIdentity_.clear();
    photo_->clear();
    // With the key gone, a number typed next is refused until it has been queried.
    memberLookedUp_.forget();
    card_->setFocus();
}

// Builds the voucher from the card's row as it reads now, not from the boxes on the screen, and
// shows a preview where the save prints directly.
void CardIssueScreen::reprintVoucher()
{
    const auto typed = Prompt::get().input(this, QStringLiteral("系统提示"), QStringLiteral("请输入卡号"), QString(), false);
    // Cancel, an empty answer and, below, a number with no card all end the reprint without a
    // message.
    if (!typed || typed->isEmpty()) return;
    const auto card = CardRules::card(server(), typed->trimmed());
    if (!card) return;
    const Money cash = Money::fromDbText(card->value(QStringLiteral("cvalue")));
    const Money balance = Money::fromDbText(card->value(QStringLiteral("ye")));
    CardIssueVoucherLayout::Values v;
    v.companyName = CardVoucherLabels::companyName(server());
    v.cardNumber = card->value(QStringLiteral("khkh"));
    v.memberName = card->value(QStringLiteral("khmc"));
    v.date = card->value(QStringLiteral("bkrq"));
    v.operatorName = Session::current().OperatorNameForRecords;
    v.cashPaid = cash.toString(2);
    v.cashPaidInCapitals = AmountInCapitals(cash);
    v.amount = balance.toString(2);
    v.amountInCapitals = AmountInCapitals(balance);
    v.leftMargin = Settings::instance().printLeftMarginForPrint();
    report::ReportOutput::preview(this, CardIssueVoucherLayout(v));
}
