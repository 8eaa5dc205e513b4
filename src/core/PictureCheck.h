#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A picture is looked at through its header before anything decodes it: a
// small file can claim a picture that takes gigabytes once decoded.
namespace PictureCheck {

// The largest picture a clinic's PC is asked to store and show; decoded it
// takes about 200 MB.
constexpr qint64 MaxPixels = 50'000'000;

struct Header {
    QByteArray format; // as Qt names it ("jpeg", "png", "bmp"…); empty: no picture Qt reads
    QSize size;        // invalid when the header does not tell
    bool cutShort = false; // a JPEG whose data ends before its end marker
    bool tooLarge() const { return size.isValid() && qint64(size.width()) * size.height() > MaxPixels; }
    bool isJpeg() const { return format == "jpeg" || format == "jpg"; }
};

// Read from the header and the JPEG markers; no pixel is decoded.
Header header(const QByteArray &bytes);

// Why a picture with this header is not taken: too large (its limit named)
// or cut short. Empty when it is taken.
QString refusal(const Header &h);

// Decoded to fit in `room`, keeping its proportions and never enlarged; a
// JPEG is scaled down while it is decoded. Null when it cannot be decoded.
QImage decodeToFit(const QByteArray &bytes, const QSize &room);
// Decoded whole; null when it cannot be decoded or is larger than MaxPixels.
QImage decode(const QByteArray &bytes);

}
