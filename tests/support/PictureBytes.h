#pragma once

#include <QByteArray>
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

}
