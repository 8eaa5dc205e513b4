#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A small INI file: sections found case-insensitively, other sections kept
// exactly as read, values taken as single lines of text.
class IniFile {
public:
    bool load(const QString &fileName);
    // Writes the whole file; throws std::runtime_error when it cannot.
    void save(const QString &fileName) const;

    // nullopt-like: `found` tells a missing key from an empty value.
    QString value(const QString &section, const QString &key, const QString &def, bool *found = nullptr) const;
    // Replaces a section's keys with `entries` in their order; the section is
    // written under `section` as spelled here.
    void replaceSection(const QString &section, const QList<QPair<QString, QString>> &entries);
    bool hasSection(const QString &section) const;
    // Sets one key, adding the section or the key when missing.
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
        QStringList raw; // other lines (comments) kept in place
    };
    const Section *find(const QString &name) const;
    QList<Section> sections_;
};
