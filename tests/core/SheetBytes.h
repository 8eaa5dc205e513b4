#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <initializer_list>

// Small helpers to look at spreadsheet files record by record.
namespace SheetBytes {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

inline QByteArray word(int v)
{
    return bytes({v & 0xFF, (v >> 8) & 0xFF});
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Record {
    int id = 0;
    QByteArray data;
    int row() const { return quint8(data[0]) | quint8(data[1]) << 8; }
    int column() const { return quint8(data[2]) | quint8(data[3]) << 8; }
};

// Splits a file into its records; an empty list when a length runs past the end.
inline QList<Record> records(const QByteArray &file)
{
    QList<Record> out;
    qsizetype at = 0;
    while (at + 4 <= file.size()) {
        Record r;
        r.id = quint8(file[at]) | quint8(file[at + 1]) << 8;
        const int len = quint8(file[at + 2]) | quint8(file[at + 3]) << 8;
        if (at + 4 + len > file.size()) return {};
        r.data = file.mid(at + 4, len);
        out << r;
        at += 4 + len;
    }
    return at == file.size() ? out : QList<Record>{};
}

} // namespace SheetBytes
