#pragma once

#include <QDate>
#include <QString>

namespace db { class Database; }

// Fills a migrated server database with a clinic's business at a given scale,
// set-based (one statement per table, on PostgreSQL one COPY of the rows
// SQLite makes, the large tables side by side), so ten times a busy clinic
// takes well under a minute. Dates spread over `days` up to `lastDay`; numbers,
// codes and names carry many operators, branches and prefixes, as screens
// meet them.
namespace ClinicData {

struct Scale {
    int cards = 200000;
    int vouchers = 400000;    // treatment vouchers; lines are five a voucher
    int linesPerVoucher = 5;
    int topUps = 1000000;
    int goods = 50000;
    int stockLines = 500000;  // half stock-in, half stock-out; five lines a document
    int records = 100000;     // medical records
    int appointments = 100000;
    int operators = 20;
    int branches = 5;
    int days = 730;
    QDate lastDay = QDate(2026, 12, 31);

    static Scale full() { return {}; }
    // A few hundred rows a table: enough for plans, cheap for every test run.
    static Scale small();
};

// `analyse` leaves the engine's statistics of the filled tables behind; without
// them the planner takes every table for a large one.
void fill(db::Database &server, const Scale &s, bool analyse = true);

// What the generated rows look like, for benchmarks and tests that search them.
QString card(int i);        // "00012345"
QString phone(int i);       // "139" and eight digits
QString operatorId(int i);  // "01".."20"
QString operatorName(int i);
QString branch(int i);      // "分店1".."分店5"
QString surname(int i);     // the first character of member names
QString goodsCode(int i);   // "SP" and six digits
QDate dayOf(const Scale &s, int index, int count); // the day of row `index` of `count`
}
