/*
 * Finds the workbook stream inside a compound file, and builds a new compound file around such a
 * stream. Reading goes from the header to the list of FAT sectors, from there to the joined FAT,
 * then to the directory, and at last along the workbook's own chain; each stage needs the one
 * before it. Small streams take a detour through the mini FAT and the root entry's mini stream. A
 * broken link, size or name ends the reading with nullopt rather than with partial data. Writing
 * lays the same structures out in one fixed order, so sector numbers follow from counts alone.
 */
#include "core/spreadsheet/XlsContainer.h"

#include "core/spreadsheet/ByteReader.h"

#include <QList>
#include <QString>

namespace {
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr qint64 HeaderSize = 512;

// The compound file ("OLE") container around BIFF5/8 workbooks.
class Container {
public:
    // Keeps a reference only, so the bytes must outlive this object.
    explicit Container(const QByteArray &file) : file_(file) {}

    std::optional<QByteArray> workbook()
    {
        const ByteReader in{file_};
        // The header holds the first 109 FAT sector numbers; a shorter file is cut off.
        if (!file_.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")) || file_.size() < HeaderSize)
            return std::nullopt;
        const auto shift = in.u16(0x1E), miniShift = in.u16(0x20), numFat = in.u32(0x2C), firstDir = in.u32(0x30),
                   cutoff = in.u32(0x38), firstMiniFat = in.u32(0x3C), firstDifat = in.u32(0x44);
        if (!shift || (*shift != 9 && *shift != 12) || !miniShift || *miniShift != 6 || !numFat || !firstDir
            || !cutoff || *cutoff != 4096 || !firstMiniFat || !firstDifat)
            return std::nullopt;
        sector_ = 1 << *shift;
        mini_ = 1 << *miniShift;

        // FAT sectors: 109 in the header, the rest in the DIFAT chain.
        QList<quint32> fatSectors;
        // The list starts at 0x4C and its 109 numbers end exactly at byte 512, so the size check
        // above guarantees that each of these reads finds a value.
        for (quint32 i = 0; i < 109 && quint32(fatSectors.size()) < *numFat; ++i) fatSectors << *in.u32(0x4C + 4 * i);
        quint32 difat = *firstDifat;
        // A DIFAT chain cannot have more sectors than the file has room for; the guard ends one
        // that loops back on itself.
        for (int guard = 0; quint32(fatSectors.size()) < *numFat && difat < EndOfChain; ++guard) {
            if (guard > file_.size() / sector_) return std::nullopt;
            const qint64 at = offset(difat);
            // The last four bytes of a DIFAT sector are the link to the next one, so a 512-byte
            // sector lists 127 FAT sectors, not 128.
            for (int i = 0; i < sector_ / 4 - 1 && quint32(fatSectors.size()) < *numFat; ++i) {
                const auto s = in.u32(at + 4 * i);
                if (!s) return std::nullopt;
                fatSectors << *s;
            }
            const auto next = in.u32(at + sector_ - 4);
            if (!next) return std::nullopt;
            difat = *next;
        }
        // The order matters: entry n of the joined table must describe sector n, so the FAT
        // sectors are appended as listed and one that lies outside the file cannot be skipped.
        for (quint32 s : fatSectors) {
            const qint64 at = offset(s);
            if (at < 0 || at + sector_ > file_.size()) return std::nullopt;
            for (int i = 0; i < sector_ / 4; ++i) fat_ << *in.u32(at + 4 * i);
        }

        // No size is passed for the directory, so it is read until its chain ends.
        const auto dir = chain(fat_, *firstDir, sector_, [&](quint32 s) { return offset(s); }, file_, -1);
        if (!dir) return std::nullopt;
        const ByteReader d{*dir};
        // Readers trust the directory's name lengths; a damaged one is refused here.
        for (qint64 e = 0; e + 128 <= dir->size(); e += 128) {
            const auto nameLen = d.u16(e + 0x40);
            const int type = quint8((*dir)[e + 0x42]);
            if (!nameLen || *nameLen > 64 || *nameLen % 2 != 0 || (type != 0 && type != 1 && type != 2 && type != 5))
                return std::nullopt;
        }
        // Filled when the root entry is met. A small workbook stream listed ahead of the root
        // would find it empty and be refused.
        std::optional<QByteArray> ministream;
        for (qint64 e = 0; e + 128 <= dir->size(); e += 128) {
            const auto nameLen = d.u16(e + 0x40);
            const int type = quint8((*dir)[e + 0x42]);
            const auto start = d.u32(e + 0x74), size = d.u32(e + 0x78);
            if (!nameLen || !start || !size) continue;
            if (type == 5) { // root: holds the mini stream
                ministream = chain(fat_, *start, sector_, [&](quint32 s) { return offset(s); }, file_, *size);
                continue;
            }
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir->constData() + e),
                                                    std::min<qint64>(*nameLen / 2, 32))
                                     .remove(QChar(0));
            if (type != 2
                || (name.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) != 0
                    && name.compare(QStringLiteral("Book"), Qt::CaseInsensitive) != 0))
                continue;
            // From 4096 bytes on, a stream lies in ordinary sectors; one of 4095 bytes is cut into
            // 64-byte pieces of the mini stream and chained by the mini FAT.
            if (*size >= *cutoff)
                return chain(fat_, *start, sector_, [&](quint32 s) { return offset(s); }, file_, *size);
            if (!ministream) return std::nullopt;
            const auto miniFat = chain(fat_, *firstMiniFat, sector_, [&](quint32 s) { return offset(s); }, file_, -1);
            if (!miniFat) return std::nullopt;
            QList<quint32> mf;
            const ByteReader m{*miniFat};
            for (qint64 i = 0; i + 4 <= miniFat->size(); i += 4) mf << *m.u32(i);
            // Mini sectors count from the start of the mini stream with no header before them:
            // number 3 starts at byte 192.
            return chain(mf, *start, mini_, [&](quint32 s) { return qint64(s) * mini_; }, *ministream, *size);
        }
        // Reached only after the whole directory was gone through, which tells a file without a
        // workbook from a damaged one.
        noWorkbook_ = true;
        return std::nullopt;
    }

    // After workbook(): the directory was read and names no workbook.
    bool noWorkbook() const { return noWorkbook_; }

private:
    // The header takes the place of one sector, so sector 0 starts at byte 512, or at 4096 with
    // the larger sectors. The reserved numbers at the top of the range name no place and give -1.
    qint64 offset(quint32 s) const { return s >= EndOfChain - 4 ? -1 : (qint64(s) + 1) * sector_; }

    // Follows a sector chain; `size` < 0 reads to the end of the chain.
    template <typename Offset>
    static std::optional<QByteArray> chain(const QList<quint32> &table, quint32 start, int unit, Offset offsetOf,
                                           const QByteArray &from, qint64 size)
    {
        QByteArray out;
        quint32 s = start;
        // A chain without a loop visits each table entry at most once; more steps than entries
        // means a cycle.
        for (qint64 steps = 0; s != EndOfChain; ++steps) {
            if (s >= quint32(table.size()) || steps > table.size()) return std::nullopt;
            const qint64 at = offsetOf(s);
            if (at < 0 || at + unit > from.size()) return std::nullopt;
            out += from.mid(at, unit);
            // With a known size, links past the last needed sector are not followed. 5000 bytes
            // take ten sectors of 512, and the 5120 bytes read are then cut to 5000.
            if (size >= 0 && out.size() >= size) break;
            s = table[s];
        }
        if (size >= 0) {
            if (out.size() < size) return std::nullopt;
            out.truncate(size);
        }
        return out;
    }

    const QByteArray &file_;
    int sector_ = 512;
    int mini_ = 64;
    // For each sector, the number of the one that follows it in its chain.
    QList<quint32> fat_;
    bool noWorkbook_ = false;
};

} // namespace

bool XlsContainer::isContainer(const QByteArray &file)
{
    return file.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

std::optional<QByteArray> XlsContainer::workbookStream(const QByteArray &file)
{
    Container c(file);
    return c.workbook();
}

bool XlsContainer::holdsNoWorkbook(const QByteArray &file)
{
    Container c(file);
    // The order is needed: workbook() sets what noWorkbook() reports. A damaged container gives
    // false here.
    return !c.workbook() && c.noWorkbook();
}

std::optional<QByteArray> XlsContainer::wrap(const QByteArray &workbook)
{
    constexpr qint64 Sector = 512, PerFat = Sector / 4, PerDifat = PerFat - 1, InHeader = 109;
    constexpr quint32 FatSector = 0xFFFFFFFD, DifatSector = 0xFFFFFFFC, Free = 0xFFFFFFFF;
    // Below the mini stream's cutoff a stream would live in the mini stream;
    // what follows the last EOF is never read.
    QByteArray stream = workbook;
    // The padded length is also the size recorded in the directory, so a workbook of 3000 bytes is
    // entered as 4096 and readers look for it in ordinary sectors.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    if (stream.size() > qint64(0xFFFFFFFF) - 2 * Sector) return std::nullopt; // a stream's size is 32 bits
    const qint64 streamSectors = (stream.size() + Sector - 1) / Sector;
    // The header lists the first 109 FAT sectors; past about 7 MB the others
    // are listed in DIFAT sectors, which the FAT must cover too.
    qint64 fatSectors = 1, difatSectors = 0;
    // The FAT has to cover itself as well, so its size is raised until it fits. A stream of 8
    // sectors needs 1 + 0 + 1 + 8 = 10 entries, and one FAT sector of 128 is enough.
    for (;;) {
        difatSectors = fatSectors > InHeader ? (fatSectors - InHeader + PerDifat - 1) / PerDifat : 0;
        if (fatSectors * PerFat >= fatSectors + difatSectors + 1 + streamSectors) break;
        ++fatSectors;
    }
    // Sectors are laid out as FAT, DIFAT, directory, stream. In the smallest file the directory is
    // sector 1 and the stream starts at sector 2.
    const qint64 directory = fatSectors + difatSectors, first = directory + 1;

    QByteArray out;
    out.reserve(HeaderSize + (first + streamSectors) * Sector);
    auto u16 = [&out](quint32 v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto u32 = [&u16](quint32 v) { u16(v & 0xFFFF); u16(v >> 16); };
    // The header: version 3, 512-byte sectors, 64-byte mini sectors, no mini FAT.
    out += QByteArray::fromHex("d0cf11e0a1b11ae1");
    out += QByteArray(16, '\0');
    u16(0x3E), u16(3), u16(0xFFFE), u16(9), u16(6);
    out += QByteArray(10, '\0');
    u32(quint32(fatSectors)), u32(quint32(directory)), u32(0), u32(4096);
    u32(EndOfChain), u32(0), u32(difatSectors ? quint32(fatSectors) : EndOfChain), u32(quint32(difatSectors));
    for (qint64 i = 0; i < InHeader; ++i) u32(i < fatSectors ? quint32(i) : Free);
    // The FAT: its own sectors, the DIFAT's, the directory's one, then the stream's chain.
    for (qint64 i = 0; i < fatSectors; ++i) u32(FatSector);
    for (qint64 i = 0; i < difatSectors; ++i) u32(DifatSector);
    u32(EndOfChain);
    // The stream lies in one piece, so each entry names the next sector: with 8 sectors from 2 on,
    // the entries are 3 to 9 and then the end mark.
    for (qint64 i = 0; i < streamSectors; ++i) u32(i + 1 < streamSectors ? quint32(first + i + 1) : EndOfChain);
    // Bytes of 0xFF fill up the last FAT sector, which makes each leftover entry read as Free.
    out.append(QByteArray(HeaderSize + fatSectors * Sector - out.size(), char(0xFF)));
    // The DIFAT: the FAT sectors past the header's, 127 a sector, each sector
    // ending with the next one's number.
    for (qint64 d = 0; d < difatSectors; ++d) {
        for (qint64 i = 0; i < PerDifat; ++i) {
            const qint64 fat = InHeader + d * PerDifat + i;
            u32(fat < fatSectors ? quint32(fat) : Free);
        }
        u32(d + 1 < difatSectors ? quint32(fatSectors + d + 1) : EndOfChain);
    }
    // The directory: the root and the stream beneath it, then two unused entries.
    auto entry = [&](const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        const qint64 at = out.size();
        out += QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        out.append(QByteArray(at + 64 - out.size(), '\0'));
        // The length is in bytes and counts the closing null: "Workbook" gives 18.
        u16(quint32(name.size() + 1) * 2);
        out.append(char(type)).append(char(1));
        u32(0xFFFFFFFF), u32(0xFFFFFFFF), u32(child);
        out.append(QByteArray(at + 0x74 - out.size(), '\0'));
        u32(start), u32(size), u32(0);
    };
    // The root's child is directory entry 1, the workbook written next. Its own mini stream is
    // empty, hence no start sector and size 0.
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(first), quint32(stream.size()));
    // Four entries of 128 bytes fill the directory's single sector; without these two the stream
    // would not start on a sector boundary.
    for (int i = 0; i < 2; ++i) {
        const qint64 at = out.size();
        out.append(QByteArray(0x44, '\0'));
        u32(0xFFFFFFFF), u32(0xFFFFFFFF), u32(0xFFFFFFFF);
        out.append(QByteArray(at + 128 - out.size(), '\0'));
    }
    out += stream;
    // The last sector is filled up too, since chain() refuses a sector that runs past the end of
    // the file.
    out.append(QByteArray(HeaderSize + (first + streamSectors) * Sector - out.size(), '\0'));
    return out;
}
