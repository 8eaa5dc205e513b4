#include "core/PictureCheck.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureCheck {

namespace {

// A JPEG ends with the end marker after its scan data. The header segments
// are stepped over by their lengths, so the end marker of a thumbnail inside
// one is not taken for the picture's own.
bool jpegCutShort(const QByteArray &b)
{
    const auto at = [&](qsizetype i) { return uchar(b.at(i)); };
    qsizetype i = 2;
    while (i + 1 < b.size()) {
        if (at(i) != 0xFF) return false; // not ours to judge: the reader read it
        const uchar marker = at(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= b.size()) return true;
        const qsizetype next = i + 2 + ((at(i + 2) << 8) | at(i + 3));
        // Stuffed bytes keep 0xFF 0xD9 out of the scan data, and the markers
        // between the scans of a progressive JPEG are no end marker either.
        if (marker == 0xDA) return b.indexOf("\xFF\xD9", next) < 0;
        i = next;
    }
    return true;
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
    if (h.isJpeg()) h.cutShort = jpegCutShort(bytes);
    return h;
}

QString refusal(const Header &h)
{
    if (h.tooLarge())
        return QStringLiteral("图片太大（%1×%2像素），超过了%3万像素的上限，本机不能显示！请缩小图片后再使用。")
            .arg(h.size.width())
            .arg(h.size.height())
            .arg(MaxPixels / 10000);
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

}
