// The budgets at ten times a busy clinic, on the database the shared generator
// fills (bench/data): each figure is the median of the program's own path,
// printed beside the same statements run bare through QSqlQuery, the ratio
// and the budget. PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small
// runs the same on a few hundred rows.
#include "BareBeside.h"
#include "ClinicWork.h"
#include "app/AllMigrations.h"
#include "app/StartupReminders.h"
#include "clinic/ChargeDetailQuery.h"
#include "clinic/TreatmentCharge.h"
#include "clinic/VisitHistory.h"
#include "core/ProcessSetup.h"
#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "data/ClinicData.h"
#include "inventory/Goods.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockLimitsDialog.h"
#include "inventory/ui/StockLimitsModel.h"
#include "core/ui/Prompt.h"
#include "core/spreadsheet/ModelSheet.h"
#include "members/CardIssue.h"
#include "members/CardLoss.h"
#include "members/CardQueries.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/TopUp.h"
#include "members/TopUpVouchers.h"
#include "members/ui/TopUpQueryScreen.h"
#include "core/ui/DateBox.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <sodium.h>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    DataModule data; // the connections the screens use
    db::Database &server = data.server();
    db::Database &local = data.local();
    ClinicData::Scale scale = bare::small() ? ClinicData::Scale::small() : ClinicData::Scale::full();
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().BusinessDate = scale.lastDay;
        Session::current().OperatorNameForRecords = ClinicData::operatorName(0);
        Session::current().OperatorId = ClinicData::operatorId(0);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        // VELMORA_BENCH_DATA names data an earlier run kept (a schema, or a
        // SQLite file): the read benchmarks then start at once.
        const QString kept = qEnvironmentVariable("VELMORA_BENCH_DATA");
        if (!kept.isEmpty()) (p.engine == db::Engine::SQLite ? p.sqliteFile : p.schema) = kept;
        data.connectServer(p);
        data.openLocal();
        if (!kept.isEmpty()) {
            db::Query q(server, QStringLiteral("select count(*) from xhpzh"));
            q.exec();
            if (db::scalarInt(q) == 0) throw std::runtime_error("VELMORA_BENCH_DATA names no kept data");
            return;
        }
        QElapsedTimer t;
        t.start();
        ClinicData::fill(server, scale);
        std::printf("generated in %.1f s\n", double(t.elapsed()) / 1000);
    }
    ~Fixture()
    {
        // VELMORA_BENCH_KEEP=1 leaves the data for a look at its plans.
        if (!qEnvironmentVariableIsEmpty("VELMORA_BENCH_KEEP") || !qEnvironmentVariableIsEmpty("VELMORA_BENCH_DATA")) {
            dir.setAutoRemove(false);
            std::printf("data kept: %s, schema %s\n", qPrintable(dir.path()), qPrintable(server.params().schema));
            return;
        }
        TestEngine::dispose(server);
    }
};

// Made by the first benchmark that runs; gone before the application is,
// since after that its schema could no longer be dropped (and a full-scale
// one holds gigabytes of the server's disk).
std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureSlot()) fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

const ClinicData::Scale &scale() { return fixture().scale; }
QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QDate monthStart() { return scale().lastDay.addDays(-30); }

// The operator types the lines one by one into the work table; the save is
// what the counter waits for.
void ChargeSave(benchmark::State &state)
{
    Fixture &f = fixture();
    auto formOf = [&](int n) {
        return ClinicWork::chargeForm(f.server, ClinicData::card(2 + (10 * n) % (scale().cards - 10))); // stored-value cards
    };
    bare::measureWrites(state, "10-line charge save", bare::budget(50, 500), {&f.server, &f.local}, [&](int n) {
        ChargeForm form = formOf(n);
        ChargeContext ctx;
        ctx.operatorId = ClinicData::operatorId(0);
        ctx.now = QDateTime(scale().lastDay, QTime(12, 0));
        const ChargePlan plan = TreatmentCharge::prepareSave(f.server, f.local, form);
        benchmark::DoNotOptimize(TreatmentCharge::save(f.server, f.local, plan, form, ctx).number);
    }, [&](int n) { ClinicWork::typeChargeLines(f.local, n * 10, scale().goods); });
}

void VoucherNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    bare::measureWrites(state, "top-up/card issue: voucher number", 20, {&f.server}, [&](int) {
        benchmark::DoNotOptimize(TopUpVouchers::addczpzh(f.server, scale().lastDay, ClinicData::operatorId(3)));
    });
}

void TreatmentNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    bare::measureWrites(state, "charge: voucher number", 20, {&f.server}, [&](int) {
        benchmark::DoNotOptimize(
            DocumentNumbers::next(f.server, DocumentNumbers::Kind::TreatmentVoucher, scale().lastDay, ClinicData::operatorId(3)));
    });
}

void TopUpWhole(benchmark::State &state)
{
    Fixture &f = fixture();
    bare::measureWrites(state, "top-up (whole: checks, voucher, card credit)", bare::budget(50, 500), {&f.server}, [&](int n) {
        TopUp topUp(f.server);
        const TopUpForm form =
            ClinicWork::topUpForm(topUp.lookUp(ClinicData::card(2 + (10 * n) % (scale().cards - 10))), QStringLiteral("100"));
        if (!topUp.topUp(form).ok) throw std::runtime_error("top-up refused");
    });
}

// Argon2id straight from libsodium at the interactive limits the program
// asks for: what any program that stores such a hash waits for.
void bareHash()
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, "123", 3, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("libsodium cannot hash");
}

void CardIssueWhole(benchmark::State &state)
{
    Fixture &f = fixture();
    static bool typed = false;
    if (!typed) {
        MemberType t;
        t.Klx = QStringLiteral("银卡");
        MemberTypes::save(f.server, t);
        typed = true;
    }
    // The counter waits for the whole issue, the password hash included; the
    // hash is the most of it by design, so a plain program that stores such a
    // hash computes it beside its statements, and the hash's own share is
    // printed under the line.
    bare::measureWrites(state, "card issue (whole, password hash included)", bare::budget(300, 1500), {&f.server}, [&](int n) {
        CardIssueForm form;
        form.memberType = QStringLiteral("银卡");
        form.cardNumber = QStringLiteral("N%1").arg(n, 7, 10, QLatin1Char('0'));
        form.name = QStringLiteral("新会员");
        form.cash = form.amount = QStringLiteral("500");
        form.issueDate = day(scale().lastDay) + QStringLiteral(" 09:00:00");
        form.branch = ClinicData::branch(0);
        CardIssue ci(f.server);
        CardIssue::TypeRule rule;
        if (ci.check(form, rule) || !ci.issue(form, rule, QStringLiteral("123")).ok) throw std::runtime_error("issue failed");
    }, {}, bareHash);
    // What the card issue's budget leaves once a save's 50 ms are taken.
    bare::lines().append(bare::againOnce([] {
        std::vector<double> hash, plain;
        for (int i = 0; i < bare::iterations(5); ++i) {
            hash.push_back(bare::timed([] { benchmark::DoNotOptimize(PasswordHash::hash(QStringLiteral("123"))); }));
            plain.push_back(bare::timed(bareHash));
        }
        // The same call on both sides: the best runs tell what a busy
        // machine's medians do not.
        return bare::Line{"  of it, the password hash alone", bare::median(hash), bare::median(plain), bare::budget(250, 1000), {},
                          bare::best(hash), bare::best(plain)};
    }));
}

// The columns of the charge-detail screen's grid.
using C = db::RowsModel::Column;
const QList<C> kLineColumns{C{"iid", "iid"},          C{"xhpzh", "自动流水号"},   C{"spbh", "项目编号"},    C{"xmmc", "项目名称"},
                            C{"xhgg", "规格"},        C{"dw", "单位"},            C{"sl", "消费数量", true},      C{"dj", "单价", true},
                            C{"xhje", "消费金额", true},    C{"yhje", "优惠金额", true},      C{"yhhje", "折扣后金额", true}, C{"kzk", "打几折", true},
                            C{"khkh", "会员卡号/病历号"}, C{"khmc", "名称"},       C{"dxhrq", "消费日期"},   C{"jsr", "操作员"},
                            C{"klx", "卡类型"},       C{"sfcsk", "是否次数卡"},   C{"jsbh", "技师编号"},    C{"jsxm", "技师姓名"},
                            C{"fdmc", "分店名称"},    C{"xhzt", "记录状态"}};

ChargeDetailQuery::Filter chargeDays(int days)
{
    ChargeDetailQuery::Filter flt;
    flt.from = day(scale().lastDay.addDays(-(days - 1)));
    flt.to = day(scale().lastDay);
    flt.branch = flt.state = QStringLiteral("所有");
    return flt;
}
ChargeDetailQuery::Filter chargeMonth() { return chargeDays(31); }

StockQueries::ConsumptionFilter consumptionMonth()
{
    StockQueries::ConsumptionFilter flt;
    flt.from = day(monthStart());
    flt.to = day(scale().lastDay);
    flt.branch = flt.state = QStringLiteral("所有");
    return flt;
}

// A month list as it opens: timed until its first screenful and totals are
// there, beside the same statements read bare as far.
void shown(benchmark::State &state, const char *what, const std::function<void(db::RowsModel &)> &open)
{
    fixture(); // made before the first capture, or its generation would be taken for the program's statements
    std::unique_ptr<db::RowsModel> m;
    bare::measure(state, what, 300, [&] {
        m = std::make_unique<db::RowsModel>(kLineColumns);
        open(*m);
        benchmark::DoNotOptimize(m->rowCount());
    }, {.rowsEach = db::RowsModel::Batch, .close = [&] { m.reset(); }, .alsoBare = {}});
}

// The whole month read into the grid, as scrolling to its end or an export does.
void everyRow(benchmark::State &state, const char *what, const std::function<void(db::RowsModel &)> &open)
{
    fixture();
    bare::measure(state, what, 1000, [&] {
        db::RowsModel m(kLineColumns);
        open(m);
        m.fetchAll();
        benchmark::DoNotOptimize(m.rowCount());
    });
}

// The user's next action once a list is on screen: a card looked up on the
// same connection, timed beside the same look-up replayed bare; the list,
// shown untimed before each, must leave the connection free for it.
void nextAction(benchmark::State &state, const char *what, const std::function<std::shared_ptr<void>()> &show)
{
    Fixture &f = fixture();
    const int iterations = int(state.max_iterations);
    int n = 0;
    auto lookUp = [&] { benchmark::DoNotOptimize(CardLoss(f.server).lookUp(ClinicData::card(1 + (n++ * 104729) % scale().cards))); };
    bare::guarded(state, what, 20, [&](bare::Figures &figures) {
        const bare::Statements statements = bare::capture(lookUp);
        bare::show(what, statements);
        for (int i = 0; i < iterations; ++i) {
            std::shared_ptr<void> list = show();
            figures.own.push_back(bare::timed(lookUp));
            list.reset();
            figures.bare.push_back(bare::timed([&] { bare::replay(statements); }));
        }
    });
}

std::shared_ptr<void> listShown(const std::function<void(db::RowsModel &)> &open)
{
    auto m = std::make_shared<db::RowsModel>(kLineColumns);
    open(*m);
    return m;
}

void openChargeMonth(db::RowsModel &m) { m.show(ChargeDetailQuery::open(fixture().server, chargeMonth()).rows); }
void openConsumptionMonth(db::RowsModel &m) { m.show(StockQueries::openConsumption(fixture().server, consumptionMonth()).rows); }
void openVisitMonth(db::RowsModel &m)
{
    m.show(VisitHistory::openHistory(fixture().server, CardHistory::Holder{}, day(monthStart()), day(scale().lastDay)));
}

void ChargeDetailMonth(benchmark::State &state) { shown(state, "charge-detail month (shown)", openChargeMonth); }
void ChargeDetailMonthNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection", [] { return listShown(openChargeMonth); });
}
void ChargeDetailMonthAll(benchmark::State &state) { everyRow(state, "charge-detail month (every row read)", openChargeMonth); }
void ConsumptionMonth(benchmark::State &state) { shown(state, "goods-consumption month (shown)", openConsumptionMonth); }
void ConsumptionMonthNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection", [] { return listShown(openConsumptionMonth); });
}
void ConsumptionMonthAll(benchmark::State &state)
{
    everyRow(state, "goods-consumption month (every row read)", openConsumptionMonth);
}
// The history is opened from a patient's record, for that card and the last
// 400 days. Every card's month is harder than any card's year, so it is timed
// too, though no screen asks for it.
void openVisitCard(db::RowsModel &m)
{
    m.show(VisitHistory::openHistory(fixture().server, CardHistory::ofNumber(fixture().server, ClinicData::card(2)),
                                     day(scale().lastDay.addDays(-400)), day(scale().lastDay)));
    if (m.rowCount() == 0) throw std::runtime_error("the card has no history");
}
void VisitHistoryCard(benchmark::State &state) { shown(state, "visit history of a card, 400 days", openVisitCard); }
void VisitHistoryCardNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection", [] { return listShown(openVisitCard); });
}
void VisitHistoryMonth(benchmark::State &state) { shown(state, "visit history, every card's month (shown)", openVisitMonth); }
void VisitHistoryMonthNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection", [] { return listShown(openVisitMonth); });
}
void VisitHistoryMonthAll(benchmark::State &state)
{
    everyRow(state, "visit history, every card's month (every row read)", openVisitMonth);
}

// The resident set of the process, in MB, after what was freed went back.
double residentMb()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The month lists of the back office open side by side, each scrolled to its
// end: what they hold, as growth of the resident set, beside the same
// statements held as plain Qt holds a list for a grid, each in a
// QSqlQueryModel read to its end. The statements run once before, so the
// engine's page cache is as warm for the first figure as for the rest.
void ThreeMonthLists(benchmark::State &state)
{
    fixture();
    const std::vector<std::function<void(db::RowsModel &)>> opens{openChargeMonth, openConsumptionMonth, openVisitMonth};
    auto openAll = [&] {
        std::vector<std::unique_ptr<db::RowsModel>> lists;
        for (const auto &open : opens) {
            lists.push_back(std::make_unique<db::RowsModel>(kLineColumns));
            open(*lists.back());
            lists.back()->fetchAll();
        }
        return lists;
    };
    const int iterations = int(state.max_iterations);
    bare::guarded(state, "three month lists open, every row read (MB held)", 150, [&](bare::Figures &f) {
        const bare::Statements statements = bare::capture([&] { openAll(); });
        bare::show("three month lists", statements);
        auto holdBare = [&] {
            std::vector<std::unique_ptr<QSqlQueryModel>> held;
            for (const bare::Statement &s : statements) {
                QSqlQuery q(s.db->handle());
                bool ok = q.prepare(s.sql);
                for (const auto &v : s.values) q.bindValue(v.first, v.second);
                if (!ok || !q.exec()) throw std::runtime_error(("bare replay failed: " + s.sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
                held.push_back(std::make_unique<QSqlQueryModel>());
                held.back()->setQuery(std::move(q));
                while (held.back()->canFetchMore()) held.back()->fetchMore();
            }
            return held;
        };
        holdBare();
        for (int i = 0; i < iterations; ++i) {
            double before = residentMb();
            {
                const auto lists = openAll();
                f.own.push_back(residentMb() - before);
            }
            before = residentMb();
            const auto held = holdBare();
            f.bare.push_back(residentMb() - before);
        }
    });
}

// The charge lines of as many days as make most of a sheet (65,535 records at
// most), from the query to the file, as the grid's export writes them,
// beside its statements read bare and its file's bytes written bare.
void ChargeDetailExport(benchmark::State &state)
{
    const ClinicData::Scale &s = scale();
    const int lines = s.vouchers * s.linesPerVoucher;
    const int days = std::clamp(int(60000LL * s.days / std::max(1, lines)), 1, s.days);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.xls"));
    QList<ModelSheet::Column> columns;
    for (int c = 1; c < kLineColumns.size(); ++c) columns.append({c, c - 1, kLineColumns[c].title});
    bare::SameBytes sheet{file, dir.filePath(QStringLiteral("bare.xls")), {}};
    const bare::Bound bound(2000, 2.5,
                            "each cell becomes a sheet record from its value (text encoded to the sheet's code page, numbers "
                            "and dates read from their text); the bare side writes finished bytes");
    bare::measure(state, "charge-detail export, about 60,000 lines (whole)", bound, [&] {
        db::RowsModel m(kLineColumns);
        m.show(ChargeDetailQuery::open(fixture().server, chargeDays(days)).rows);
        ModelSheet::Options options;
        options.progress = [](int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        benchmark::DoNotOptimize(ModelSheet::write(m, columns, file, options).records);
    }, {INT_MAX, [&] { sheet.take(); }, [&] { sheet.write(); }});
}

// The member screens that list a month of top-ups or every card, timed as
// the user waits for them: the screen asked, until its grid and totals are
// painted.
template <typename Screen>
void cardScreen(benchmark::State &state, const char *what, const std::function<void(Screen &)> &conditions)
{
    fixture();
    bare::measureScreen<Screen>(state, what, 300, [&](Screen &s) {
        conditions(s);
        s.query();
    }, db::RowsModel::Batch);
}

void topUpMonth(TopUpQueryScreen &s);
void TopUpsOfAMonth(benchmark::State &state)
{
    cardScreen<TopUpQueryScreen>(state, "top-up query, a month of every card (screen)", topUpMonth);
}

// The screen asked for a list, as cardScreen() times it, kept open.
template <typename Screen>
std::shared_ptr<void> screenShown(const std::function<void(Screen &)> &conditions)
{
    auto s = std::make_shared<Screen>();
    s->resize(1366, 700);
    s->QWidget::show();
    conditions(*s);
    s->query();
    QCoreApplication::processEvents();
    return s;
}

void topUpMonth(TopUpQueryScreen &s)
{
    s.from->setDate(monthStart());
    s.to->setDate(scale().lastDay);
}
void TopUpsOfAMonthNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection", [] { return screenShown<TopUpQueryScreen>(topUpMonth); });
}

CardQueries::BalanceFilter everyCard()
{
    CardQueries::BalanceFilter f;
    f.from = day(scale().lastDay.addDays(-(scale().days - 1)));
    f.to = day(scale().lastDay);
    return f;
}
void everyCardScreen(BalanceQueryScreen &s)
{
    s.from->setDate(scale().lastDay.addDays(-(scale().days - 1)));
    s.to->setDate(scale().lastDay);
}
void EveryCardsBalance(benchmark::State &state)
{
    cardScreen<BalanceQueryScreen>(state, "card balances, every card (screen)", everyCardScreen);
}
void EveryCardsBalanceNext(benchmark::State &state)
{
    nextAction(state, "  then a card look-up on the same connection",
               [] { return screenShown<BalanceQueryScreen>(everyCardScreen); });
}
void EveryCardsBalanceAll(benchmark::State &state)
{
    everyRow(state, "card balances, every card (every row read)",
             [](db::RowsModel &m) { m.show(CardQueries::openBalances(fixture().server, everyCard()).rows); });
}
// In an order that charges and top-ups elsewhere change, the balance or the
// cash paid in: the order is read whole when the list is shown, sorted (no
// index holds what every charge writes), the pages by it.
void EveryCardsInOrder(benchmark::State &state, const char *what, CardQueries::BalanceOrder order)
{
    cardScreen<BalanceQueryScreen>(state, what, [order](BalanceQueryScreen &s) {
        everyCardScreen(s);
        (order == CardQueries::BalanceOrder::Balance ? s.byBalance : s.byPaidIn)->setChecked(true);
    });
}
void EveryCardsInOrderAll(benchmark::State &state, const char *what, CardQueries::BalanceOrder order)
{
    everyRow(state, what, [order](db::RowsModel &m) {
        CardQueries::BalanceFilter f = everyCard();
        f.order = order;
        m.show(CardQueries::openBalances(fixture().server, f).rows);
    });
}

void TopUpsByName(benchmark::State &state)
{
    Fixture &f = fixture();
    bare::measure(state, "top-up query by name", 300, [&] {
        CardQueries::TopUpFilter flt;
        flt.name = ClinicData::surname(7) + QStringLiteral("伟");
        flt.from = day(scale().lastDay.addDays(-(scale().days - 1)));
        flt.to = day(scale().lastDay);
        flt.branch = CardQueries::AllBranches;
        benchmark::DoNotOptimize(CardQueries::topUps(f.server, flt).rows.size());
    });
}

// The dialog opening on every stock row, until it is painted.
void StockLimitsOpen(benchmark::State &state)
{
    fixture();
    bare::measureWindow(state, "stock-limits dialog opens (every stock row)", 300, [] {
        StockLimitsDialog d;
        d.show();
        QCoreApplication::processEvents();
        d.repaint();
        d.hide();
    }, QSize(900, 560));
}

// The dialog open on every stock row, its first row ticked and current.
struct OpenLimits {
    StockLimitsDialog d;
    OpenLimits()
    {
        d.show();
        QCoreApplication::processEvents();
        QAbstractItemModel *m = d.grid->model();
        m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        d.grid->setCurrentIndex(m->index(0, 1));
    }
    ~OpenLimits() { setDialogRunner(nullptr); }
    void answer(const QString &upper, const QString &lower)
    {
        setDialogRunner([=](QDialog &dlg) {
            auto *t = qobject_cast<LimitsEntryDialog *>(&dlg);
            t->upper->setText(upper);
            t->lower->setText(lower);
            return int(QDialog::Accepted);
        });
    }
    // The limits are typed into a dialog the program builds and the bench
    // answers at once; a bare program has no dialog to build.
    static bare::Bound bound(double budgetMs)
    {
        return {budgetMs, 2.5, "the limits are typed into a dialog the program builds, answered at once here"};
    }
    qint64 firstIid() const { return d.rows->at(0).iid; }
};

// New limits of the current row, until the grid has painted them; the bare
// side paints the same grid after its statements.
void StockLimitsSetOne(benchmark::State &state)
{
    Fixture &f = fixture();
    OpenLimits open;
    open.answer(QStringLiteral("60"), QStringLiteral("5"));
    const qint64 iid = open.firstIid();
    bare::measureRedone(state, "stock limits: one row set", OpenLimits::bound(300), [&] {
        open.d.setOne();
        open.d.grid->repaint();
    }, [&] { StockQueries::setLimits(f.server, iid, 50, 10); }, [&] { open.d.grid->repaint(); });
}

// Every stock row ticked ("全选"), then one pair of limits for the ticked rows
// the list holds, until the grid has painted them.
void StockLimitsSelectAllAndSet(benchmark::State &state)
{
    Fixture &f = fixture();
    OpenLimits open;
    open.answer(QStringLiteral("60"), QStringLiteral("5"));
    const auto reset = [&] {
        StockQueries::markAllStockRows(f.server, false);
        db::Query(f.server, QStringLiteral("update dd_kcb set sx = 50, xx = 10, kczt = :k")).bind(QStringLiteral("k"), QStringLiteral("正常")).exec();
    };
    // On the small data the dialog's grid work is most of it, and two busy
    // cores' time slices tripled it beside the bare side's statements once,
    // twice in a row: the short run holds it within 20 ms of them, and what it
    // sends to a few statements, which a write a row would take past.
    bare::Bound bound = OpenLimits::bound(1000);
    if (bare::small()) bound.noise = 20;
    const auto program = [&] {
        open.d.allBox->setChecked(true);
        open.d.selectAll(true);
        open.d.setMarked();
        open.d.grid->repaint();
    };
    bare::measureRedone(state, "stock limits: select all + set limits", bound, program, reset, [&] { open.d.grid->repaint(); });
    bare::count("  of it, statements sent (count)", 20, [&] {
        reset();
        const bare::Statements sent = bare::capture(program);
        reset();
        return double(sent.size());
    });
}

void MemberPickByNumberOrPhone(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    bare::measure(state, "member pick list (number or phone)", 20, [&] {
        benchmark::DoNotOptimize(
            PickLists::membersByNumberOrPhone(f.server, ClinicData::phone(1 + (n++ * 7919) % scale().cards).left(10)).size());
    });
}

void MemberPickByName(benchmark::State &state)
{
    Fixture &f = fixture();
    bare::measure(state, "member pick list (number or name)", 20, [&] {
        benchmark::DoNotOptimize(PickLists::membersByNumberOrName(f.server, ClinicData::surname(11) + QStringLiteral("芳1")).size());
    });
}

// The widest member search, typed as at the counter: a card-number prefix that
// ten thousand cards share, a phone prefix that as many share but only cards
// late in the list have, and one every phone begins with.
void MemberPickByPrefix(benchmark::State &state, const char *what, const QString &typed)
{
    Fixture &f = fixture();
    bare::measure(state, what, 20, [&] {
        benchmark::DoNotOptimize(PickLists::membersByNumberNamePhoneOrRecord(f.server, typed).size());
    });
}

// What the picker's search waits for: the marks ticked before it cleared,
// the goods found and their marks read.
void GoodsSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<GoodsRecord> ticked = Goods::search(f.server, QStringLiteral("SP0001"));
    bare::measureRedone(state, "goods search (the picker's, its marks cleared)", 20, [&] {
        Goods::setAllMarks(f.server, false);
        benchmark::DoNotOptimize(Goods::search(f.server, QStringLiteral("SP00123")).size());
        benchmark::DoNotOptimize(Goods::markedIds(f.server).size());
    }, [&] {
        for (int i = 0; i < std::min(5, int(ticked.size())); ++i) Goods::setMark(f.server, ticked[i].iid, true);
    });
}

// The charging screen's stock picker, until its first page is read.
void StockPick(benchmark::State &state, const char *what, const QString &typed, const QString &branch)
{
    Fixture &f = fixture();
    bare::measure(state, what, 20, [&] { benchmark::DoNotOptimize(Goods::stockRows(f.server, typed, branch).rows.size()); });
}

void CardLossLookUp(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    bare::measure(state, "card-loss look-up", 20, [&] {
        benchmark::DoNotOptimize(CardLoss(f.server).lookUp(ClinicData::card(1 + (n++ * 104729) % scale().cards)).has_value());
    });
}

// The roll moves every birthday into the year of the day it is given; rolling
// to the next year and back makes each pass do the whole work again, with its
// real commits. The pass runs beside the main window on a connection of its
// own, so the login waits for none of it; another workstation's write to a
// card waits at most one batch.
QDate rollDay(bool next) { return next ? scale().lastDay.addYears(1) : scale().lastDay; }

void BirthdayRoll(benchmark::State &state)
{
    Fixture &f = fixture();
    // The birthday notice waits for the pass: up within half a minute of the
    // year's first login.
    bare::measureRedone(state, "birthday roll, whole pass (in the background)", bare::budget(30000, 3000), [&] {
        benchmark::DoNotOptimize(StartupReminders::rollBirthdays(f.server, rollDay(false)));
    }, [&] {
        StartupReminders::rollBirthdays(f.server, rollDay(true));
        // The year's first pass meets a table the server has vacuumed since
        // the last one; passes back to back here would each meet all the dead
        // rows of the ones before, in the table and in every one of its indexes.
        if (f.server.engine() == db::Engine::PostgreSQL) db::Query(f.server, QStringLiteral("vacuum fkb")).exec();
    });
}

int oneBatch(db::Database &db, const QDate &day)
{
    int batches = 0;
    return StartupReminders::rollBirthdays(db, day, StartupReminders::BirthdayBatch, [&] { return batches++ > 0; });
}

// Every birthday in the next year first; then each batch moves one batch's
// rows, and the reset moves just those back.
void BirthdayRollBatch(benchmark::State &state)
{
    Fixture &f = fixture();
    StartupReminders::rollBirthdays(f.server, rollDay(true));
    bare::measureRedone(state, "birthday roll, one batch (longest wait it causes)", bare::budget(100, 1000), [&] {
        benchmark::DoNotOptimize(oneBatch(f.server, rollDay(false)));
    }, [&] { oneBatch(f.server, rollDay(true)); });
}

BENCHMARK(ChargeSave)->Iterations(bare::iterations(15))->Unit(benchmark::kMillisecond);
BENCHMARK(TreatmentNumber)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(VoucherNumber)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpWhole)->Iterations(bare::iterations(15))->Unit(benchmark::kMillisecond);
BENCHMARK(CardIssueWhole)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailMonth)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailMonthNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailMonthAll)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailExport)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(ConsumptionMonth)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(ConsumptionMonthNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(ConsumptionMonthAll)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryCard)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryCardNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryMonth)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryMonthNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryMonthAll)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(ThreeMonthLists)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpsByName)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpsOfAMonth)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpsOfAMonthNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(EveryCardsBalance)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(EveryCardsBalanceNext)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(EveryCardsBalanceAll)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EveryCardsInOrder, balance, "card balances by balance, every card (screen)",
                  CardQueries::BalanceOrder::Balance)
    ->Iterations(bare::iterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EveryCardsInOrderAll, balance, "card balances by balance, every card (every row read)",
                  CardQueries::BalanceOrder::Balance)
    ->Iterations(bare::iterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EveryCardsInOrder, paidIn, "card balances by cash paid in, every card (screen)",
                  CardQueries::BalanceOrder::PaidIn)
    ->Iterations(bare::iterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EveryCardsInOrderAll, paidIn, "card balances by cash paid in, every card (every row read)",
                  CardQueries::BalanceOrder::PaidIn)
    ->Iterations(bare::iterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StockLimitsOpen)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(StockLimitsSetOne)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
// Seven: its grid work beside two busy cores' time slices, three runs of it
// took 3.8 times the bare side twice in a row once, on a healthy build.
BENCHMARK(StockLimitsSelectAllAndSet)->Iterations(bare::iterations(7))->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPickByNumberOrPhone)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPickByName)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemberPickByPrefix, card, "member pick list, prefix \"0001\"", QStringLiteral("0001"))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemberPickByPrefix, phone, "member pick list, prefix \"1390019\"", QStringLiteral("1390019"))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemberPickByPrefix, every, "member pick list, prefix \"139\"", QStringLiteral("139"))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GoodsSearch)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StockPick, code, "stock picker, a code in one branch", ClinicData::goodsCode(123), ClinicData::branch(3))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StockPick, everyBranch, "stock picker, a code in every branch", ClinicData::goodsCode(123), QStringLiteral("所有"))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StockPick, nothing, "stock picker, nothing typed", QString(), QStringLiteral("所有"))
    ->Iterations(bare::iterations(30))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CardLossLookUp)->Iterations(bare::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(BirthdayRollBatch)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BirthdayRoll)->Iterations(bare::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return bare::finish();
}
