// Many workstations on one PostgreSQL server, as a chain of clinics runs it:
// N processes, each with its own program folder, charge by card, top up and
// settle tables, 100–300 ms apart. Then the same N replay, bare, every
// statement their program sent, at the same pace, on a second copy of the
// same data: libpq with each statement prepared once on the connection and
// run by name (as `pgbench -M prepared` does), SQLite statements through
// QSqlQuery. Printed per action: count, p50/p90/p99, beside the bare figures,
// and the throughput of each side. Each workstation opens the charging screen
// before its first customer (its statements made ready on the new server
// session) and draws its cards and pauses from the run's seed and its own
// index. Its bare twin makes itself ready before the start too, whatever the
// program did: its first charge's statements prepared and run six times in
// transactions taken back, so that its first charge costs only what every
// process starting at once costs the machine. Each first action of a kind is
// printed on a line of its own, and the rest is the steady state the bounds
// hold. Beside the charge, its server statements alone as the bare side ran
// them: the server's limit, which the steady charge p50 aims to be within
// 1.3× of at 10, 25 and 50 workstations (printed, not a bound), and the last
// third of each workstation's steady charges beside its first third (printed:
// a save that grew with the day's documents would drift through the run).
//
// Run it against a server of its own:
//
//   export VELMORA_TEST_PG="host=127.0.0.1 port=5432 dbname=velmora_test user=postgres"
//   build/bench/bench_LoadBench [--workstations 10,25,50,100] [--seconds 30] [--only charge|topup|settle] [--seed N]
//                              [--no-warm-up]
//
// --only runs one kind of action, for a profile. --seed repeats the draws of
// the run that printed it. --no-warm-up opens the workstations' charging
// screens without their warm-up, as a program whose warm-up stopped would: the
// first-charge line must then fail; a count whose bounds all hold is run
// again, up to three times (a busy machine's slower steady state can hide a
// cold start).
// A card that cannot pay a charge is topped up first, untimed, so a refusal
// is a fault however long the run and whatever its mix.
//
// It assumes: max_connections at least twice the largest N plus ten, the
// citext extension in the database (as for the tests), and the defaults of
// fsync and synchronous_commit (each commit waits for the disk); it prints the
// server's own settings. Each side starts after a checkpoint, which takes a
// superuser (without one it says so and goes on). Budget at 25 workstations: the charge save and the
// settlement p50 within 1.5× of bare and p90 within 2×; at up to 50, the
// workstations' quickest first charge within 1.5× of the quickest steady one
// or of the bare side's quickest first charge, whichever is nearer (the bare
// side's first pays the machine's cost of every process starting at once, not
// the program's). The p99 is
// printed, not held: a few slowest actions, which another program's work on
// the machine moves. A count of workstations whose figures fail a bound is
// run again once, and fails only when it fails twice; an action that fails on
// either side, or a side that could not run, fails it at once. The exit status
// is non-zero when a count fails. Figures beyond the machine's cores are
// noisy: the workstations, the replay and the server share them.
//
// With VELMORA_BENCH_SCALE=small it is the suite's short run (3 workstations,
// 4 s, on the test server): every action must succeed on both sides and each
// line hold within 1.5× of bare, or within 10 ms of it (the median's or the
// best run's, whichever is nearer, as the other benchmarks hold), the first
// charges within 1.5× as above or 10 ms, again once as above; without
// VELMORA_TEST_PG it is skipped (exit 77). The suite also runs
// `--no-warm-up --workstations 10 --seconds 2 --only charge`, where the
// first-charge line (the only one held at 10) must exceed its bound: three
// workstations' first charges, with top-ups and settlements warming their
// sessions before them and 10 ms of grace, cannot tell a cold start.
#include "ClinicWork.h"
#include "app/AllMigrations.h"
#include "clinic/TreatmentCharge.h"
#include "core/DataModule.h"
#include "core/ProcessSetup.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "data/ClinicData.h"
#include "members/TopUp.h"
#include "settlement/Checkout.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <vector>

namespace {

using Values = QList<QPair<QString, QVariant>>;

constexpr int kItems = 30;
constexpr int kCardsEach = 5;
// The bare side's warm-up runs the first charge as often as the program's
// does its save: the server keeps a statement's plan after its fifth run.
constexpr int kBareWarmRuns = 6;
// A workstation's quickest first charge over the quickest steady one or the
// bare side's quickest first, whichever is smaller, at most.
constexpr double kFirstOverSteady = 1.5;
const QString kCharge = QStringLiteral("charge save (10 lines, card)");
const QString kTopUp = QStringLiteral("top-up (look-up and credit)");
const QString kSettle = QStringLiteral("settle 2 tables, 30 lines, cash");

// The action a --only option names: charge, topup or settle.
QString actionOf(const QString &name)
{
    if (name == u"charge") return kCharge;
    if (name == u"topup") return kTopUp;
    if (name == u"settle") return kSettle;
    throw std::runtime_error("--only takes charge, topup or settle");
}

QString itemOf(int i) { return QStringLiteral("项目%1").arg(i, 4, 10, QLatin1Char('0')); }
QString operatorOf(int w) { return QStringLiteral("%1").arg(w + 1, 3, 10, QLatin1Char('0')); }
// Stored-value cards of the generator (every tenth is a count card), five a workstation.
QString cardOf(int w, int n) { return ClinicData::card(2 + 10 * (w * kCardsEach + n % kCardsEach)); }
// What a charge of typeLines() takes from the card, and a top-up gives.
const Money kChargeAmount = Money::fromInt(100);
const QString kTopUpAmount = QStringLiteral("500");
QString tableOf(int w, int t) { return QStringLiteral("W%1%2").arg(w).arg(QChar(u'A' + t)); }

QString arg(const QStringList &args, const QString &name, const QString &fallback = QString())
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// A side's workstations take their first customer together, once every one
// of them is ready: a process still starting, or still making its statements
// ready, beside another's first action would slow it, and its figure would
// be counted against the program's warm-up (on two busy cores the last of
// ten was ready over a second after a fixed start). Each says it is ready in
// a file of its own; the coordinator then names the start in `--go`. The
// first millisecond of the run after it.
qint64 readyThenStart(const QStringList &args)
{
    QFile ready(arg(args, QStringLiteral("--ready")));
    if (!ready.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot say it is ready");
    ready.close();
    QFile go(arg(args, QStringLiteral("--go")));
    // A coordinator that ended without a start leaves none: a workstation
    // still waiting would hold the test's output open until its time ran out.
    QElapsedTimer waited;
    waited.start();
    while (!go.exists()) {
        if (waited.elapsed() > 120000) throw std::runtime_error("no start within two minutes");
        QThread::msleep(5);
    }
    if (!go.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the start");
    const qint64 start = go.readAll().trimmed().toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start) QThread::msleep(5);
    return start;
}

db::ConnectParams serverParams(const QString &schema)
{
    db::ConnectParams p = db::ConnectParams::fromPgString(qEnvironmentVariable("VELMORA_TEST_PG"));
    p.schema = schema;
    // Eleven processes connecting at once to a server on two busy cores took
    // one over the program's five seconds: how long a connection takes is no
    // figure of this bench, which times what comes after.
    p.connectTimeoutSec = 60;
    return p;
}

// The log a workstation leaves for its bare twin: what it waited, what it
// sent on which connection, and where an action the user waits for began
// and ended.
enum Mark : qint8 { Wait = 0, Sent = 1, Begin = 2, End = 3 };

// ---- the workstation ---------------------------------------------------

struct Workstation {
    int index;
    db::Database &server;
    db::Database &local;
    int round = 0;
    QString card;       // this round's, drawn from the workstation's own
    QStringList chosen; // the bill as the checkout dialog took it
    QString total;

    void typeLines() { ClinicWork::typeChargeLines(local, index * 10 + round * 3, 200); }
    // A customer whose card cannot pay the charge tops it up first, at the
    // counter, untimed: a refusal of a charge is then a fault, whatever the
    // mix and the length of the run.
    void fund()
    {
        TopUp t(server);
        const Rows found = t.lookUp(card);
        if (found.size() == 1 && Money::fromDbText(found[0]["ye"]) >= kChargeAmount) return;
        const TopUp::Outcome o = t.topUp(ClinicWork::topUpForm(found, kTopUpAmount));
        if (!o.ok) throw std::runtime_error(o.message.toStdString());
    }
    void charge()
    {
        ChargeForm form = ClinicWork::chargeForm(server, card);
        ChargeContext ctx = ChargeContext::current();
        const ChargePlan plan = TreatmentCharge::prepareSave(server, local, form);
        TreatmentCharge::save(server, local, plan, form, ctx);
    }
    void topUp()
    {
        TopUp t(server);
        const TopUpForm form = ClinicWork::topUpForm(t.lookUp(card), kTopUpAmount);
        const TopUp::Outcome o = t.topUp(form);
        if (!o.ok) throw std::runtime_error(o.message.toStdString());
    }
    // Two tables opened and ordered at the front desk, chosen for checkout
    // here: the cashier's work before the settlement.
    void gather()
    {
        db::Transaction tx(server);
        for (int t = 0; t < 2; ++t) {
            const QString fjh = tableOf(index, t);
            const QString zdlsh = QStringLiteral("ZD%1-%2-%3").arg(index).arg(round).arg(fjh);
            db::Query(server, QStringLiteral("update ftb set fjzt = '占用', zdlsh = :z where fjh = :f"))
                .bind(QStringLiteral("z"), zdlsh).bind(QStringLiteral("f"), fjh).exec();
            db::Query(server, QStringLiteral("insert into zbjzfjb(fjh, fjmc, workstation) values(:f, :m, :w)"))
                .bind(QStringLiteral("f"), fjh).bind(QStringLiteral("m"), fjh + QStringLiteral("厅"))
                .bind(QStringLiteral("w"), station()).exec();
            for (int i = 0; i < 15; ++i) {
                const int item = (7 + i) % kItems;
                const bool returned = i == 14;
                const double sl = returned ? -1 : 1 + i % 3;
                const int name = returned ? 7 : item;
                // An ordered line stays open on its table; the gathering copies
                // it, with its key, into the checkout's work rows.
                db::Query open(server, QStringLiteral("insert into ftxhmxlsb(fjh, zdlsh, xmmc) values(:f, :z, :x) returning iid"));
                open.bind(QStringLiteral("f"), fjh).bind(QStringLiteral("z"), zdlsh).bind(QStringLiteral("x"), itemOf(name)).exec();
                if (!open.next()) throw std::runtime_error("no key for an open line");
                db::Query(server, QStringLiteral(
                    "insert into ftjzmxlsb(iid, xh, fjh, fjmc, zdlsh, sgdh, rs, djsj, djrq, czy, xmmc, sl, yfhdj, xsje, zkd, "
                    "zkhje, fwy, xmmcbz, zkdj, dl, xl, reallsh, workstation) values(:iid, :xh, :f, :m, :z, 'SG', 4, "
                    "'2026-12-31 18:00:00', '2026-12-31', '点单', :x, :sl, 12.5, :je, 10, :je2, '小王', :bz, 12.5, "
                    ":dl, :xl, :z2, :w)"))
                    .bind(QStringLiteral("iid"), open.integer(0))
                    .bind(QStringLiteral("xh"), i + 1).bind(QStringLiteral("f"), fjh)
                    .bind(QStringLiteral("m"), fjh + QStringLiteral("厅")).bind(QStringLiteral("z"), zdlsh)
                    .bind(QStringLiteral("x"), itemOf(name)).bind(QStringLiteral("sl"), sl)
                    .bind(QStringLiteral("je"), Money::fromDouble(12.5 * sl))
                    .bind(QStringLiteral("je2"), Money::fromDouble(12.5 * sl))
                    .bind(QStringLiteral("bz"), itemOf(name) + (returned ? QStringLiteral("(退单)") : QString()))
                    .bind(QStringLiteral("dl"), QString::fromUtf8(i % 3 == 0 ? "吧台" : i % 3 == 1 ? "厨部" : "其它"))
                    .bind(QStringLiteral("xl"), QStringLiteral("小类%1").arg(item % 7))
                    .bind(QStringLiteral("z2"), zdlsh).bind(QStringLiteral("w"), station()).exec();
            }
        }
        tx.commit();
        // The checkout dialog opens on the bill: its tables and their total.
        chosen.clear();
        for (const CheckoutWork::Table &t : CheckoutWork::tables(server, station())) chosen << t.fjh;
        total = CheckoutWork::grossTotal(server, station()).toPlainString();
    }
    void settle()
    {
        CheckoutForm f;
        f.workstation = station();
        f.method = PaymentMethod::Cash;
        f.tableNumber = tableOf(index, 0);
        f.tableName = f.tableNumber + QStringLiteral("厅");
        f.tables = chosen;
        f.total = total;
        f.discount = QStringLiteral("0");
        Checkout::settle(server, f, CheckoutContext::current());
    }
    QString station() const { return QStringLiteral("load-%1").arg(index); }
};

int runWorkstation(const QStringList &args)
{
    const int index = arg(args, QStringLiteral("--workstation")).toInt();
    const QString folder = arg(args, QStringLiteral("--folder"));
    ProgramFolder::setPath(folder, QStringLiteral("velmora"));
    ProgramFolder::ensureWorkingFolders();
    Settings settings;
    Settings::setInstance(&settings);
    registerAllMigrations();
    Session &s = Session::current();
    s.OperatorId = operatorOf(index);
    s.OperatorName = s.OperatorNameForRecords = QStringLiteral("收银%1").arg(index);
    s.BusinessDate = QDate(2026, 12, 31);
    s.WorkstationId = QStringLiteral("load-%1").arg(index);
    DataModule data;
    data.connectServer(serverParams(arg(args, QStringLiteral("--schema"))));
    data.openLocal();
    Workstation w{index, data.server(), data.local(), 0, {}, {}, {}};
    // The bare twin starts from this very local database.
    db::Query(data.local(), QStringLiteral("vacuum into '%1'").arg(folder + QStringLiteral("/bare-local.db"))).exec();

    QFile logFile(folder + QStringLiteral("/sent.log"));
    if (!logFile.open(QIODevice::WriteOnly)) return 2;
    QDataStream log(&logFile);
    // What was sent is kept as it was handed over (shared, not copied) and
    // written out between actions: the log's own cost is not the program's.
    struct SentStatement {
        qint8 on;
        QString sql;
        Values values;
    };
    std::vector<SentStatement> sent;
    db::Query::setObserver([&](db::Database &on, const QString &sql, const Values &values) {
        sent.push_back({qint8(&on == &data.server() ? 0 : 1), sql, values});
    });
    const auto writeSent = [&] {
        for (const SentStatement &s : sent) log << qint8(Sent) << s.on << s.sql << s.values;
        sent.clear();
    };
    QFile results(folder + QStringLiteral("/program.txt"));
    if (!results.open(QIODevice::WriteOnly)) return 2;
    QTextStream out(&results);

    // Each run draws its own: the run's seed and the workstation's index.
    const quint32 seeds[2] = {arg(args, QStringLiteral("--seed")).toUInt(), quint32(index)};
    QRandomGenerator rng(seeds, 2);
    const QString only = arg(args, QStringLiteral("--only"));
    // The charging screen opens before the counter's first customer.
    if (!args.contains(QStringLiteral("--no-warm-up"))) TreatmentCharge::getReady(data.server(), data.local());
    const qint64 end = readyThenStart(args) + arg(args, QStringLiteral("--seconds")).toLongLong() * 1000;
    int failures = 0;
    QSet<QString> begun;
    while (QDateTime::currentMSecsSinceEpoch() < end) {
        const int think = 100 + int(rng.bounded(201));
        writeSent();
        log << qint8(Wait) << qint32(think);
        QThread::msleep(think);
        const int pick = int(rng.bounded(10));
        const QString what = !only.isEmpty() ? actionOf(only) : pick < 4 ? kCharge : pick < 7 ? kTopUp : kSettle;
        // The first of a kind on a connection runs on a fresh server process:
        // timed apart from the steady state.
        const bool first = !begun.contains(what);
        begun.insert(what);
        w.card = cardOf(index, int(rng.bounded(kCardsEach)));
        try {
            if (what == kCharge) {
                w.fund();
                w.typeLines();
            }
            if (what == kSettle) w.gather();
            writeSent();
            log << qint8(Begin) << what;
            QElapsedTimer t;
            t.start();
            if (what == kCharge) w.charge();
            else if (what == kTopUp) w.topUp();
            else w.settle();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            writeSent();
            log << qint8(End) << true;
            out << what << '\t' << ms << '\t' << (first ? "first" : "steady") << '\n';
        } catch (const std::exception &e) {
            // A refusal ends the action as the user would see it; it is not timed.
            writeSent();
            log << qint8(End) << false;
            out << "failed\t" << QString::fromUtf8(e.what()).simplified() << '\n';
            ++failures;
        }
        ++w.round;
    }
    db::Query::setObserver(nullptr);
    writeSent();
    return failures > 0 ? 3 : 0;
}

// ---- its bare twin -------------------------------------------------------

// :name placeholders as libpq's $n, quoted text and :: casts left alone.
QString positional(const QString &sql, QStringList &names)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') quote = c;
        const bool starts = c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')
                         && (i == 0 || sql[i - 1] != u':');
        if (!starts) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
        const QString name = sql.mid(i, j - i);
        qsizetype n = names.indexOf(name);
        if (n < 0) {
            names << name;
            n = names.size() - 1;
        }
        out += u'$' + QString::number(n + 1);
        i = j - 1;
    }
    return out;
}

struct BareServer {
    PGconn *conn = nullptr;
    struct Prepared {
        QByteArray name;
        QStringList names;
    };
    QHash<QString, Prepared> prepared;
    int errors = 0;
    QString lastError;

    explicit BareServer(const QString &schema)
    {
        const QByteArray info = (qEnvironmentVariable("VELMORA_TEST_PG") + QStringLiteral(" options='-c search_path=%1,public'").arg(schema)).toUtf8();
        conn = PQconnectdb(info.constData());
        if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    }
    ~BareServer() { PQfinish(conn); }

    void readAll(PGresult *r)
    {
        const int rows = PQntuples(r), cols = PQnfields(r);
        volatile int seen = 0;
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c) seen = seen + int(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
        (void)seen;
    }
    bool check(PGresult *r, const QString &sql)
    {
        const ExecStatusType st = PQresultStatus(r);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok) {
            ++errors;
            lastError = QString::fromUtf8(PQresultErrorMessage(r)).simplified() + QStringLiteral(" in: ") + sql.simplified().left(120);
        } else {
            readAll(r);
        }
        PQclear(r);
        return ok;
    }
    void run(const QString &sql, const Values &values)
    {
        if (values.isEmpty()) {
            check(PQexec(conn, sql.toUtf8().constData()), sql);
            return;
        }
        auto found = prepared.find(sql);
        if (found == prepared.end()) {
            Prepared p;
            p.name = "bare" + QByteArray::number(prepared.size());
            const QString text = positional(sql, p.names);
            if (!check(PQprepare(conn, p.name.constData(), text.toUtf8().constData(), 0, nullptr), sql)) return;
            found = prepared.insert(sql, p);
        }
        const int n = int(found->names.size());
        const auto count = static_cast<size_t>(n);
        std::vector<QByteArray> data(count);
        std::vector<const char *> params(count, nullptr);
        std::vector<int> lengths(count, 0), formats(count, 0);
        for (const auto &v : values) {
            const qsizetype at = found->names.indexOf(v.first);
            if (at < 0 || v.second.isNull()) continue;
            QByteArray &d = data[size_t(at)];
            switch (v.second.typeId()) {
            case QMetaType::Bool: d = v.second.toBool() ? "t" : "f"; break;
            case QMetaType::Double: d = QByteArray::number(v.second.toDouble(), 'g', 17); break;
            case QMetaType::QByteArray:
                d = v.second.toByteArray();
                formats[size_t(at)] = 1;
                break;
            default: d = v.second.toString().toUtf8(); break;
            }
            params[size_t(at)] = d.constData();
            lengths[size_t(at)] = int(d.size());
        }
        check(PQexecPrepared(conn, found->name.constData(), n, params.data(), lengths.data(), formats.data(), 0), sql);
    }
};

// Its transaction's own begin or end: a warm-up runs the statements inside
// one of its own, which it takes back.
bool endsOrBegins(const QString &sql)
{
    const QString s = sql.trimmed().toLower();
    return s.startsWith(u"begin") || s == u"commit" || s == u"rollback" || s == u"end";
}

// One entry of the log a workstation left.
struct Logged {
    qint8 mark = Wait;
    qint32 ms = 0;      // Wait
    QString what;       // Begin
    bool timed = false; // End
    qint8 on = 0;       // Sent: 0 the server, 1 the local database
    QString sql;
    Values values;
};

// The statements its first charge sends, on each side.
std::vector<const Logged *> firstCharge(const std::vector<Logged> &log)
{
    std::vector<const Logged *> out;
    bool in = false;
    for (const Logged &e : log) {
        if (e.mark == Begin && e.what == kCharge) in = true;
        else if (e.mark == End && in) break;
        else if (e.mark == Sent && in) out.push_back(&e);
    }
    return out;
}

int runBare(const QStringList &args)
{
    const QString folder = arg(args, QStringLiteral("--folder"));
    BareServer server(arg(args, QStringLiteral("--schema")));
    const QString localName = QStringLiteral("bare-local");
    {
        QSqlDatabase l = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), localName);
        l.setDatabaseName(folder + QStringLiteral("/bare-local.db"));
        if (!l.open()) return 2;
    }
    QSqlDatabase local = QSqlDatabase::database(localName);
    {
        // The copy keeps the workstation's pages, not its journal: it takes the one its file has.
        const QString programName = QStringLiteral("program-local");
        {
            QSqlDatabase p = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), programName);
            p.setDatabaseName(folder + QStringLiteral("/dat/pdxvo.db"));
            if (!p.open()) return 2;
            QSqlQuery mode(p);
            if (!mode.exec(QStringLiteral("pragma journal_mode")) || !mode.next()) return 2;
            QSqlQuery same(local);
            if (!same.exec(QStringLiteral("pragma journal_mode = ") + mode.value(0).toString())) return 2;
        }
        QSqlDatabase::removeDatabase(programName);
    }
    std::vector<Logged> log;
    {
        QFile logFile(folder + QStringLiteral("/sent.log"));
        if (!logFile.open(QIODevice::ReadOnly)) return 2;
        QDataStream in(&logFile);
        while (!in.atEnd()) {
            Logged e;
            in >> e.mark;
            if (e.mark == Wait) in >> e.ms;
            else if (e.mark == Begin) in >> e.what;
            else if (e.mark == End) in >> e.timed;
            else in >> e.on >> e.sql >> e.values;
            log.push_back(std::move(e));
        }
    }
    QFile results(folder + QStringLiteral("/bare.txt"));
    if (!results.open(QIODevice::WriteOnly)) return 2;
    QTextStream out(&results);
    int localErrors = 0;
    const auto runLocal = [&](const QString &sql, const Values &values) {
        QSqlQuery q(local);
        q.setForwardOnly(true);
        bool ok;
        if (values.isEmpty()) ok = q.exec(sql);
        else {
            ok = q.prepare(sql);
            for (const auto &v : values) q.bindValue(v.first, v.second);
            ok = ok && q.exec();
        }
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) (void)q.value(i);
        return ok;
    };

    // Warm before the start, as the program's charging screen is: its first
    // charge's statements, each prepared and run as often as the server takes
    // to settle on its plans, in transactions taken back. Its first charge
    // then costs only what every process starting at once costs the machine,
    // whether or not the program made itself ready (whose statements it
    // replays too).
    {
        const std::vector<const Logged *> charge = firstCharge(log);
        const int errors = server.errors;
        const QString lastError = server.lastError;
        for (int run = 0; run < kBareWarmRuns && !charge.empty(); ++run) {
            server.run(QStringLiteral("begin"), {});
            for (const Logged *e : charge)
                if (e->on == 0 && !endsOrBegins(e->sql)) server.run(e->sql, e->values);
            server.run(QStringLiteral("rollback"), {});
        }
        if (!charge.empty() && local.transaction()) {
            for (const Logged *e : charge)
                if (e->on == 1 && !endsOrBegins(e->sql)) runLocal(e->sql, e->values);
            local.rollback();
        }
        server.errors = errors;
        server.lastError = lastError;
    }

    readyThenStart(args);
    QString what;
    QElapsedTimer t;
    int errorsBefore = 0;
    QSet<QString> begun;
    bool first = false;
    // The server's share of an action: its statements alone, as pgbench
    // -M prepared would replay them.
    qint64 serverNs = 0;
    for (const Logged &e : log) {
        if (e.mark == Wait) {
            QThread::msleep(ulong(e.ms));
        } else if (e.mark == Begin) {
            what = e.what;
            first = !begun.contains(what);
            begun.insert(what);
            errorsBefore = server.errors + localErrors;
            serverNs = 0;
            t.start();
        } else if (e.mark == End) {
            if (e.timed) {
                const double ms = double(t.nsecsElapsed()) / 1e6;
                if (server.errors + localErrors == errorsBefore)
                    out << what << '\t' << ms << '\t' << (first ? "first" : "steady") << '\t' << double(serverNs) / 1e6
                        << '\n';
                else out << "failed\t" << server.lastError << '\n';
            }
            what.clear();
        } else if (e.on == 0) {
            QElapsedTimer s;
            s.start();
            server.run(e.sql, e.values);
            if (!what.isEmpty()) serverNs += s.nsecsElapsed();
        } else if (!runLocal(e.sql, e.values)) {
            ++localErrors;
        }
    }
    return server.errors + localErrors > 0 ? 3 : 0;
}

// ---- the coordinator -----------------------------------------------------

void seed(const QString &schema, int workstations)
{
    db::Database server(QStringLiteral("seed"));
    server.open(serverParams(schema));
    db::migrate(server, db::registeredMigrations(db::Side::Server));
    ClinicData::Scale scale = ClinicData::Scale::small();
    scale.cards = std::max(scale.cards, 10 * kCardsEach * workstations + 20);
    ClinicData::fill(server, scale);
    db::Transaction tx(server);
    const char *classes[] = {"吧台", "厨部", "其它"};
    for (int i = 0; i < kItems; ++i) {
        db::Query(server, QStringLiteral("insert into sfxmb(xmmc, dl, xl, dw, yhhdj, Sfcyyf, sfcyjf, Sfcykc, Ygtc) "
                                         "values(:x, :dl, :xl, '份', 12.5, :yf, :jf, :kc, :tc)"))
            .bind(QStringLiteral("x"), itemOf(i)).bind(QStringLiteral("dl"), QString::fromUtf8(classes[i % 3]))
            .bind(QStringLiteral("xl"), QStringLiteral("小类%1").arg(i % 7)).bind(QStringLiteral("yf"), i % 2 == 0)
            .bind(QStringLiteral("jf"), i % 3 == 0).bind(QStringLiteral("kc"), i % 4 == 0)
            .bind(QStringLiteral("tc"), i % 5 == 0 ? QStringLiteral("2") : QStringLiteral("0")).exec();
        if (i % 4 == 0)
            db::Query(server, QStringLiteral("insert into cpkcb(Xmmc, Kcsl) values(:x, 1000000)"))
                .bind(QStringLiteral("x"), itemOf(i)).exec();
    }
    for (int w = 0; w < workstations; ++w)
        for (int t = 0; t < 2; ++t)
            db::Query(server, QStringLiteral("insert into ftb(fjh, fjmc, fjzt) values(:f, :m, '空闲')"))
                .bind(QStringLiteral("f"), tableOf(w, t)).bind(QStringLiteral("m"), tableOf(w, t) + QStringLiteral("厅")).exec();
    tx.commit();
    // Vacuumed now, the fresh rows bring no vacuum of their own into one side's run.
    db::Query(server, QStringLiteral("vacuum analyze")).exec();
    server.close();
}

void dropSchema(const QString &schema)
{
    db::Database server(QStringLiteral("drop"));
    server.open(serverParams(QString()));
    db::Query(server, QStringLiteral("set client_min_messages = warning")).exec();
    db::Query(server, QStringLiteral("drop schema if exists %1 cascade").arg(schema)).exec();
    server.close();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Side {
    std::map<QString, std::vector<double>> ms; // the steady state
    std::map<QString, std::vector<double>> first; // each workstation's first of a kind
    std::map<QString, std::vector<double>> server; // bare: the steady actions' server statements alone
    // The first and the last third of each workstation's steady actions.
    std::map<QString, std::vector<double>> early, late;
    int failed = 0;
    QStringList failures;
    int exitFailures = 0;
    int actions() const
    {
        int n = 0;
        for (const auto &e : ms) n += int(e.second.size());
        for (const auto &e : first) n += int(e.second.size());
        return n;
    }
};

// Each side starts on a server that has written out what came before it (the
// seeding, the other side's run): a checkpoint that falls inside one side's
// run would be counted against that side alone.
void checkpoint()
{
    db::Database server(QStringLiteral("checkpoint"));
    server.open(serverParams(QString()));
    try {
        db::Query(server, QStringLiteral("checkpoint")).exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "load bench: no checkpoint before a run (%s)\n", e.what());
    }
    server.close();
}

Side runSide(const QString &mode, const QString &schema, const QString &root, int n, int seconds, const QString &only,
             quint32 seed, bool warmUp)
{
    checkpoint();
    const QString side = mode == u"--workstation-run" ? QStringLiteral("program") : QStringLiteral("bare");
    const QString go = root + QStringLiteral("/go-") + side;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < n; ++w) {
        const QString folder = root + QStringLiteral("/ws%1").arg(w);
        QDir().mkpath(folder);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        QStringList args{mode, QStringLiteral("--workstation"), QString::number(w), QStringLiteral("--folder"), folder,
                         QStringLiteral("--schema"), schema, QStringLiteral("--ready"), folder + QStringLiteral("/ready-") + side,
                         QStringLiteral("--go"), go,
                         QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--only"), only,
                         QStringLiteral("--seed"), QString::number(seed)};
        if (!warmUp) args << QStringLiteral("--no-warm-up");
        p->start(QCoreApplication::applicationFilePath(), args);
        procs.push_back(std::move(p));
    }
    // Every workstation ready, or ended before it was: then the start, a
    // moment on, so that each has read it before. Without an event loop a
    // process's state never shows its end: it is asked (a wait of no time).
    for (bool waiting = true; waiting;) {
        waiting = false;
        for (int w = 0; w < n; ++w)
            if (!procs[size_t(w)]->waitForFinished(0) &&
                !QFile::exists(root + QStringLiteral("/ws%1/ready-").arg(w) + side))
                waiting = true;
        if (waiting) QThread::msleep(10);
    }
    {
        QFile f(go + QStringLiteral(".new"));
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the start");
        f.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 200 + 10 * n));
        f.close();
        if (!f.rename(go)) throw std::runtime_error("cannot write the start");
    }
    Side result;
    for (auto &p : procs) {
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || (p->exitCode() != 0 && p->exitCode() != 3)) ++result.exitFailures;
    }
    const QString file = mode == u"--workstation-run" ? QStringLiteral("program.txt") : QStringLiteral("bare.txt");
    for (int w = 0; w < n; ++w) {
        QFile f(root + QStringLiteral("/ws%1/").arg(w) + file);
        if (!f.open(QIODevice::ReadOnly)) {
            ++result.exitFailures;
            continue;
        }
        QTextStream in(&f);
        std::map<QString, std::vector<double>> steady; // this workstation's, in the run's order
        while (!in.atEnd()) {
            const QStringList l = in.readLine().split(u'\t');
            if (l.size() >= 2 && l[0] == u"failed") {
                ++result.failed;
                if (result.failures.size() < 3) result.failures << l[1];
            } else if (l.size() >= 3) {
                const bool first = l[2] == u"first";
                (first ? result.first : result.ms)[l[0]].push_back(l[1].toDouble());
                if (!first) steady[l[0]].push_back(l[1].toDouble());
                if (!first && l.size() >= 4) result.server[l[0]].push_back(l[3].toDouble());
            }
        }
        for (const auto &[what, figures] : steady) {
            const size_t third = figures.size() / 3;
            result.early[what].insert(result.early[what].end(), figures.begin(), figures.begin() + third);
            result.late[what].insert(result.late[what].end(), figures.end() - third, figures.end());
        }
    }
    return result;
}

QString serverSettings()
{
    db::Database server(QStringLiteral("settings"));
    server.open(serverParams(QString()));
    QStringList out;
    for (const char *name : {"server_version", "max_connections", "shared_buffers", "synchronous_commit", "fsync",
                             "wal_buffers", "effective_io_concurrency"}) {
        db::Query q(server, QStringLiteral("select current_setting('%1')").arg(QLatin1String(name)));
        q.exec();
        q.next();
        out << QStringLiteral("%1=%2").arg(QLatin1String(name), q.text(0));
    }
    server.close();
    return out.join(u' ');
}

std::vector<double> of(const std::map<QString, std::vector<double>> &m, const QString &what)
{
    const auto found = m.find(what);
    return found == m.end() ? std::vector<double>() : found->second;
}

// One row of the table: the program's figures beside the bare ones.
struct Row {
    double p50 = 0, p90 = 0, p99 = 0, b50 = 0, b90 = 0, b99 = 0;
    Row(const std::vector<double> &ov, const std::vector<double> &bv)
        : p50(percentile(ov, 0.5)), p90(percentile(ov, 0.9)), p99(percentile(ov, 0.99)), b50(percentile(bv, 0.5)),
          b90(percentile(bv, 0.9)), b99(percentile(bv, 0.99))
    {
    }
    static double ratio(double own, double bare) { return bare > 0 ? own / bare : 0; }
    double r50() const { return ratio(p50, b50); }
    double r90() const { return ratio(p90, b90); }
    double r99() const { return ratio(p99, b99); }
};

void printRow(const QString &what, const std::vector<double> &ov, const std::vector<double> &bv, const QString &verdict = {})
{
    const Row r(ov, bv);
    std::printf("%-44s %6zu %8.1f %8.1f %8.1f | %6zu %8.1f %8.1f %8.1f | %6.2f %6.2f %6.2f %s\n", qPrintable(what),
                ov.size(), r.p50, r.p90, r.p99, bv.size(), r.b50, r.b90, r.b99, r.r50(), r.r90(), r.r99(),
                qPrintable(verdict));
}

// What one count of workstations came to: figures over a bound, which the
// machine's other work can make, or a fault of the program, which it cannot.
struct Verdict {
    bool figuresHold = true;
    bool faults = false;
};

Verdict runCount(int n, int seconds, const QString &only, quint32 runSeed, bool small, bool warmUp)
{
    QTemporaryDir root;
    const QString suffix = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    const QString program = QStringLiteral("load_program_") + suffix, bare = QStringLiteral("load_bare_") + suffix;
    seed(program, n);
    seed(bare, n);
    const Side own = runSide(QStringLiteral("--workstation-run"), program, root.path(), n, seconds, only, runSeed, warmUp);
    const Side twin = runSide(QStringLiteral("--bare-run"), bare, root.path(), n, seconds, only, runSeed, warmUp);
    dropSchema(program);
    dropSchema(bare);

    Verdict v;
    std::printf("\n%d workstations, %d s: %.1f actions/s (bare %.1f); failed %d (bare %d)\n", n, seconds,
                own.actions() / double(seconds), twin.actions() / double(seconds), own.failed, twin.failed);
    for (const QString &f : own.failures + twin.failures) std::printf("  failure: %s\n", qPrintable(f));
    std::printf("%-44s %6s %8s %8s %8s | %6s %8s %8s %8s | %6s %6s %6s\n", "action (steady)", "n", "p50", "p90", "p99",
                "bare n", "p50", "p90", "p99", "x p50", "x p90", "x p99");
    QList<QString> kinds{kCharge, kTopUp, kSettle};
    if (!only.isEmpty()) kinds = {actionOf(only)};
    for (const QString &what : kinds) {
        const std::vector<double> ov = of(own.ms, what), bv = of(twin.ms, what);
        const Row r(ov, bv);
        QString verdict;
        if (small) {
            // A few figures each on a shared machine, held as the other
            // benchmarks' are: its load only ever adds, to one side's median
            // or best in unequal measure, so the smaller ratio and difference
            // count, and a difference within one time slice says nothing.
            const double best = ov.empty() ? 0 : *std::min_element(ov.begin(), ov.end());
            const double bestBare = bv.empty() ? 0 : *std::min_element(bv.begin(), bv.end());
            const double ratio = std::min(r.r50(), bestBare > 0 ? best / bestBare : r.r50());
            const double more = std::min(r.p50 - r.b50, best - bestBare);
            const bool holds = !ov.empty() && !bv.empty() && (ratio <= 1.5 || more <= 10);
            verdict = holds ? QStringLiteral("holds (1.5x)") : QStringLiteral("EXCEEDS (1.5x)");
            if (!holds) v.figuresHold = false;
        } else if (n == 25 && what != kTopUp) {
            // The p99 is a few slowest actions of the run: another program's
            // time slice on the machine moves it, so it is printed, not held.
            const bool holds = !ov.empty() && !bv.empty() && r.r50() <= 1.5 && r.r90() <= 2.0;
            verdict = holds ? QStringLiteral("holds (p50 1.5x / p90 2x)") : QStringLiteral("EXCEEDS (p50 1.5x / p90 2x)");
            if (!holds) v.figuresHold = false;
        }
        printRow(what, ov, bv, verdict);
        const std::vector<double> fv = of(own.first, what);
        QString firstVerdict;
        if (what == kCharge && !fv.empty() && !ov.empty()) {
            // The charging screen made its statements ready when it opened:
            // the first save costs at most one and a half times a steady one
            // (twice is the user's bound), with every workstation taking its
            // first customer at once. A stopped warm-up is paid by every
            // workstation's first save, the quickest too, while a busy
            // machine's time slices fall on some saves, not all: the ratio
            // held is the quickest first save's over the quickest steady one
            // or the bare side's quickest first (warmed as the program is, and
            // starting beside as many processes), whichever is smaller. On two
            // cores, quiet or beside a busy loop, warmed it measured 0.9-1.05,
            // a stopped warm-up 1.95-2.35; the medians printed beside
            // (1.6-3.1 stopped) were 1.0-2.5 warmed on a busy machine. A short
            // run's figures are few: a difference within a time slice says
            // nothing. Beyond 50 workstations, as many processes as server
            // sessions start on the machine's cores at once: printed, not held.
            const double f50 = percentile(fv, 0.5), steady = percentile(ov, 0.5);
            const std::vector<double> bf = of(twin.first, what);
            const double quickest = *std::min_element(fv.begin(), fv.end());
            const double quickestSteady = *std::min_element(ov.begin(), ov.end());
            const double bareQuickest = bf.empty() ? 0 : *std::min_element(bf.begin(), bf.end());
            const double ratio = std::min(quickest / quickestSteady, bareQuickest > 0 ? quickest / bareQuickest : quickest / quickestSteady);
            const bool holds = ratio <= kFirstOverSteady || (small && quickest - quickestSteady <= 10);
            firstVerdict = QStringLiteral("p50 %1x steady; quickest %2x steady's, %3x bare's first")
                               .arg(f50 / steady, 0, 'f', 2)
                               .arg(quickest / quickestSteady, 0, 'f', 2)
                               .arg(bareQuickest > 0 ? quickest / bareQuickest : 0, 0, 'f', 2);
            if (n <= 50)
                firstVerdict += holds ? QStringLiteral(": holds (1.5x)") : QStringLiteral(": EXCEEDS (1.5x)");
            if (!holds && n <= 50) v.figuresHold = false;
        }
        printRow(QStringLiteral("  first of a kind on each workstation"), fv, of(twin.first, what), firstVerdict);
        if (what == kCharge) {
            // The server's limit: the charge's own statements replayed bare
            // on libpq, prepared, at the program's pace, without its local work.
            const std::vector<double> sv = of(twin.server, what);
            const double s50 = percentile(sv, 0.5);
            QString aim;
            if (!small && (n == 10 || n == 25 || n == 50) && s50 > 0)
                aim = r.p50 / s50 <= 1.3 ? QStringLiteral("within 1.3x") : QStringLiteral("over 1.3x");
            printRow(QStringLiteral("  its server statements alone (bare)"), ov, sv, aim);
            // A save that grows with the day's documents drifts through the
            // run: printed, not held.
            const std::vector<double> late = of(own.late, what), early = of(own.early, what);
            QString drift;
            if (!late.empty() && !early.empty())
                drift = QStringLiteral("late p50 %1x early").arg(percentile(late, 0.5) / percentile(early, 0.5), 0, 'f', 2);
            printRow(QStringLiteral("  last third of the run (beside: first third)"), late, early, drift);
        }
    }
    if (own.exitFailures || twin.exitFailures || own.failed || twin.failed) {
        std::printf("  %d failed actions (bare %d); %d workstation and %d bare processes did not finish their run\n",
                    own.failed, twin.failed, own.exitFailures, twin.exitFailures);
        v.faults = true;
    }
    std::fflush(stdout);
    return v;
}

int runAll(const QStringList &args)
{
    // The suite's short run: a few workstations for a few seconds, where every
    // action must succeed and each line hold against its bare side.
    const bool small = qEnvironmentVariable("VELMORA_BENCH_SCALE") == u"small";
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PG")) {
        std::fprintf(stderr, "VELMORA_TEST_PG names the PostgreSQL server to load\n");
        return small ? 77 : 2; // skipped on SQLite
    }
    QList<int> counts;
    for (const QString &c : arg(args, QStringLiteral("--workstations"), small ? QStringLiteral("3") : QStringLiteral("10,25,50,100")).split(u','))
        counts << c.toInt();
    const int seconds = arg(args, QStringLiteral("--seconds"), small ? QStringLiteral("4") : QStringLiteral("30")).toInt();
    const QString only = arg(args, QStringLiteral("--only"));
    const bool warmUp = !args.contains(QStringLiteral("--no-warm-up"));
    // Each run draws its own cards and pauses; a seed given repeats a run's draws.
    const quint32 runSeed = args.contains(QStringLiteral("--seed")) ? arg(args, QStringLiteral("--seed")).toUInt()
                                                                   : QRandomGenerator::system()->generate();
    Settings settings;
    Settings::setInstance(&settings);
    registerAllMigrations();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("server: %s\nmachine: %d cores, load average %.2f at the start; --seed %u\n",
                qPrintable(serverSettings()), QThread::idealThreadCount(), load[0], runSeed);
    if (!warmUp) std::printf("--no-warm-up: the charging screen does not make its statements ready\n");
    int status = 0;
    for (const int n : counts) {
        Verdict v = runCount(n, seconds, only, runSeed, small, warmUp);
        // Figures over a bound once may be the machine's; twice, the
        // program's. Without the warm-up it is the other way round: a busy
        // machine slows every steady action too and can hide a cold start,
        // so a count whose bounds all hold is run again, up to three times.
        for (int again = warmUp ? 1 : 3; again > 0 && !v.faults && v.figuresHold != warmUp; --again) {
            getloadavg(load, 3);
            std::printf("\n%d workstations again (load average %.2f): %s\n", n, load[0],
                        warmUp ? "a bound failed" : "every bound held without the warm-up");
            v = runCount(n, seconds, only, runSeed, small, warmUp);
            if (warmUp)
                std::printf("%d workstations: %s\n", n,
                            v.figuresHold ? "the second run holds; the first was the machine's"
                                          : "over a bound twice: the program's");
        }
        if (v.faults || !v.figuresHold) status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.contains(QStringLiteral("--workstation-run"))) return runWorkstation(args);
        if (args.contains(QStringLiteral("--bare-run"))) return runBare(args);
        return runAll(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "load bench: %s\n", e.what());
        return 2;
    }
}
