#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

class Settings;

// The look-up lists and single-row parameters that other screens read. Each
// action returns the message to show; an empty text means "show nothing".
namespace OtherParameters {

enum class NameList { TableTypes, Units, Posts, Departments, SubCategories };

QStringList names(db::Database &db, NameList list);
QString saveName(db::Database &db, NameList list, const QString &text);
// Validation only; the caller asks for confirmation before removeName.
QString checkRemoveName(NameList list, const QString &text);
void removeName(db::Database &db, NameList list, const QString &text);

// Meal periods of ccb: "中午餐", "晚餐", "夜宵".
struct MealPeriod {
    QString start;
    QString end;
};
MealPeriod mealPeriod(db::Database &db, const QString &period);
QString saveMealPeriod(db::Database &db, const QString &period, const QString &start, const QString &end);

// The print header: dycsb and the company values of the settings file.
struct PrintHeader {
    QString companyName; // dycsb.gsmc and CompanyName
    QString remark;      // dycsb.dz
    QString leftMargin;  // PrintLeftMargin
    QString address;     // CompanyAddress
    QString phone;       // CompanyPhone
};
PrintHeader printHeader(db::Database &db, const Settings &settings);
// The left margins a print can use, whole numbers.
constexpr int MinPrintLeftMargin = 0, MaxPrintLeftMargin = 100;
// An empty margin is stored as "1", a typed one as its whole number (both
// written back into `header`); a margin that is not a whole number within
// the range is refused and nothing is stored.
QString savePrintHeader(db::Database &db, Settings &settings, PrintHeader &header);

struct HourRules {
    QString over;  // xsb.dy45
    QString under; // xsb.xy30
};
HourRules hourRules(db::Database &db);
QString saveHourRules(db::Database &db, const HourRules &rules);

// Stored hashed; the row is created with the default password when missing.
void ensureDiscountPassword(db::Database &db, const Settings &settings);
QString saveDiscountPassword(db::Database &db, const QString &password);
bool verifyDiscountPassword(db::Database &db, const QString &typed);

bool deductsStockAtCheckout(db::Database &db);
// Also sets the run's DeductStockAtCheckout.
QString saveStockHandling(db::Database &db, bool atCheckout);

QString saveDoctorNames(Settings &settings, const QString &doctor, const QString &pharmacist);
QString saveDynamicDnsDomain(Settings &settings, const QString &domain);

struct Branch {
    qint64 iid = 0;
    QString fdmc;
};
QList<Branch> branches(db::Database &db);
QString addBranch(db::Database &db, const QString &name);
// Refuses the built-in "所有"; the caller asks first.
QString removeBranch(db::Database &db, const Branch &branch);

}
