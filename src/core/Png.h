#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// PNG file images read through libpng a row at a time, so a picture shown
// small never holds its whole decoded self: a 16-bit PNG decoded whole takes
// 8 bytes a pixel before anything can scale it.
namespace Png {
// The picture shrunk to `size` (at most its own) while it is read, 8 bits a
// channel. Null when the data is no PNG or does not decode. An interlaced
// PNG is held whole at 4 bytes a pixel: its rows come in passes.
QImage decodeToSize(const QByteArray &data, const QSize &size);
}
