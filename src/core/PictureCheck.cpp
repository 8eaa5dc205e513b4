#include "core/PictureCheck.h"

#include "core/Jpeg.h"
#include "core/Png.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <climits>
#include <mutex>
#include <stdexcept>

namespace PictureCheck {

namespace {

constexpr qsizetype CutShort = -1, NotJudged = -2;

struct JpegMarkers {
    qsizetype end = NotJudged;
    int precision = 8;
    bool lossless = false;
};

// A JPEG ends with the end marker after its scan data: the offset behind it,
// CutShort without one. The header segments are stepped over by their
// lengths, so the end marker of a thumbnail inside one is not taken for the
// picture's own; the frame header on the way tells the sample precision.
JpegMarkers jpegMarkers(const QByteArray &b)
{
    JpegMarkers m;
    const auto at = [&](qsizetype i) { return uchar(b.at(i)); };
    qsizetype i = 2;
    while (i + 1 < b.size()) {
        if (at(i) != 0xFF) return m; // not ours to judge: the reader read it
        const uchar marker = at(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) {
            m.end = i + 2;
            return m;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= b.size()) break;
        const qsizetype next = i + 2 + ((at(i + 2) << 8) | at(i + 3));
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && i + 4 < b.size()) {
            m.precision = at(i + 4);
            m.lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
        }
        // Stuffed bytes keep 0xFF 0xD9 out of the scan data, and the markers
        // between the scans of a progressive JPEG are no end marker either.
        if (marker == 0xDA) {
            const qsizetype end = b.indexOf("\xFF\xD9", next);
            m.end = end < 0 ? CutShort : end + 2;
            return m;
        }
        i = next;
    }
    m.end = CutShort;
    return m;
}

quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | uchar(b.at(at + k));
    return v;
}

quint32 be32(const QByteArray &b, qsizetype at)
{
    return (quint32(uchar(b.at(at))) << 24) | (uchar(b.at(at + 1)) << 16) | (uchar(b.at(at + 2)) << 8) | uchar(b.at(at + 3));
}

qint64 area(const QSize &s)
{
    return s.isValid() ? qint64(s.width()) * s.height() : -1;
}

// The size a bitmap header at `at` claims (a DIB: BMP's after its file header,
// an icon's image); for an icon's the height counts its mask too.
QSize dibClaim(const QByteArray &b, qsizetype at, bool icon)
{
    if (at < 0 || at + 12 > b.size()) return {};
    if (b.mid(at, 8) == "\x89PNG\r\n\x1a\n")
        return at + 24 <= b.size() ? QSize(int(std::min<quint32>(be32(b, at + 16), INT_MAX)), int(std::min<quint32>(be32(b, at + 20), INT_MAX))) : QSize();
    if (le(b, at, 4) == 12) return QSize(int(le(b, at + 4, 2)), int(le(b, at + 6, 2)) / (icon ? 2 : 1));
    const qint64 w = qint32(le(b, at + 4, 4)), h = qint32(le(b, at + 8, 4));
    return QSize(int(std::min<qint64>(std::abs(w), INT_MAX)), int(std::min<qint64>(std::abs(h) / (icon ? 2 : 1), INT_MAX)));
}

// The largest size a GIF claims: its screen, or a frame reaching past it.
QSize gifClaim(const QByteArray &b)
{
    if (b.size() < 13) return {};
    int w = int(le(b, 6, 2)), h = int(le(b, 8, 2));
    qsizetype i = 13;
    const auto colourTable = [&](uchar flags) { return flags & 0x80 ? 3 * (2 << (flags & 7)) : 0; };
    i += colourTable(uchar(b.at(10)));
    const auto subBlocks = [&] {
        while (i < b.size() && b.at(i) != 0) i += 1 + uchar(b.at(i));
        ++i;
    };
    while (i < b.size()) {
        const uchar kind = uchar(b.at(i));
        if (kind == 0x21) {
            i += 2;
            subBlocks();
        } else if (kind == 0x2C && i + 10 <= b.size()) {
            w = std::max(w, int(le(b, i + 1, 2) + le(b, i + 5, 2)));
            h = std::max(h, int(le(b, i + 3, 2) + le(b, i + 7, 2)));
            i += 10 + colourTable(uchar(b.at(i + 9))) + 1;
            subBlocks();
        } else {
            break;
        }
    }
    return QSize(w, h);
}

// What the headers of a bitmap, icon or GIF claim, as large as any of their
// pictures: Qt's readers give no size, or the icon directory's, for one too
// large for them, and then fail to decode it for a reason of their own.
QSize claimed(const QByteArray &b, const QByteArray &format)
{
    if (format == "bmp" && b.startsWith("BM")) return dibClaim(b, 14, false);
    if ((format == "ico" || format == "cur") && b.size() >= 6) {
        QSize largest;
        const int count = int(le(b, 4, 2));
        for (int k = 0; k < count && 6 + 16 * (k + 1) <= b.size(); ++k) {
            const QSize s = dibClaim(b, qsizetype(le(b, 6 + 16 * k + 12, 4)), true);
            if (area(s) > area(largest)) largest = s;
        }
        return largest;
    }
    if (format == "gif") return gifClaim(b);
    return {};
}

// The reader refuses to allocate more than its limit, whatever the header
// said; the largest picture taken, at 4 bytes a pixel, must fit under it.
constexpr int AllocationLimitMb = int(MaxPixels * 4 / (1024 * 1024)) + 1;

// Turned as Qt's reader turns a picture by its Exif orientation.
QImage turned(const QImage &image, QImageIOHandler::Transformations turn)
{
    using T = QImageIOHandler;
    QImage out = image.mirrored(turn & T::TransformationMirror, turn & T::TransformationFlip);
    return turn & T::TransformationRotate90 ? out.transformed(QTransform().rotate(90)) : out;
}

// Decoded the way up it was taken, at `shown` (in that orientation) or whole.
QImage read(const QByteArray &bytes, const Header &h, const QSize &shown)
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] {
        const int limit = QImageReader::allocationLimit();
        if (limit != 0 && limit < AllocationLimitMb) QImageReader::setAllocationLimit(AllocationLimitMb);
    });
    // Decoded in the file's own orientation, then turned.
    const QSize scaled = shown.isValid() && h.turnsAside() ? shown.transposed() : shown;
    // Qt's reader decodes a PNG whole, a 16-bit one at 8 bytes a pixel,
    // before it scales.
    if (h.format == "png") return turned(Png::decodeToSize(bytes, scaled.isValid() ? scaled : h.size), h.turn);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (scaled.isValid()) reader.setScaledSize(scaled);
    return reader.read();
}

} // namespace

Header header(const QByteArray &bytes)
{
    Header h;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return h;
    h.format = reader.format();
    h.size = reader.size();
    if (const QSize c = claimed(bytes, h.format); area(c) > area(h.size)) h.size = c;
    h.turn = reader.transformation();
    // A reader that found no size (a JPEG whose header says height 0) answers
    // imageFormat() with whatever its handler holds: ask only one that did.
    if (!h.size.isEmpty())
        if (const QImage::Format f = reader.imageFormat(); f > QImage::Format_Invalid && f < QImage::NImageFormats)
            h.depth = QImage::toPixelFormat(f).bitsPerPixel();
    if (h.isJpeg()) {
        const JpegMarkers m = jpegMarkers(bytes);
        h.cutShort = m.end == CutShort;
        h.jpegEnd = m.end >= 0 ? m.end : -1;
        h.jpegPrecision = m.precision;
        h.jpegLossless = m.lossless;
    }
    return h;
}

QString refusal(const Header &h)
{
    if (h.tooLarge() && h.depth > 32)
        return QStringLiteral("图片太大（%1×%2像素，每像素%3位），超过了此色深%4万像素的上限，本机不能显示！"
                              "请缩小图片或另存为每像素24位后再使用。")
            .arg(h.size.width())
            .arg(h.size.height())
            .arg(h.depth)
            .arg(h.maxPixels() / 10000);
    if (h.tooLarge())
        return QStringLiteral("图片太大（%1×%2像素），超过了%3万像素的上限，本机不能显示！请缩小图片后再使用。")
            .arg(h.size.width())
            .arg(h.size.height())
            .arg(h.maxPixels() / 10000);
    if (h.isJpeg() && (h.jpegPrecision != 8 || h.jpegLossless))
        return QStringLiteral("不支持%1的JPEG图片，本机不能显示！请另存为普通（每通道8位）JPEG后再使用。")
            .arg(h.jpegLossless ? QStringLiteral("无损压缩") : QStringLiteral("每通道%1位").arg(h.jpegPrecision));
    if (h.cutShort) return QStringLiteral("图片文件不完整（JPEG数据被截断），不能使用！");
    return QString();
}

QString unreadFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QStringLiteral("WebP");
    if (bytes.mid(4, 4) == "ftyp") {
        // An ISO media file: its brand tells the picture in it.
        const QByteArray brand = bytes.mid(8, 4);
        for (const char *heif : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (brand == heif) return QStringLiteral("HEIC");
        if (brand == "avif" || brand == "avis") return QStringLiteral("AVIF");
    }
    if (bytes.startsWith("II*\0") || bytes.startsWith("MM\0*")) return QStringLiteral("TIFF");
    if (bytes.startsWith("\xFF\x0A") || bytes.startsWith(QByteArray("\0\0\0\x0CJXL ", 8))) return QStringLiteral("JPEG XL");
    if (bytes.startsWith("8BPS")) return QStringLiteral("PSD");
    return QString();
}

QString whyNotShown(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return QStringLiteral("此图片没有数据（0字节），不能显示！");
    const Header h = header(bytes);
    if (h.format.isEmpty()) {
        const QString format = unreadFormat(bytes);
        return format.isEmpty() ? QStringLiteral("此图片的数据不是本机能读取的图片，不能显示！")
                                : QStringLiteral("此图片是%1格式，本机不能显示！").arg(format);
    }
    if (const QString why = refusal(h); !why.isEmpty()) return why;
    return QStringLiteral("此图片的数据已损坏，不能显示！");
}

QImage decodeToFit(const QByteArray &bytes, const QSize &room)
{
    const Header h = header(bytes);
    if (h.format.isEmpty() || h.tooLarge()) return QImage();
    const QSize shown = h.shown();
    QSize scaled;
    if (shown.isValid() && room.isValid() && (shown.width() > room.width() || shown.height() > room.height()))
        scaled = shown.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return read(bytes, h, scaled);
}

QImage decode(const QByteArray &bytes)
{
    const Header h = header(bytes);
    if (h.format.isEmpty() || h.tooLarge()) return QImage();
    return read(bytes, h, QSize());
}

namespace {
[[noreturn]] void refuse(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

const QString &notPicture()
{
    static const QString text = QStringLiteral("不能转换为JPEG图片");
    return text;
}

const QString &damaged()
{
    static const QString text = QStringLiteral("图片文件已损坏，不能显示，不能使用！");
    return text;
}

Header checked(const QByteArray &bytes)
{
    const Header h = header(bytes);
    if (const QString format = unreadFormat(bytes); h.format.isEmpty() && !format.isEmpty())
        refuse(QStringLiteral("这是%1格式的图片，本程序不能读取！请先把它转换为JPEG、PNG或BMP格式，再选择转换后的文件。").arg(format));
    if (h.format.isEmpty()) refuse(notPicture());
    if (const QString why = refusal(h); !why.isEmpty()) refuse(why);
    return h;
}
} // namespace

QImage take(const QByteArray &bytes, const QSize &room)
{
    const Header h = checked(bytes);
    const QImage image = decodeToFit(bytes, room);
    if (image.isNull()) refuse(h.isJpeg() ? damaged() : notPicture());
    return image;
}

QByteArray jpegToStore(const QByteArray &bytes)
{
    const Header h = checked(bytes);
    if (h.isJpeg()) {
        // Decoded small only to learn that it decodes: libjpeg scales while
        // it decodes, so a large picture costs little memory here.
        if (decodeToFit(bytes, QSize(64, 64)).isNull()) refuse(damaged());
        // Cut at its end marker rather than compressed again: the picture
        // keeps its quality and its Exif (the camera's turn) as it was.
        return h.jpegEnd > 0 ? bytes.left(h.jpegEnd) : bytes;
    }
    const QImage image = decode(bytes);
    if (image.isNull()) refuse(notPicture());
    return Jpeg::encode(image);
}

}
