#pragma once

#include "core/report/Document.h"
#include "core/report/Layout.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace db { class Database; }

namespace report {

// A template file that cannot be used; what() is the message for the user.
class TemplateError : public std::runtime_error {
public:
    explicit TemplateError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The local print tables a template reads, loaded whole: they are emptied and
// refilled before each print and stay small.
class PrintTables {
public:
    // Only these tables may be named by a template file.
    static bool isPrintTable(const QString &name);
    // Reads each of the named print tables from the workstation's database.
    static PrintTables read(db::Database &local, const QStringList &tables);
    // Empties the named print tables and runs `fill` to write the print's rows,
    // all in one transaction: a print of hundreds of lines commits once, and
    // a print that fails half-way leaves the tables of the last one.
    static void refill(db::Database &local, const QStringList &tables, const std::function<void()> &fill);

    void set(const QString &table, const QList<QVariantMap> &rows);
    QList<QVariantMap> rows(const QString &table) const { return tables_.value(table.toLower()); }

private:
    QHash<QString, QList<QVariantMap>> tables_;
};

// The print tables a print fills: the master and, for a list, the detail
// table with the field that links it and the field that orders its lines.
struct PrintBinding {
    QString master, detail, link, order;

    // Receipts and stock documents: a header in tb_khb, lines in tb_mxb.
    static PrintBinding headerAndLines()
    {
        return {QStringLiteral("tb_khb"), QStringLiteral("tb_mxb"), QStringLiteral("zdjh"), QStringLiteral("ixh")};
    }
    // The medical record: its print copy alone.
    static PrintBinding medicalRecord() { return {QStringLiteral("y_dzblb"), {}, {}, {}}; }
};

// A report template: a banded layout stored in our own data-only text file
// (JSON; no scripts) with the print tables it binds. Master and detail: one
// section per master row, its detail rows linked on a key and ordered by a
// field. Master alone: one section over the master rows.
class ReportTemplate {
public:
    Layout layout;
    QString master; // for example "tb_khb"
    QString detail; // for example "tb_mxb"; empty: none
    QString link;   // "zdjh"
    QString order;  // "ixh"

    // The file of a template of the program folder's "report" folder; the name
    // must be a plain file name.
    static QString fileOf(const QString &name);

    // Throws TemplateError for a missing, unreadable or malformed file.
    static ReportTemplate load(const QString &fileName);
    static ReportTemplate parse(const QByteArray &json, const QString &fileName = QString());
    QByteArray toJson() const;
    // Throws TemplateError when the file cannot be written.
    void save(const QString &fileName) const;

    QStringList tables() const;
    Document document(const PrintTables &data) const;

    // An empty report over `b`, with bands to design on.
    static ReportTemplate blank(const PrintBinding &b);
    // The document of the program folder's template `name` over the print
    // tables of `local`; nullopt when the file does not exist. Throws
    // TemplateError for a damaged file, and for one that does not fit this
    // print: it reads other tables than `b`, prints nothing of its lines, or
    // has nothing to print.
    static std::optional<Document> documentOf(db::Database &local, const QString &name, const PrintBinding &b);
};

} // namespace report
