#pragma once

#include "settlement/BillLayout.h"

#include <memory>
#include <optional>

namespace db {
class Database;
}
struct SettledCheckout;

// The bill a settlement prints, built afresh for every print.
namespace BillPrint {

struct Company {
    QString name;   // dycsb.gsmc
    QString remark; // dycsb.dz
};
Company company(db::Database &db);

// The left margin in millimetres from the settings text, taken as it stands:
// nullopt when it is not a whole number (the print does not happen).
std::optional<int> leftMargin(const QString &setting);

// The member-card layout for the two card methods, the ordinary one otherwise.
bool usesMemberLayout(const SettledCheckout &bill);
BillLabels labels(const SettledCheckout &bill, const Company &company, int leftMargin);
std::unique_ptr<report::PrintLayout> layout(const SettledCheckout &bill, const Company &company, int leftMargin);

}
