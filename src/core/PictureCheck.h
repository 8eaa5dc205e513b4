#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <algorithm>

// A picture is looked at through its header before anything decodes it: a
// small file can claim a picture that takes gigabytes once decoded.
namespace PictureCheck {

// The largest picture a clinic's PC is asked to store and show; decoded at
// 32 bits a pixel it takes about 200 MB.
constexpr qint64 MaxPixels = 50'000'000;

struct Header {
    QByteArray format; // as Qt names it ("jpeg", "png", "bmp"…); empty: no picture Qt reads
    QSize size;        // invalid when the header does not tell
    int depth = 32;    // bits a pixel takes decoded: 64 for a 16-bit PNG
    bool cutShort = false; // a JPEG whose data ends before its end marker
    qsizetype jpegEnd = -1; // a JPEG's own bytes, up to and including its end marker
    int jpegPrecision = 8; // bits a sample; libjpeg here reads 8 only
    bool jpegLossless = false; // a lossless JPEG, which libjpeg here does not read
    // The camera's turn (Exif orientation): the picture is shown turned by it.
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    // Turned a quarter, the picture shows its height across.
    bool turnsAside() const { return turn & QImageIOHandler::TransformationRotate90; }
    QSize shown() const { return turnsAside() ? size.transposed() : size; }
    // A picture decoded deeper than 32 bits a pixel takes as much memory as
    // more pixels do: its limit is lower by as much.
    qint64 maxPixels() const { return MaxPixels * 32 / std::max(depth, 32); }
    bool tooLarge() const { return size.isValid() && qint64(size.width()) * size.height() > maxPixels(); }
    bool isJpeg() const { return format == "jpeg" || format == "jpg"; }
};

// Read from the header and the JPEG markers; no pixel is decoded.
Header header(const QByteArray &bytes);

// Why a picture with this header is not taken: too large (its limit named),
// a kind of JPEG not read here, or cut short. Empty when it is taken.
QString refusal(const Header &h);

// The format a file's first bytes show when it is a picture Qt here does not
// read ("HEIC", "WebP"…); empty otherwise.
QString unreadFormat(const QByteArray &bytes);

// Why a stored picture that gave no image is not shown, as the user is told
// it: no data, no picture or one of a format named, what refusal() names, or
// damaged.
QString whyNotShown(const QByteArray &bytes);

// Decoded the way up it was taken, to fit in `room`, keeping its proportions
// and never enlarged; a JPEG or a PNG is scaled down while it is decoded.
// Null when it cannot be decoded.
QImage decodeToFit(const QByteArray &bytes, const QSize &room);
// Decoded whole, the way up it was taken; null when it cannot be decoded or
// is larger than MaxPixels.
QImage decode(const QByteArray &bytes);

// A picture file taken by a screen, decoded to fit in `room` as decodeToFit
// does. Throws std::runtime_error with the user's message for a picture that
// refusal() names, or that does not decode.
QImage take(const QByteArray &bytes, const QSize &room);
// What a picture file that decodes stores: a JPEG its own bytes (nothing
// after its end marker, its Exif kept), any other picture compressed to JPEG
// the way up it was taken. Throws as take().
QByteArray jpegToStore(const QByteArray &bytes);

}
