/*
 * Collects formula results by walking the records of a workbook stream. read() unpacks the stream,
 * or takes the bytes as they are when there is no container, and Walk::workbook finds the first
 * sheet and passes its offset to Walk::sheet. That fills `out` under row and column keys, while
 * `codePage`, picked up on the way, decides how 8-bit texts are decoded. Damage ends the walk
 * early, and results found before it are kept.
 */
#include "core/spreadsheet/FormulaResults.h"

#include "core/spreadsheet/ByteReader.h"

#include "core/spreadsheet/XlsContainer.h"
#include "core/spreadsheet/XlsReader.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace {

QString decode8(const QByteArray &bytes, int codePage)
{
    if (codePage == 936) return QStringDecoder("GBK").decode(bytes);
    if (codePage == 1252) return QStringDecoder("windows-1252").decode(bytes);
    return QString::fromLatin1(bytes);
}

// An error value as the spreadsheet program shows it.
QString errorName(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERR");
    }
}

// Holds a reference to the stream, which must outlive the walk. The code page stays 1252 until a
// CODEPAGE record changes it.
struct Walk {
    const QByteArray &s;
    FormulaResults::Map out;
    int codePage = 1252;

    // The text of a STRING record holding a formula's text result.
    QString stringRecord(int id, const QByteArray &data, bool biff8)
    {
        const ByteReader d{data};
        if (id == 0x0007) { // BIFF2: one length byte
            if (data.isEmpty()) return {};
            // mid() stops at the end of the data, so a length byte that claims too much gives a
            // shorter text.
            return decode8(data.mid(1, quint8(data[0])), codePage);
        }
        const auto n = d.u16(0);
        if (!n) return {};
        if (!biff8) return decode8(data.mid(2, *n), codePage);
        if (data.size() < 3) return {};
        // Bit 0 of the flag byte selects UTF-16, two bytes a character; otherwise there is one
        // byte a character. 02 00 01 41 00 42 00 reads as "AB".
        if (quint8(data[2]) & 1) {
            const QByteArray u = data.mid(3, qint64(*n) * 2);
            return QString::fromUtf16(reinterpret_cast<const char16_t *>(u.constData()), u.size() / 2);
        }
        return QString::fromLatin1(data.mid(3, *n));
    }

    // Reads the cell records of one sheet from its BOF at `at`.
    void sheet(qint64 at, bool biff2, bool biff8)
    {
        const ByteReader in{s};
        // Key of a formula whose text is still to come, -1 for none. It is wider than the key so
        // that -1 cannot collide with a real one; 0 is the first cell. Other records may stand
        // between the formula and its text, but the next formula drops the wait.
        qint64 pendingKey = -1;
        for (int guard = 0; at + 4 <= s.size() && guard < 4000000; ++guard) {
            const int id = int(*in.u16(at));
            const int len = int(*in.u16(at + 2));
            // A record reaching past the end stops the walk; the reads below rely on `data` being
            // `len` bytes long.
            if (at + 4 + len > s.size()) return;
            const QByteArray data = s.mid(at + 4, len);
            at += 4 + len;
            if (id == 0x000A) return;
            if (id == 0x0042 && len >= 2) codePage = int(*ByteReader{data}.u16(0));
            if ((id == 0x0207 || id == 0x0007) && pendingKey >= 0) {
                out.insert(quint32(pendingKey), {FormulaResults::Result::Text, stringRecord(id, data, biff8)});
                pendingKey = -1;
                continue;
            }
            if (id != 0x0006 && id != 0x0206 && id != 0x0406) continue;
            pendingKey = -1;
            // Row and column take four bytes; three attribute bytes follow in BIFF2, two bytes in
            // the later forms, and then the eight-byte result.
            const qint64 result = biff2 ? 7 : 6;
            if (len < result + 8) continue;
            const ByteReader d{data};
            const quint32 k = FormulaResults::key(int(*d.u16(0)), int(*d.u16(2)));
            // As a double, a top word of 0xFFFF is a NaN, so ordinary numbers never look like
            // this. Byte 0 then gives the kind and byte 2 the value: 02 00 07 00 00 00 FF FF is
            // "#DIV/0!".
            if (*d.u16(result + 6) == 0xFFFF) {
                switch (quint8(data[result])) {
                case 0: pendingKey = k; break; // text in the next record
                case 1:
                    out.insert(k, {FormulaResults::Result::Truth,
                                   quint8(data[result + 2]) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
                    break;
                case 2: out.insert(k, {FormulaResults::Result::Error, errorName(quint8(data[result + 2]))}); break;
                default: out.insert(k, {}); break; // empty text
                }
                continue;
            }
            const quint64 bits = qFromLittleEndian<quint64>(data.constData() + result);
            double v;
            std::memcpy(&v, &bits, 8);
            out.insert(k, {FormulaResults::Result::Number, XlsReader::numberText(v)});
        }
    }

    // A workbook stream: the globals' CODEPAGE, then the first sheet.
    void workbook()
    {
        const ByteReader in{s};
        const auto bof = in.u16(0);
        if (!bof || (*bof != 0x0009 && *bof != 0x0209 && *bof != 0x0409 && *bof != 0x0809)) return;
        // These forms have no BOUNDSHEET list, so the walk starts at the BOF itself; only 0x0009
        // has the BIFF2 cell layout.
        if (*bof != 0x0809) { // BIFF2-4: one sheet, the stream itself
            sheet(0, *bof == 0x0009, false);
            return;
        }
        const auto version = in.u16(4);
        const bool biff8 = version && *version == 0x0600;
        qint64 at = 0;
        for (int guard = 0; at + 4 <= s.size() && guard < 100000; ++guard) {
            const int id = int(*in.u16(at));
            const int len = int(*in.u16(at + 2));
            if (at + 4 + len > s.size()) return;
            if (id == 0x0042 && len >= 2) codePage = int(*in.u16(at + 4));
            // The first four bytes are the sheet's offset from the start of the stream. Returning
            // after the first such record limits the results to sheet 0, and a code page must have
            // come before it to count.
            if (id == 0x0085 && len >= 4) {
                sheet(qint64(*in.u32(at + 4)), false, biff8);
                return;
            }
            if (id == 0x000A) return;
            at += 4 + len;
        }
    }
};
} // namespace

FormulaResults::Map FormulaResults::read(const QByteArray &file)
{
    const std::optional<QByteArray> stream = XlsContainer::workbookStream(file);
    // Refers to one of the two arrays without a copy; `stream` has to stay alive until the walk is
    // over.
    const QByteArray &s = stream ? *stream : file;
    Walk walk{s, {}};
    walk.workbook();
    return walk.out;
}
