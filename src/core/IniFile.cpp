#include "core/IniFile.h"

#include "core/OwnerOnly.h"

#include <QFile>
#include <QSaveFile>
#include <optional>
#include <stdexcept>
#include <utility>

bool IniFile::load(const QString &fileName)
{
    preamble_.clear();
    sections_.clear();
    lineEnd_ = "\n";
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QList<QByteArray> rows = f.readAll().split('\n');
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast(); // the last line's end
    // Lines the program writes end as most of the file's do.
    qsizetype crlf = 0;
    for (const QByteArray &row : std::as_const(rows)) crlf += row.endsWith('\r');
    if (crlf * 2 > rows.size()) lineEnd_ = "\r\n";
    Section *current = nullptr;
    for (const QByteArray &row : std::as_const(rows)) {
        // Bytes that are not UTF-8 (a comment of an editor that writes the
        // local code page) read as replacement characters; the line itself
        // is written back as its bytes.
        const QString line = QString::fromUtf8(row.endsWith('\r') ? row.chopped(1) : row);
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            sections_.append(Section{t.mid(1, t.size() - 2).trimmed(), line, row, {}});
            current = &sections_.last();
            continue;
        }
        if (!current) {
            preamble_.append(Line{line, {}, {}, row});
            continue;
        }
        const int eq = line.indexOf(u'=');
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (key.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) {
            current->lines.append(Line{line, {}, {}, row});
            continue;
        }
        // A key read before keeps its first value, as profile readers do; the
        // later line stays as it stands.
        bool seen = false;
        for (const Line &l : current->lines) seen = seen || l.key.compare(key, Qt::CaseInsensitive) == 0;
        current->lines.append(seen ? Line{line, {}, {}, row} : Line{line, key, line.mid(eq + 1).trimmed(), row});
    }
    return true;
}

void IniFile::save(const QString &fileName) const
{
    QSaveFile f(fileName);
    // It holds the database password: made, and remade, for its owner alone.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(OwnerOnly::FileMode))
        throw std::runtime_error(QStringLiteral("无法写入设置文件 %1: %2").arg(fileName, f.errorString()).toStdString());
    QByteArray out;
    const auto put = [&](const QString &text, const std::optional<QByteArray> &read) {
        out += read ? *read + '\n' : text.toUtf8() + lineEnd_;
    };
    for (const Line &l : preamble_) put(l.text, l.read);
    for (const Section &s : sections_) {
        put(s.header.isEmpty() ? u'[' + s.name + u']' : s.header, s.header.isEmpty() ? std::nullopt : s.headerRead);
        for (const Line &l : s.lines) put(l.text, l.read);
    }
    f.write(out);
    if (!f.commit())
        throw std::runtime_error(QStringLiteral("无法写入设置文件 %1: %2").arg(fileName, f.errorString()).toStdString());
}

const IniFile::Section *IniFile::find(const QString &name) const
{
    for (const Section &s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

IniFile::Section *IniFile::find(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).find(name));
}

IniFile::Section &IniFile::section(const QString &name)
{
    if (Section *s = find(name)) return *s;
    // A blank line before a new section, as before every section of a new file.
    QList<Line> &before = sections_.isEmpty() ? preamble_ : sections_.last().lines;
    if (!before.isEmpty() && !before.last().text.trimmed().isEmpty()) before.append(Line{});
    sections_.append(Section{name, {}, {}, {}});
    return sections_.last();
}

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def, bool *found) const
{
    if (found) *found = false;
    const Section *s = find(section);
    if (!s) return def;
    for (const Line &l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (found) *found = true;
            return l.value;
        }
    }
    return def;
}

void IniFile::set(Section &s, const QString &key, const QString &value)
{
    int after = -1; // the last key, else the last line that is not blank
    for (int i = 0; i < s.lines.size(); ++i) {
        Line &l = s.lines[i];
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (l.value != value) l = Line{l.key + u'=' + value, l.key, value, {}};
            return;
        }
        if (!l.key.isEmpty()) after = i;
    }
    if (after < 0)
        for (int i = 0; i < s.lines.size(); ++i)
            if (!s.lines[i].text.trimmed().isEmpty()) after = i;
    s.lines.insert(after + 1, Line{key + u'=' + value, key, value, {}});
}

void IniFile::setValue(const QString &name, const QString &key, const QString &value)
{
    set(section(name), key, value);
}

void IniFile::writeSection(const QString &name, const QList<QPair<QString, QString>> &entries)
{
    Section &s = section(name);
    if (s.name != name) {
        s.name = name;
        s.header.clear();
    }
    for (const auto &e : entries) set(s, e.first, e.second);
}
