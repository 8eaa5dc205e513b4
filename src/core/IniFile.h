#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// A small INI file: sections found case-insensitively, values taken as single
// lines of text. Written back, every line keeps its place: comments, blank
// lines, lines before the first section and keys the program does not know
// are written as they were read, and a key set again is changed where it
// stands: the file is the clinic's as much as the program's.
class IniFile {
public:
    bool load(const QString &fileName);
    // Writes the whole file; throws std::runtime_error when it cannot.
    void save(const QString &fileName) const;

    // nullopt-like: `found` tells a missing key from an empty value.
    QString value(const QString &section, const QString &key, const QString &def, bool *found = nullptr) const;
    // Sets the keys of `entries` in the section; keys not there yet follow its
    // last key, in the order given. The section is written under `section` as
    // spelled here.
    void writeSection(const QString &section, const QList<QPair<QString, QString>> &entries);
    bool hasSection(const QString &section) const;
    // Sets one key, adding the section or the key when missing.
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Line {
        QString text;  // as read; written again while the value is unchanged
        QString key;   // empty: a line that holds no value of its own
        QString value;
        std::optional<QByteArray> read; // its bytes as read (its own end too); none once set
    };
    struct Section {
        QString name;
        QString header; // the header line as read; empty when renamed or new
        std::optional<QByteArray> headerRead;
        QList<Line> lines;
    };
    Section *find(const QString &name);
    const Section *find(const QString &name) const;
    Section &section(const QString &name);
    static void set(Section &s, const QString &key, const QString &value);
    QList<Line> preamble_; // the lines before the first section
    QList<Section> sections_;
    QByteArray lineEnd_ = "\n"; // of the lines the program writes
};
