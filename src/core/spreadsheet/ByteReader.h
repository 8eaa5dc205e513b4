#pragma once

#include <QByteArray>
#include <optional>

// Bounds-checked little-endian reads over file bytes that may be damaged;
// a read past either end gives nullopt.
struct ByteReader {
    const QByteArray &b;
    std::optional<quint32> u16(qint64 at) const
    {
        if (at < 0 || at + 2 > b.size()) return std::nullopt;
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
    }
    std::optional<quint32> u32(qint64 at) const
    {
        if (at < 0 || at + 4 > b.size()) return std::nullopt;
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
               | quint32(quint8(b[at + 3])) << 24;
    }
};
