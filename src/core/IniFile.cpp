#include "core/IniFile.h"

#include "core/OwnerOnly.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

bool IniFile::load(const QString &fileName)
{
    sections_.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // Bytes that are not UTF-8 become replacement characters rather than an error.
    const QString text = QString::fromUtf8(bytes);
    Section *current = nullptr;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            sections_.append(Section{t.mid(1, t.size() - 2).trimmed(), {}, {}});
            current = &sections_.last();
            continue;
        }
        if (!current) continue;
        const int eq = line.indexOf(u'=');
        if (eq <= 0 || t.startsWith(u';') || t.startsWith(u'#')) {
            if (!t.isEmpty()) current->raw.append(line);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (auto &e : current->entries) {
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
                // A duplicate key keeps the first value, as profile readers do.
                replaced = true;
                break;
            }
        }
        if (!replaced) current->entries.append({key, value});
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
    for (const Section &s : sections_) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const auto &e : s.entries) out += e.first.toUtf8() + '=' + e.second.toUtf8() + '\n';
        for (const QString &r : s.raw) out += r.toUtf8() + '\n';
        out += '\n';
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

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def, bool *found) const
{
    if (found) *found = false;
    const Section *s = find(section);
    if (!s) return def;
    for (const auto &e : s->entries) {
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
            if (found) *found = true;
            return e.second;
        }
    }
    return def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    auto found = std::find_if(sections_.begin(), sections_.end(), [&](const Section &s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
    if (found == sections_.end()) {
        sections_.append(Section{section, {}, {}});
        found = sections_.end() - 1;
    }
    for (auto &e : found->entries) {
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
            e.second = value;
            return;
        }
    }
    found->entries.append({key, value});
}

void IniFile::replaceSection(const QString &section, const QList<QPair<QString, QString>> &entries)
{
    for (Section &s : sections_) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) {
            s.name = section;
            s.entries = entries;
            return;
        }
    }
    sections_.append(Section{section, entries, {}});
}
