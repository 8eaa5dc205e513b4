/*
 * Makes picture files in memory, partly with real encoders and partly by writing header fields by
 * hand. The JPEG variants start from one small encoded picture and overwrite bytes of its frame
 * header, while PNG, BMP, ICO and GIF headers are filled into zeroed arrays, so fields not set
 * stay 0. The Exif variants put a segment straight after a JPEG's two-byte start marker. png16()
 * drives libpng itself, row by row, through callbacks that append to a byte array.
 */
#include "support/PictureBytes.h"

#include "core/Jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <csetjmp>
#include <vector>

#include <png.h>

namespace PictureBytes {

namespace {
// A whole 8×8 JPEG for the others to alter. They search it for the marker FF C0, so the encoder
// has to write a baseline picture.
QByteArray small()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return Jpeg::encode(img);
}

// Writes the high byte first, as JPEG stores its numbers: 640 becomes 02 80. Both bytes must
// already exist in `b`.
void put16(QByteArray &b, qsizetype at, int v)
{
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}
}

QByteArray jpeg(const QSize &size, bool progressive)
{
    QImage img(size, QImage::Format_RGB32);
    // The seed is fixed, so the same size gives the same noise in each run. The multiplication
    // wraps at 32 bits, and the upper 24 bits become the colour.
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
    // After the marker come a two-byte length and one byte of precision, so the height is at 5 and
    // the width at 7. Each field has 16 bits, so a claim can reach 65535.
    const qsizetype sof = b.indexOf("\xFF\xC0");
    put16(b, sof + 5, size.height());
    put16(b, sof + 7, size.width());
    return b;
}

namespace {
// The checksum PNG asks for, worked out bit by bit: it starts from all ones and is inverted at the
// end.
quint32 crc32(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        // The cast keeps a byte above 127 from being widened as a negative number, which would
        // flip the upper bits of `c` too.
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    // The length counts the data alone, while the checksum covers type and data. A 13-byte header
    // thus makes a chunk of 4 + 4 + 13 + 4 = 25 bytes.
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
    // Width, height, depth and colour type take 10 bytes; the last three, for compression, filter
    // and interlacing, stay 0.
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
    // BMP rows are padded to a multiple of four: 5 pixels are 15 bytes and take 16. The product
    // with the height is worked out in 64 bits, and the header field keeps its lower 32.
    const qint64 pixels = qint64((size.width() * 3 + 3) & ~3) * size.height();
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + pixels), b.data() + 2);
    // Where the pixels begin: a file header of 14 bytes and an information header of 40.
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
    // A segment's length counts its own two bytes but not the marker, hence 2 less than the whole.
    // It can be filled in only once the thumbnail is attached, and it has to fit 16 bits.
    put16(segment, 2, int(segment.size() - 2));
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray onItsSide()
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The top 60 of 480 rows. After the quarter turn clockwise they are the columns 420 to 479, at
    // the right edge.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 640; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
    const QByteArray jpeg = Jpeg::encode(img);
    // Exif: a big-endian TIFF header and one entry, Orientation (0x0112),
    // a SHORT of 6.
    QByteArray segment("\xFF\xE1\0\0Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 36);
    // 36 bytes in all: 10 up to the TIFF header, 8 for it, 2 for the count, 12 for the entry and 4
    // for the link to a next directory. The length written is 34.
    put16(segment, 2, int(segment.size() - 2));
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool upright(const QImage &image)
{
    // A square picture fails too, since it does not tell whether it was turned.
    if (image.isNull() || image.height() <= image.width()) return false;
    // Looks one pixel in from each side at half height. The colour limits leave room for what JPEG
    // compression changes.
    const QColor right = image.pixelColor(image.width() - 2, image.height() / 2);
    const QColor left = image.pixelColor(1, image.height() / 2);
    return right.blue() > 200 && right.red() < 60 && left.red() > 200 && left.blue() < 60;
}

namespace {
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}
// Has nothing to do, but must be given: without it libpng would use its own flush, which takes the
// io pointer for a FILE.
void pngFlush(png_structp) {}

bool writePng16(QByteArray &out, png_structp png, png_infop info, const QSize &size, bool interlaced,
                std::vector<quint16> &row)
{
    // libpng reports an error by jumping back here, past any destructors. That is why the row and
    // the output belong to the caller and this function makes no objects that need destroying.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_write_info(png, info);
    png_set_swap(png); // rows are filled in this machine's order
    // Seven passes for an interlaced picture, otherwise one. libpng wants all rows again in each
    // pass and picks the pixels it needs, so a row's values depend on x and y alone.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                quint16 *p = &row[std::size_t(x) * 4];
                // The samples wrap at 16 bits. Alpha runs from 65535 down to 65535 - 6 * 4096 =
                // 40959, so no pixel is fully transparent.
                p[0] = quint16(x * 13 + y);
                p[1] = quint16(y * 11);
                p[2] = quint16((x / 64) * 4096);
                p[3] = quint16(0xFFFF - (x % 7) * 4096);
            }
            png_write_row(png, reinterpret_cast<png_bytep>(row.data()));
        }
    png_write_end(png, info);
    return true;
}
} // namespace

QByteArray png16(const QSize &size, bool interlaced)
{
    QByteArray out;
    std::vector<quint16> row(std::size_t(size.width()) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = writePng16(out, png, info, size, interlaced, row);
    // Reached after a failure as well, so libpng's structures are freed either way; the caller
    // then gets an empty array.
    png_destroy_write_struct(&png, &info);
    return ok ? out : QByteArray();
}

QByteArray icoClaiming(const QSize &size)
{
    // A 6-byte directory, one 16-byte entry and a 40-byte bitmap header. The entry's own width and
    // height stay 0, which stands for 256, so the claimed size is only in the bitmap header.
    QByteArray b(6 + 16 + 40, '\0');
    b[2] = 1; // icon
    b[4] = 1; // one image
    b[6 + 4] = 1;
    b[6 + 6] = 32;
    // The entry gives the image's length, 40 + 64 = 104 bytes, and its start, 6 + 16 = 22.
    qToLittleEndian<quint32>(40 + 64, b.data() + 6 + 8);
    qToLittleEndian<quint32>(6 + 16, b.data() + 6 + 12);
    char *dib = b.data() + 6 + 16;
    qToLittleEndian<quint32>(40, dib);
    qToLittleEndian<qint32>(size.width(), dib + 4);
    // A claimed height of 100 is written as 200.
    qToLittleEndian<qint32>(size.height() * 2, dib + 8); // with its mask
    qToLittleEndian<quint16>(1, dib + 12);
    qToLittleEndian<quint16>(32, dib + 14);
    return b + QByteArray(64, '\0');
}

QByteArray gifClaiming(const QSize &size)
{
    QByteArray b("GIF89a");
    QByteArray screen(7, '\0');
    // GIF sizes have 16 bits, so larger ones wrap: 70000 would be written as 4464.
    qToLittleEndian<quint16>(quint16(size.width()), screen.data());
    qToLittleEndian<quint16>(quint16(size.height()), screen.data() + 2);
    QByteArray frame(10, '\0');
    frame[0] = 0x2C;
    // In the frame the size follows the separator byte and two 16-bit offsets, hence position 5.
    qToLittleEndian<quint16>(quint16(size.width()), frame.data() + 5);
    qToLittleEndian<quint16>(quint16(size.height()), frame.data() + 7);
    return b + screen + frame + QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
}

QByteArray jpeg12Bit()
{
    QByteArray b = small();
    const qsizetype sof = b.indexOf("\xFF\xC0");
    // Only the marker and the precision byte change; the scan data is still that of the 8-bit
    // picture.
    b[sof + 1] = char(0xC1); // extended sequential, as 12-bit pictures are
    b[sof + 4] = 12;
    return b;
}

QByteArray jpegLossless()
{
    QByteArray b = small();
    b[b.indexOf("\xFF\xC0") + 1] = char(0xC3);
    return b;
}

QByteArray heic()
{
    // The first box gives its length as 0x18, which is 24, just the bytes of the literal; the
    // zeros follow after it.
    return QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(64, '\0');
}

QByteArray webp()
{
    return QByteArray::fromHex("524946461a000000574542505650384c0d0000002f00000010071011118888fe0700");
}

}
