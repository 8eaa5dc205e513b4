#include "core/PictureCheck.h"

#include "core/Jpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <stdexcept>

namespace PictureCheck {

namespace {

constexpr qsizetype CutShort = -1, NotJudged = -2;

// A JPEG ends with the end marker after its scan data: the offset behind it,
// CutShort without one. The header segments are stepped over by their
// lengths, so the end marker of a thumbnail inside one is not taken for the
// picture's own.
qsizetype jpegEnd(const QByteArray &b)
{
    const auto at = [&](qsizetype i) { return uchar(b.at(i)); };
    qsizetype i = 2;
    while (i + 1 < b.size()) {
        if (at(i) != 0xFF) return NotJudged; // not ours to judge: the reader read it
        const uchar marker = at(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) return i + 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= b.size()) return CutShort;
        const qsizetype next = i + 2 + ((at(i + 2) << 8) | at(i + 3));
        // Stuffed bytes keep 0xFF 0xD9 out of the scan data, and the markers
        // between the scans of a progressive JPEG are no end marker either.
        if (marker == 0xDA) {
            const qsizetype end = b.indexOf("\xFF\xD9", next);
            return end < 0 ? CutShort : end + 2;
        }
        i = next;
    }
    return CutShort;
}

// The reader refuses to allocate more than its limit, whatever the header
// said; the largest picture taken, at 4 bytes a pixel, must fit under it.
constexpr int AllocationLimitMb = int(MaxPixels * 4 / (1024 * 1024)) + 1;

QImage read(const QByteArray &bytes, const QSize &scaled)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (scaled.isValid()) reader.setScaledSize(scaled);
    const int limit = QImageReader::allocationLimit();
    if (limit != 0 && limit < AllocationLimitMb) QImageReader::setAllocationLimit(AllocationLimitMb);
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
    // A reader that found no size (a JPEG whose header says height 0) answers
    // imageFormat() with whatever its handler holds: ask only one that did.
    if (!h.size.isEmpty())
        if (const QImage::Format f = reader.imageFormat(); f > QImage::Format_Invalid && f < QImage::NImageFormats)
            h.depth = QImage::toPixelFormat(f).bitsPerPixel();
    if (h.isJpeg()) {
        const qsizetype end = jpegEnd(bytes);
        h.cutShort = end == CutShort;
        h.jpegEnd = end >= 0 ? end : -1;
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
    if (h.cutShort) return QStringLiteral("图片文件不完整（JPEG数据被截断），不能使用！");
    return QString();
}

QImage decodeToFit(const QByteArray &bytes, const QSize &room)
{
    const Header h = header(bytes);
    if (h.format.isEmpty() || h.tooLarge()) return QImage();
    QSize scaled;
    if (h.size.isValid() && room.isValid() && (h.size.width() > room.width() || h.size.height() > room.height()))
        scaled = h.size.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return read(bytes, scaled);
}

QImage decode(const QByteArray &bytes)
{
    const Header h = header(bytes);
    if (h.format.isEmpty() || h.tooLarge()) return QImage();
    return read(bytes, QSize());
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
