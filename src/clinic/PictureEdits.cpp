/*
 * Computes edited copies of a picture. The colour operations work out their factors first and then
 * hand a function for one pixel to a shared loop, which applies it to a 32-bit copy; alpha is
 * carried over. The two white balances need an extra pass beforehand to gather channel statistics.
 * Cropping and turning work on the whole image instead.
 */
#include "clinic/PictureEdits.h"

#include <QColor>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>

namespace PictureEdits {

namespace {

// Rounds before limiting, so 254.6 becomes 255 and -3 becomes 0; without the limit a channel would
// spill into its neighbours in qRgba.
int clamp255(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

QImage perPixel(const QImage &image, const std::function<QRgb(QRgb)> &fn)
{
    // The conversion makes each pixel one QRgb, which the cast below relies on. The non-const
    // scanLine detaches shared data, so the caller's image stays unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = fn(line[x]);
    }
    return out;
}

} // namespace

QImage crop(const QImage &image, const QRect &area)
{
    // A rectangle dragged up or to the left has negative sizes; normalizing makes it usable before
    // clipping.
    const QRect r = area.normalized().intersected(image.rect());
    return r.isEmpty() ? image : image.copy(r);
}

QImage offsetChannels(const QImage &image, int red, int green, int blue)
{
    return perPixel(image, [=](QRgb p) {
        return qRgba(clamp255(qRed(p) + red), clamp255(qGreen(p) + green), clamp255(qBlue(p) + blue), qAlpha(p));
    });
}

QImage greyWorld(const QImage &image)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    double sum[3] = {0, 0, 0};
    const double n = double(src.width()) * src.height();
    // An image without pixels would divide by zero below.
    if (n == 0) return image;
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            sum[0] += qRed(line[x]);
            sum[1] += qGreen(line[x]);
            sum[2] += qBlue(line[x]);
        }
    }
    const double grey = (sum[0] + sum[1] + sum[2]) / (3 * n);
    double k[3];
    // With channel means 100, 150 and 200 the grey is 150 and the factors are 1.5, 1 and 0.75. A
    // channel that is zero throughout keeps factor 1, avoiding a division by zero.
    for (int c = 0; c < 3; ++c) k[c] = sum[c] > 0 ? grey / (sum[c] / n) : 1.0;
    return perPixel(src, [=](QRgb p) {
        return qRgba(clamp255(qRed(p) * k[0]), clamp255(qGreen(p) * k[1]), clamp255(qBlue(p) * k[2]), qAlpha(p));
    });
}

QImage autoWhiteBalance(const QImage &image)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int v[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], v[c]);
                hi[c] = std::max(hi[c], v[c]);
            }
        }
    }
    // With a channel running from 50 to 200, the value 100 becomes 50 * 255 / 150 = 85. A channel
    // with a single value has no range to divide by and stays as it is.
    auto stretch = [&](int v, int c) { return hi[c] > lo[c] ? clamp255((v - lo[c]) * 255.0 / (hi[c] - lo[c])) : v; };
    return perPixel(src, [=](QRgb p) {
        return qRgba(stretch(qRed(p), 0), stretch(qGreen(p), 1), stretch(qBlue(p), 2), qAlpha(p));
    });
}

QImage contrast(const QImage &image, double amount)
{
    // At amount 1 the factor is 2: 178 moves to 228, while 228 would reach 328 and stops at 255.
    const double k = 1.0 + amount;
    return perPixel(image, [=](QRgb p) {
        return qRgba(clamp255(128 + (qRed(p) - 128) * k), clamp255(128 + (qGreen(p) - 128) * k),
                     clamp255(128 + (qBlue(p) - 128) * k), qAlpha(p));
    });
}

QImage luminositySaturation(const QImage &image, double saturation, double luminosity)
{
    return perPixel(image, [=](QRgb p) {
        QColor c = QColor::fromRgba(p).toHsl();
        const double s = std::clamp(c.hslSaturationF() * (1 + saturation), 0.0, 1.0);
        const double l = std::clamp(c.lightnessF() * (1 + luminosity), 0.0, 1.0);
        // Greys have no hue and report -1, raised here to 0; their saturation stays 0 under the
        // scaling, so the hue does not show.
        c.setHslF(std::max(0.0f, c.hslHueF()), float(s), float(l), c.alphaF());
        return c.toRgb().rgba();
    });
}

QImage rotated(const QImage &image, double degrees)
{
    // The result grows to hold the turned picture: a 100 by 100 square at 45 degrees needs about
    // 141 each way. The corners it leaves transparent take the white painted beneath.
    QImage out = image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    QImage ground(out.size(), QImage::Format_ARGB32);
    ground.fill(Qt::white);
    QPainter(&ground).drawImage(0, 0, out);
    return ground;
}

} // namespace PictureEdits
