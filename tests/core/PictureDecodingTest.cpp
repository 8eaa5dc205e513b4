#include "core/PictureCheck.h"
#include "support/MemoryLimit.h"
#include "support/PictureBytes.h"
#include "support/Sanitized.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace {

// This thread's processor time: a bound on it holds on a machine busy with
// other work, where the time on the clock does not.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The largest difference of a channel between two pictures of one size.
int difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size()) return 256;
    int most = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace

// A phone's photo taken on its side: its header gives the pixels' size, lying
// down; it decodes upright, fitted by the size it shows, and is stored as its
// own bytes with the turn in them.
TEST(PictureDecodingTest, APhotoTakenOnItsSideDecodesUprightAndFitsAsItShows)
{
    const QByteArray side = PictureBytes::onItsSide();
    const PictureCheck::Header h = PictureCheck::header(side);
    EXPECT_EQ(h.size, QSize(640, 480));
    EXPECT_EQ(h.shown(), QSize(480, 640));
    const QImage fitted = PictureCheck::decodeToFit(side, QSize(150, 180));
    EXPECT_TRUE(PictureBytes::upright(fitted));
    EXPECT_EQ(fitted.size(), QSize(135, 180));
    const QImage whole = PictureCheck::decode(side);
    EXPECT_TRUE(PictureBytes::upright(whole));
    EXPECT_EQ(whole.size(), QSize(480, 640));
    const QImage taken = PictureCheck::take(side, QSize(600, 450));
    EXPECT_TRUE(PictureBytes::upright(taken));
    EXPECT_EQ(PictureCheck::jpegToStore(side), side);
}

// PNGs are read a row at a time and shrunk as they are read: what they show
// is what Qt's own reader shows, whole or made smaller.
TEST(PictureDecodingTest, APngReadARowAtATimeShowsWhatQtShows)
{
    QImage rgba(97, 61, QImage::Format_ARGB32);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x) rgba.setPixel(x, y, qRgba(x * 2, y * 4, (x * y) % 256, (x * 5 + y) % 256));
    struct Case {
        const char *what;
        QImage image;
    };
    const Case cases[] = {
        {"8-bit RGBA", rgba},
        {"8-bit RGB", rgba.convertToFormat(QImage::Format_RGB888)},
        {"a palette", rgba.convertToFormat(QImage::Format_Indexed8)},
        {"grey", rgba.convertToFormat(QImage::Format_Grayscale8)},
        {"16-bit grey", rgba.convertToFormat(QImage::Format_Grayscale16)},
        {"16-bit RGBA", rgba.convertToFormat(QImage::Format_RGBA64)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = png(c.image);
        const QImage qt = QImage::fromData(bytes);
        ASSERT_FALSE(qt.isNull());
        EXPECT_LE(difference(PictureCheck::decode(bytes), qt), 1);
    }
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "16-bit RGBA, interlaced" : "16-bit RGBA of our own");
        const QByteArray bytes = PictureBytes::png16(QSize(97, 61), interlaced);
        const QImage qt = QImage::fromData(bytes);
        ASSERT_FALSE(qt.isNull());
        EXPECT_LE(difference(PictureCheck::decode(bytes), qt), 1);
    }

    // Halves of one colour each, the right one half transparent: shrunk,
    // each keeps its colour and the edge between them mixes them.
    QImage halves(200, 100, QImage::Format_ARGB32);
    halves.fill(qRgba(255, 0, 0, 255));
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) halves.setPixel(x, y, qRgba(0, 0, 255, 128));
    const QImage small = PictureCheck::decodeToFit(png(halves), QSize(40, 40));
    ASSERT_EQ(small.size(), QSize(40, 20));
    EXPECT_EQ(small.pixelColor(5, 10), QColor(255, 0, 0));
    EXPECT_EQ(small.pixelColor(35, 10), QColor(0, 0, 255, 128));
}

// A 16-bit PNG of 5000×4900 is under the limit, but Qt's reader decodes it
// whole at 8 bytes a pixel (196 MB) before it can scale it. Shown at a
// screen's size it takes well under the 200 MB and the second a stored
// picture may take; decoded whole for the enlarged view, 4 bytes a pixel.
TEST(PictureDecodingTest, AHeavy16BitPngIsShownWithinItsMemoryAndTime)
{
    const QByteArray heavy = PictureBytes::png16(QSize(5000, 4900));
    ASSERT_FALSE(heavy.isEmpty());
    ASSERT_FALSE(PictureCheck::header(heavy).tooLarge());
    const double start = cpuSeconds();
    const QImage shown = PictureCheck::decodeToFit(heavy, QSize(150, 180));
    const double seconds = cpuSeconds() - start;
    EXPECT_EQ(shown.size(), QSize(150, 147));
    EXPECT_LT(seconds, 1.0 * kSanitizedSlower);
    EXPECT_EQ(underMemoryLimit(200, [&] { return PictureCheck::decodeToFit(heavy, QSize(800, 600)).size() == QSize(612, 600); }), 0)
        << "at a screen's size";
    EXPECT_EQ(underMemoryLimit(200, [&] { return PictureCheck::decode(heavy).size() == QSize(5000, 4900); }), 0)
        << "whole";
}

// A picture of a format read here only through a plugin (a phone's HEIC, a
// WebP from the web) is refused by its format's name, whatever its file is
// called, with what to do; stored, it says why it is not shown, as does a
// stored picture that gives no image for another reason.
TEST(PictureDecodingTest, APictureNotReadHereIsNamedForWhatItIs)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *format; // the Qt reader's, when one reads it here
        const char *chosen; // empty: taken
        const char *stored;
    };
    const Case cases[] = {
        {"HEIC", PictureBytes::heic(), "heic", "这是HEIC格式的图片，本程序不能读取！请先把它转换为JPEG、PNG或BMP格式，再选择转换后的文件。",
         "此图片是HEIC格式，本机不能显示！"},
        {"WebP", PictureBytes::webp(), "webp", "这是WebP格式的图片，本程序不能读取！请先把它转换为JPEG、PNG或BMP格式，再选择转换后的文件。",
         "此图片是WebP格式，本机不能显示！"},
        {"12-bit", PictureBytes::jpeg12Bit(), nullptr, "不支持每通道12位的JPEG图片",
         "不支持每通道12位的JPEG图片，本机不能显示！请另存为普通（每通道8位）JPEG后再使用。"},
        {"lossless", PictureBytes::jpegLossless(), nullptr, "不支持无损压缩的JPEG图片",
         "不支持无损压缩的JPEG图片，本机不能显示！请另存为普通（每通道8位）JPEG后再使用。"},
        {"zero bytes", QByteArray(), nullptr, "不能转换为JPEG图片", "此图片没有数据（0字节），不能显示！"},
        {"no picture", QByteArray("plain text, not a picture"), nullptr, "不能转换为JPEG图片",
         "此图片的数据不是本机能读取的图片，不能显示！"},
    };
    const QList<QByteArray> readHere = QImageReader::supportedImageFormats();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.format && readHere.contains(c.format)) continue; // a plugin reads it: nothing to refuse
        for (const auto &take : {std::function<void()>([&] { PictureCheck::take(c.bytes, QSize(100, 100)); }),
                                 std::function<void()>([&] { PictureCheck::jpegToStore(c.bytes); })}) {
            try {
                take();
                ADD_FAILURE() << "taken";
            } catch (const std::runtime_error &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.chosen))) << e.what();
            }
        }
        EXPECT_TRUE(PictureCheck::decodeToFit(c.bytes, QSize(100, 100)).isNull());
        EXPECT_EQ(PictureCheck::whyNotShown(c.bytes), QString::fromUtf8(c.stored));
    }
}
