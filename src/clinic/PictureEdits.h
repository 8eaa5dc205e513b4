#pragma once

#include <QImage>
#include <QRect>

// The picture operations of the enlarged treatment-picture viewer, on plain
// images; each returns a new image and leaves its input alone.
namespace PictureEdits {

// The part inside `area` (clipped to the picture); the whole picture when the
// area is empty.
QImage crop(const QImage &image, const QRect &area);
// Adds the offsets (-255..255) to the red, green and blue channels.
QImage offsetChannels(const QImage &image, int red, int green, int blue);
// Grey-world white balance: every channel scaled to the common mean.
QImage greyWorld(const QImage &image);
// Automatic white balance: each channel stretched over the full range.
QImage autoWhiteBalance(const QImage &image);
// Contrast around mid-grey; 0 keeps the picture, 1 doubles the distance.
QImage contrast(const QImage &image, double amount);
// Saturation and lightness raised by the given fractions (0..1) in HSL.
QImage luminositySaturation(const QImage &image, double saturation, double luminosity);
// Turned by whole degrees about its centre, on a white ground.
QImage rotated(const QImage &image, double degrees);

} // namespace PictureEdits
