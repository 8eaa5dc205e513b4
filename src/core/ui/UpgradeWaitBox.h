#pragma once

#include "core/db/Dialect.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;

// The box a start shows while another workstation upgrades the database it
// opens, or keeps it busy with its work: who upgrades it and since when, how
// long this one has waited, and, once that means trouble, what to do. It keeps
// the other windows from input (a second login must not start meanwhile);
// 退出, Escape or closing it asks to stop waiting.
class UpgradeWaitBox : public QDialog {
    Q_OBJECT
public:
    explicit UpgradeWaitBox(QWidget *parent = nullptr);

    // Shows the holder as now known, with the time waited.
    void tell(const db::UpgradeHolder &holder);
    // Shows that other work, no upgrade, keeps the database, with the time waited.
    void tellBusy();
    bool leaving() const { return leaving_; }

    // A wait past this is no upgrade or piece of work under way any more but a stopped one.
    static constexpr qint64 kTroubleSeconds = 60;
    static QString text(const db::UpgradeHolder &holder, qint64 waitedSeconds);
    static QString busyText(qint64 waitedSeconds);

    void reject() override;

private:
    void showText(const QString &text);
    QLabel *label_;
    QElapsedTimer waited_;
    bool leaving_ = false;
};
