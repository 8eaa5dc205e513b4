/*
 * Decodes a PNG held in memory straight into a smaller image. decodeToSize checks the signature,
 * creates libpng's structures and passes them in a Reading to read, which sets up the conversion
 * to 8-bit RGBA and feeds the rows to a Shrink; finish then yields the picture. libpng pulls its
 * bytes through readFrom and reports errors through onError, which jumps back to the setjmp in
 * read and makes it return false.
 */
#include "core/Png.h"

#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include <png.h>

namespace Png {

namespace {

struct Source {
    const QByteArray &data;
    qsizetype at = 0;
};

void readFrom(png_structp png, png_bytep out, png_size_t length)
{
    auto *s = static_cast<Source *>(png_get_io_ptr(png));
    // png_error does not return: it ends in onError's jump, so the copy runs only when enough
    // bytes are left.
    if (s->at + qsizetype(length) > s->data.size()) png_error(png, "cut short");
    std::memcpy(out, s->data.constData() + s->at, length);
    s->at += qsizetype(length);
}

void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Source rows of RGBA averaged into the target's pixels, a target row at a
// time: each target pixel is the mean of the source pixels that fall in it,
// weighted by their alpha so that transparent pixels lend it no colour.
class Shrink
{
public:
    Shrink(int width, int height, const QSize &target, bool alpha)
        : width_(width), height_(height), out_(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
          sums_(std::size_t(target.width()) * 4), columnOf_(std::size_t(width)), columns_(std::size_t(target.width()))
    {
        // Widths need not divide evenly: 5 source columns into 2 map to 0, 0, 0, 1, 1, so columns_
        // becomes 3 and 2. The target must not be wider than the source, or a count would stay 0
        // and flush would divide by it.
        for (int x = 0; x < width; ++x) {
            columnOf_[std::size_t(x)] = int(qint64(x) * target.width() / width);
            ++columns_[std::size_t(columnOf_[std::size_t(x)])];
        }
    }
    bool ok() const { return !out_.isNull(); }

    void add(const uchar *rgba, int y)
    {
        // Rows must come from top to bottom: the first one that belongs to a later target row
        // flushes the sums gathered so far.
        const int row = int(qint64(y) * out_.height() / height_);
        while (row_ < row) flush();
        for (int x = 0; x < width_; ++x, rgba += 4) {
            quint64 *s = &sums_[std::size_t(columnOf_[std::size_t(x)]) * 4];
            const quint64 a = rgba[3];
            s[0] += rgba[0] * a;
            s[1] += rgba[1] * a;
            s[2] += rgba[2] * a;
            s[3] += a;
        }
        ++rows_;
    }

    QImage finish()
    {
        while (row_ < out_.height()) flush();
        return out_;
    }

private:
    void flush()
    {
        auto *line = reinterpret_cast<QRgb *>(out_.scanLine(row_));
        for (int c = 0; c < out_.width(); ++c) {
            quint64 *s = &sums_[std::size_t(c) * 4];
            const quint64 n = quint64(columns_[std::size_t(c)]) * quint64(std::max(rows_, 1));
            // Dividing the alpha-weighted colour sums by n * 255 gives premultiplied values; half
            // the divisor is added to round. One opaque pixel with red 255 and one transparent
            // pixel give red (65025 + 255) / 510 = 128 and alpha (255 + 1) / 2 = 128.
            const auto mean = [&](quint64 sum, quint64 scale) { return int((sum + n * scale / 2) / (n * scale)); };
            line[c] = qRgba(mean(s[0], 255), mean(s[1], 255), mean(s[2], 255), mean(s[3], 1));
            std::fill(s, s + 4, 0);
        }
        rows_ = 0;
        ++row_;
    }

    int width_, height_;
    QImage out_;
    std::vector<quint64> sums_;
    std::vector<int> columnOf_;
    std::vector<int> columns_;
    int row_ = 0, rows_ = 0;
};

struct Reading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uchar> row; // one row, or the whole picture when interlaced
    std::optional<Shrink> shrink;
};

// Nothing that owns memory lives in the frame libpng's errors jump back into:
// what it fills is the caller's.
bool read(Reading &r, Source &source, const QSize &size)
{
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &source, readFrom);
    png_read_info(r.png, r.info);
    const int width = int(png_get_image_width(r.png, r.info));
    const int height = int(png_get_image_height(r.png, r.info));
    const int type = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    bool alpha = type & PNG_COLOR_MASK_ALPHA;
    // The requests from here on bring the colour types to four 8-bit channels. They must precede
    // png_read_update_info, and the row size is valid for them only after it.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(r.png);
        alpha = true;
    }
    if (depth == 16) png_set_strip_16(r.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    // Shrink weighs by the fourth byte, so 0xFF makes opaque pixels count in full.
    if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
    if (width <= 0 || height <= 0 || rowBytes != std::size_t(width) * 4) return false;

    // Never enlarges: a 400x300 picture asked for at 200x500 becomes 200x300.
    Shrink &shrink = r.shrink.emplace(width, height, size.boundedTo(QSize(width, height)).expandedTo(QSize(1, 1)), alpha);
    if (!shrink.ok()) return false;
    r.row.resize(passes > 1 ? rowBytes * std::size_t(height) : rowBytes);
    if (passes > 1) {
        // A pass fills in only part of the pixels, so the passes share one buffer and shrinking
        // waits for the last.
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) png_read_row(r.png, r.row.data() + rowBytes * std::size_t(y), nullptr);
        for (int y = 0; y < height; ++y) shrink.add(r.row.data() + rowBytes * std::size_t(y), y);
    } else {
        for (int y = 0; y < height; ++y) {
            png_read_row(r.png, r.row.data(), nullptr);
            shrink.add(r.row.data(), y);
        }
    }
    return true;
}

} // namespace

QImage decodeToSize(const QByteArray &data, const QSize &size)
{
    // The signature is only peeked at; libpng reads these eight bytes again from Source, which
    // starts at 0.
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) != 0 || size.isEmpty())
        return QImage();
    Reading r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!r.png) return QImage();
    r.info = png_create_info_struct(r.png);
    Source source{data};
    bool ok = false;
    // The buffers allocated in read can throw; caught here, the libpng structures are still freed
    // below.
    try {
        ok = r.info && read(r, source, size);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    return ok ? r.shrink->finish() : QImage();
}

}
