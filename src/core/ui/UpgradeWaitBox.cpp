/*
 * Builds the waiting box and words its message. The clock starts in the constructor, so the time
 * shown counts from the box's creation; tell and tellBusy compose the full text anew from it and
 * hand it to showText. The box does no waiting itself: asking to leave only sets a flag, which the
 * waiting code reads between tries.
 */
#include "core/ui/UpgradeWaitBox.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpgradeWaitBox::UpgradeWaitBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("upgradeWaitBox"));
    setWindowTitle(QStringLiteral("信息提示框"));
    setWindowModality(Qt::ApplicationModal);
    label_->setObjectName(QStringLiteral("upgradeWaitText"));
    label_->setWordWrap(true);
    label_->setMinimumWidth(420);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    // A dialog's button could otherwise take Enter, and a stray key would end the wait.
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &UpgradeWaitBox::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(quit);
    auto *col = new QVBoxLayout(this);
    col->addWidget(label_);
    col->addLayout(buttons);
    // The dialog follows its layout's size, growing when the advice adds lines.
    col->setSizeConstraint(QLayout::SetFixedSize);
    waited_.start();
}

namespace {

// 125 seconds read as 2 分 05 秒, the seconds padded to two digits.
QString waitedText(qint64 waitedSeconds)
{
    return QStringLiteral("\n本机已等候 %1 分 %2 秒。").arg(waitedSeconds / 60).arg(waitedSeconds % 60, 2, 10, QChar(u'0'));
}

const QString kLeaveText = QStringLiteral("\n点“退出”不再等候，程序随即退出，数据库不会改动。");

} // namespace

QString UpgradeWaitBox::text(const db::UpgradeHolder &holder, qint64 waitedSeconds)
{
    QString t = QStringLiteral("其他电脑正在升级数据库，请稍候……");
    if (holder.known()) {
        const QDateTime &since = holder.since;
        // A start from today shows the time alone, one from another day the date too; an invalid
        // one is left out along with its clause.
        const QString when = !since.isValid() ? QString()
                             : since.date() == QDate::currentDate()
                                 ? since.toString(QStringLiteral("HH:mm:ss"))
                                 : since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t += when.isEmpty() ? QStringLiteral("\n正在升级的电脑：%1").arg(holder.workstation)
                            : QStringLiteral("\n正在升级的电脑：%1，%2 开始升级").arg(holder.workstation, when);
    }
    t += waitedText(waitedSeconds);
    if (waitedSeconds >= kTroubleSeconds)
        t += QStringLiteral("\n升级通常在一分钟内完成，那台电脑上的升级可能已经停住（死机、程序没有响应）。"
                            "请到那台电脑上查看：升级仍在进行就继续等候；已经停住，就关闭那里的程序或重新启动那台电脑，"
                            "本机随即继续。那台电脑已关机或断网时，请重新开启数据库后再登录。");
    return t + kLeaveText;
}

QString UpgradeWaitBox::busyText(qint64 waitedSeconds)
{
    QString t = QStringLiteral("数据库正忙于其他电脑的工作，本机等它做完后继续，请稍候……") + waitedText(waitedSeconds);
    if (waitedSeconds >= kTroubleSeconds)
        t += QStringLiteral("\n其他电脑的工作通常几秒内做完，可能有一台电脑上的程序停在了保存的中途（死机、程序没有响应）。"
                            "请到其他电脑上查看，关闭停住的程序或重新启动那台电脑，本机随即继续。");
    return t + kLeaveText;
}

void UpgradeWaitBox::tell(const db::UpgradeHolder &holder)
{
    showText(text(holder, waited_.elapsed() / 1000));
}

void UpgradeWaitBox::tellBusy()
{
    showText(busyText(waited_.elapsed() / 1000));
}

void UpgradeWaitBox::showText(const QString &text)
{
    // Tries within the same second usually give the same text, and skipping it spares the box a
    // new layout.
    if (label_->text() != text) label_->setText(text);
}

// Escape, the title bar's close button and 退出 all come here. The base reject is not called, so the
// dialog stays open.
void UpgradeWaitBox::reject()
{
    // The box stays until the wait has stopped: the start ends then.
    leaving_ = true;
}
