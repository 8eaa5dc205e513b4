#pragma once

#include <QByteArray>
#include <QImage>

// JPEG file images through libjpeg-turbo: member photos and treatment pictures
// are stored in this form.
namespace Jpeg {
// The image as a baseline JPEG; throws std::runtime_error when it cannot.
QByteArray encode(const QImage &image, int quality = 85);
// A null image when the data is no JPEG or its image cannot be allocated.
// Decodes whole: a picture from a file or the database goes through
// PictureCheck, which looks at its header first.
QImage decode(const QByteArray &data);
}
