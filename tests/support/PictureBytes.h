#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Picture files made for a test. Some claim in their header a size their few
// bytes do not hold, as a file that would take gigabytes once decoded does.
namespace PictureBytes {

// A whole JPEG of varied pixels, baseline or progressive.
QByteArray jpeg(const QSize &size, bool progressive = false);
// A JPEG of a few pixels whose header claims `size`.
QByteArray jpegClaiming(const QSize &size);
// A PNG header claiming `size` at `bitsPerChannel` (8 or 16) of RGBA, with
// no pixel data.
QByteArray pngClaiming(const QSize &size, int bitsPerChannel);
// A 24-bit BMP header claiming `size`, with a few pixels after it.
QByteArray bmpClaiming(const QSize &size);
// `jpeg` with an Exif segment holding a thumbnail JPEG, whose end marker
// comes before the picture's scan data.
QByteArray withThumbnail(const QByteArray &jpeg);

// A phone's photo taken on its side: 640×480 pixels, blue along their top,
// red below, with Exif Orientation 6 (turn a quarter clockwise to show it).
// Shown upright it is 480×640, blue down its right edge.
QByteArray onItsSide();
// Whether `image` shows onItsSide() upright: taller than wide, blue at the
// right edge and red at the left.
bool upright(const QImage &image);

// A 16-bit RGBA PNG of varied pixels, written a row at a time, or in the
// seven passes of an interlaced one.
QByteArray png16(const QSize &size, bool interlaced = false);
// An icon whose one image's bitmap header claims `size`.
QByteArray icoClaiming(const QSize &size);
// A GIF whose screen and one frame claim `size`.
QByteArray gifClaiming(const QSize &size);
// A JPEG whose frame header says 12 bits a sample.
QByteArray jpeg12Bit();
// A JPEG whose frame header says lossless.
QByteArray jpegLossless();
// The first bytes of a phone's HEIC picture (an ISO media file of brand
// "heic") and a whole 1×1 lossless WebP: formats Qt reads only with plugins.
QByteArray heic();
QByteArray webp();

}
