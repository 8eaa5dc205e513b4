#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>

class Settings;

// The company data, paper choice and print-on-save values of the settings
// file, and the lists of the dialog's hidden page.
namespace BasicParameters {

void saveCompany(Settings &s, const QString &name, const QString &address, const QString &phone);
// "是" when ticked, otherwise "否 " (readers test for "是" only).
void savePrintOnSave(Settings &s, bool on);
// Paper "3", "2" or "1" with its lines per page; other values do nothing.
void savePaper(Settings &s, const QString &choice);

// Receipt payment methods: the message to show, empty on success.
QString addPaymentMethod(db::Database &db, const QString &method);
QStringList paymentMethods(db::Database &db);

// Staff of the hidden page; the password is stored hashed.
struct StaffInput {
    QString number;
    QString name;
    QString password;
    QString confirmation;
    QString initials; // pinyin initials of the name
    bool maintain = false;
    bool query = false;
};
// The message to show, empty when saved.
QString saveStaff(db::Database &db, const StaffInput &in);

// The one row of tb_bgsxxb; "修改成功！" or "修改失败！".
QString saveUnitInfo(db::Database &db, const QStringList &fiveValues);

struct Phrase {
    qint64 iid = 0;
    QString bz;
    QString nr;
};
// All phrases by category and text, or one category's (empty = all, by text).
QList<Phrase> phrases(db::Database &db);
QList<Phrase> phrasesOf(db::Database &db, const QString &category);
QString addPhrase(db::Database &db, const QString &category, const QString &text);
void removePhrase(db::Database &db, qint64 iid);

}
