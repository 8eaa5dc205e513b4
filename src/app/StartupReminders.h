#pragma once

#include <QDate>
#include <QObject>
#include <atomic>
#include <functional>

#include "core/db/Database.h"

class QThread;

// What the main window reminds of right after a login.
namespace StartupReminders {
// Moves every member's birthday of the year (srcx) into `today`'s year where
// it lies in another year and a birth date is set, in short transactions, so
// another workstation's write to a card waits at most one batch: the first
// batch is `batch` cards, each after it as many as the last one's time says
// fit in `batchMs` (BirthdayBatchMs). Cards already in the year are never
// written. `stop` is asked between batches. Throws on a database error; the
// batches before it stay done, and the next run goes on from there.
// A card moved costs a new entry in each of the card's indexes (srcx is one
// of them), about a quarter of a millisecond on PostgreSQL at ten times: the
// first batch is sized to fit BirthdayBatchMs there.
constexpr int BirthdayBatch = 200;
constexpr double BirthdayBatchMs = 50;
int rollBirthdays(db::Database &db, const QDate &today, int batch = BirthdayBatch,
                  const std::function<bool()> &stop = {}, double batchMs = BirthdayBatchMs);
// Members whose birthday is today.
int birthdaysOn(db::Database &db, const QDate &day);
// Appointments of the day not finished yet.
int openAppointmentsOn(db::Database &db, const QDate &day);

QString birthdayText(int count);
QString appointmentText(int count);
}

// The birthday pass of a login, on a connection of its own in a thread: at
// the first login of a year it rewrites every card, which must not hold up
// the main window.
class BirthdayRollRun : public QObject {
    Q_OBJECT
public:
    explicit BirthdayRollRun(QObject *parent = nullptr);
    // Stops after the batch in hand and waits for it.
    ~BirthdayRollRun() override;

    void start(const db::ConnectParams &params, const QDate &today);

signals:
    // In the thread that called start(); `ok` is false when the pass failed.
    void finished(bool ok);

private:
    QThread *thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ok_{false};
};
