#pragma once

#include "core/db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

// Stock phrases of y_nrb that the member and record pick lists offer, and the
// ten medical-record section titles of x_mcb.
namespace StockPhrases {

struct Phrase {
    qint64 iid = 0;
    QString bt; // category
    QString nr; // phrase
};

QStringList categories();
// Every phrase by category and phrase, or those of one category.
QList<Phrase> all(db::Database &db);
QList<Phrase> of(db::Database &db, const QString &category);
// Replaces an existing pair by a new row; the message to show, empty when saved.
QString save(db::Database &db, const QString &category, const QString &phrase);
void remove(db::Database &db, qint64 iid);

// The titles of the ten record sections; empty when x_mcb has no row.
QStringList sectionTitles(db::Database &db);
// Writes every row of x_mcb (there is one); "保存成功！".
QString saveSectionTitles(db::Database &db, const QStringList &titles);
QStringList defaultSectionTitles();

}
