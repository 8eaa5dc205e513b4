#pragma once

#include <QByteArray>
#include <QImage>

// JPEG file images through libjpeg-turbo: member photos and treatment pictures
// are stored in this form.
namespace Jpeg {
// The image as a baseline JPEG; throws std::runtime_error when it cannot.
QByteArray encode(const QImage &image, int quality = 85);
// A null image when the data is no JPEG.
QImage decode(const QByteArray &data);
// A picture file of any format Qt reads, or JPEG data, to an image.
QImage decodeAny(const QByteArray &data);
}
