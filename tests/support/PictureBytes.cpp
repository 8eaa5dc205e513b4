#include "support/PictureBytes.h"

#include "core/Jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace PictureBytes {

namespace {
QByteArray small()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return Jpeg::encode(img);
}

void put16(QByteArray &b, qsizetype at, int v)
{
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}
}

QByteArray jpeg(const QSize &size, bool progressive)
{
    QImage img(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            img.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return out;
}

QByteArray jpegClaiming(const QSize &size)
{
    QByteArray b = small();
    const qsizetype sof = b.indexOf("\xFF\xC0");
    put16(b, sof + 5, size.height());
    put16(b, sof + 7, size.width());
    return b;
}

namespace {
quint32 crc32(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}
} // namespace

QByteArray pngClaiming(const QSize &size, int bitsPerChannel)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = char(bitsPerChannel);
    header[9] = 6; // RGBA
    // An empty zlib stream: the header is read up to the first pixel data.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
           + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

QByteArray bmpClaiming(const QSize &size)
{
    QByteArray b(54, '\0');
    const qint64 pixels = qint64((size.width() * 3 + 3) & ~3) * size.height();
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + pixels), b.data() + 2);
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(size.width(), b.data() + 18);
    qToLittleEndian<qint32>(size.height(), b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b + QByteArray(64, '\x7F');
}

QByteArray withThumbnail(const QByteArray &jpeg)
{
    const QByteArray thumbnail = small();
    QByteArray segment("\xFF\xE1\0\0Exif\0\0", 10);
    segment += thumbnail;
    put16(segment, 2, int(segment.size() - 2));
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}
