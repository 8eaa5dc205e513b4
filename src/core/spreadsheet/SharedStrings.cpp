#include "core/spreadsheet/SharedStrings.h"

#include "core/spreadsheet/ByteReader.h"

#include <QList>
#include <QStringList>

namespace {

constexpr quint32 Bof = 0x0809, Eof = 0x000A, Sst = 0x00FC, Continue = 0x003C, BoundSheet = 0x0085;
constexpr qint64 MaxRecord = 8224; // the most a BIFF8 record holds, and FreeXL reads

// Reads across the SST and its CONTINUE records. A text's header never runs
// on into the next record; its characters do, behind a new option byte; its
// formatting runs and extension data simply run on.
class Cursor {
public:
    explicit Cursor(const QList<QByteArray> &parts) : parts_(parts) {}

    std::optional<QString> text()
    {
        if (at_ == parts_[part_].size() && !nextPart()) return std::nullopt;
        const QByteArray &p = parts_[part_];
        if (at_ + 3 > p.size()) return std::nullopt;
        const quint32 count = *ByteReader{p}.u16(at_);
        quint8 flags = quint8(p[at_ + 2]);
        at_ += 3;
        quint32 runs = 0, extension = 0;
        if (flags & 0x08) {
            const auto r = take(2);
            if (!r) return std::nullopt;
            runs = *ByteReader{*r}.u16(0);
        }
        if (flags & 0x04) {
            const auto e = take(4);
            if (!e) return std::nullopt;
            extension = *ByteReader{*e}.u32(0);
        }
        QString out;
        for (quint32 left = count; left > 0;) {
            if (at_ == parts_[part_].size()) {
                if (!nextPart() || parts_[part_].isEmpty()) return std::nullopt;
                flags = quint8(parts_[part_][0]);
                at_ = 1;
            }
            const QByteArray &q = parts_[part_];
            const int width = flags & 0x01 ? 2 : 1;
            const quint32 n = std::min<quint32>(left, quint32((q.size() - at_) / width));
            if (n == 0) return std::nullopt;
            if (width == 1) out += QString::fromLatin1(q.constData() + at_, n);
            else
                for (quint32 i = 0; i < n; ++i) out += QChar(char16_t(*ByteReader{q}.u16(at_ + 2 * i)));
            at_ += qint64(n) * width;
            left -= n;
        }
        if (!take(qint64(runs) * 4 + extension)) return std::nullopt;
        return out;
    }

private:
    bool nextPart()
    {
        if (part_ + 1 >= parts_.size()) return false;
        ++part_;
        at_ = 0;
        return true;
    }

    std::optional<QByteArray> take(qint64 n)
    {
        QByteArray out;
        while (n > 0) {
            if (at_ == parts_[part_].size() && !nextPart()) return std::nullopt;
            const qint64 k = std::min(n, parts_[part_].size() - at_);
            out += parts_[part_].mid(at_, k);
            at_ += k;
            n -= k;
        }
        return out;
    }

    const QList<QByteArray> &parts_;
    int part_ = 0;
    qint64 at_ = 8; // behind the two counts
};

// The characters of a text written anew by records() run over at most one
// record boundary when they take no more than a record's room after its header.
bool tooLong(const QString &t)
{
    bool wide = false;
    for (QChar c : t) wide = wide || c.unicode() > 0xFF;
    return t.size() * (wide ? 2 : 1) > MaxRecord - 32;
}

void putU16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
}

// The SST and its CONTINUE records for `texts`, each text whole or its
// characters carried on into the next record.
QByteArray records(const QByteArray &counts, const QStringList &texts)
{
    QList<QByteArray> bodies{counts};
    for (const QString &t : texts) {
        bool wide = false;
        for (QChar c : t) wide = wide || c.unicode() > 0xFF;
        const int width = wide ? 2 : 1;
        if (bodies.last().size() + 3 + width > MaxRecord) bodies.append(QByteArray());
        putU16(bodies.last(), quint32(t.size()));
        bodies.last().append(char(wide ? 1 : 0));
        const QByteArray chars = wide ? QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2) : t.toLatin1();
        for (qint64 done = 0; done < chars.size();) {
            const qint64 room = (MaxRecord - bodies.last().size()) / width * width;
            if (room == 0) {
                bodies.append(QByteArray(1, char(wide ? 1 : 0)));
                continue;
            }
            const qint64 n = std::min(room, chars.size() - done);
            bodies.last() += chars.mid(done, n);
            done += n;
        }
    }
    QByteArray out;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        putU16(out, i == 0 ? Sst : Continue);
        putU16(out, quint32(bodies[i].size()));
        out += bodies[i];
    }
    return out;
}

} // namespace

std::optional<SharedStrings::Filled> SharedStrings::readable(const QByteArray &workbook)
{
    const ByteReader in{workbook};
    const auto bof = in.u16(0), version = in.u16(4);
    if (!bof || *bof != Bof || !version || *version != 0x0600) return std::nullopt;

    // The globals up to the table: where the sheets start is told there, before it.
    QList<qint64> sheetRecords;
    qint64 at = 0, sstAt = -1;
    while (sstAt < 0) {
        const auto id = in.u16(at), length = in.u16(at + 2);
        if (!id || !length || at + 4 + *length > workbook.size() || *id == Eof) return std::nullopt;
        if (*id == BoundSheet && *length >= 4) sheetRecords << at;
        if (*id == Sst) sstAt = at;
        else at += 4 + *length;
    }
    QList<QByteArray> parts;
    qint64 end = sstAt;
    for (;;) {
        const auto id = in.u16(end), length = in.u16(end + 2);
        if (!id || !length || end + 4 + *length > workbook.size() || (!parts.isEmpty() && *id != Continue)) break;
        parts << workbook.mid(end + 4, *length);
        end += 4 + *length;
    }
    if (parts.first().size() < 8) return std::nullopt;

    const quint32 unique = *ByteReader{parts.first()}.u32(4);
    Cursor cursor(parts);
    QStringList texts;
    QList<qsizetype> replaced;
    for (quint32 i = 0; i < unique; ++i) {
        const auto t = cursor.text();
        if (!t) return std::nullopt;
        if (t->isEmpty() || tooLong(*t)) replaced << texts.size();
        texts << *t;
    }
    if (replaced.isEmpty()) return std::nullopt;

    // A control character no cell text is likely to start with, and no shared text does.
    QChar mark;
    for (char16_t c = 1; c < 0x20 && mark.isNull(); ++c) {
        bool taken = false;
        for (const QString &t : texts) taken = taken || t.startsWith(QChar(c));
        if (!taken) mark = QChar(c);
    }
    if (mark.isNull()) return std::nullopt;
    Filled filled;
    for (qsizetype i : replaced) {
        const QString placeholder = texts[i].isEmpty() ? QString(mark) : mark + QString::number(i);
        filled.placeholders.insert(placeholder, texts[i]);
        texts[i] = placeholder;
    }

    const QByteArray table = records(parts.first().left(8), texts);
    QByteArray out = workbook.left(sstAt) + table + workbook.mid(end);
    // The sheets behind the table moved by what it grew.
    const qint64 grown = table.size() - (end - sstAt);
    for (qint64 r : sheetRecords) {
        const quint32 position = *in.u32(r + 4);
        if (qint64(position) <= sstAt) continue;
        const quint32 moved = quint32(qint64(position) + grown);
        for (int b = 0; b < 4; ++b) out[r + 4 + b] = char(moved >> (8 * b) & 0xFF);
    }
    filled.workbook = out;
    return filled;
}
