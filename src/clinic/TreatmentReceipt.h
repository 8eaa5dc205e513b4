#pragma once

#include "core/Money.h"
#include "core/report/Document.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace db {
class Database;
}

// A treatment voucher on paper: one header in tb_khb and its lines in tb_mxb,
// read by the receipt templates.
namespace TreatmentReceipt {

// The total ddje and its capitals jedx are the lines' as printed.
struct Header {
    QString zdjh, khbh, khmc, yye, xye, fkfs, skfs, bzsm, gsmc, gsdh, gsdz, czy;
    QDate drq;
};
struct Line {
    QString spbh, spmc, xhgg, dw, ddsl, dj;
    Money ddje; // as charged; printed to the fen
};

QString memberTemplate();  // "sdgckw.rmf"
QString walkInTemplate();  // "sdgckw_fy.rmf"

// Empties both print tables and writes the voucher into them: each line's
// amount to the fen, the total their sum and the capitals that total.
void fill(db::Database &local, const Header &h, const QList<Line> &lines);

// The named template over the print tables; nullopt when its file is missing.
std::optional<report::Document> document(db::Database &local, const QString &templateName);

}
