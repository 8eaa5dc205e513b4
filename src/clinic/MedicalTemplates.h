#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

namespace db { class Database; }

// Ready-made texts for the record sections (y_mbb), one per title and category.
namespace MedicalTemplates {

class Refused : public std::runtime_error {
public:
    explicit Refused(const QString &m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The list: title or search code beginning with the typed text.
QList<QVariantMap> list(db::Database &db, const QString &typed);
// The chooser's own search: the text anywhere in title or search code, every
// category, by title.
QList<QVariantMap> search(db::Database &db, const QString &typed);
// A record section's look-up: the text anywhere, only that section's category.
QList<QVariantMap> forSection(db::Database &db, const QString &typed, const QString &category);

// Replaces the template of the same title and category. Throws Refused for an
// empty title ("标题不能为空！") or category ("类别不能为空！").
void save(db::Database &db, const QString &title, const QString &content, const QString &category);
void remove(db::Database &db, qint64 iid);

// The categories offered: the ten section titles of x_mcb.
QStringList categories(db::Database &db);

// A text file's lines for "导入文件": UTF-8 when it reads as such, else GBK.
// Throws Refused with the reason when the file cannot be read.
QString readTextFile(const QString &fileName);

} // namespace MedicalTemplates
