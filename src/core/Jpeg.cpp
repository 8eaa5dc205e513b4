/*
 * Compresses a QImage into JPEG bytes in memory and back, one scanline at a time, through libjpeg.
 * Both directions install the same error handler, which jumps back into the calling function
 * instead of ending the process. There the codec state is destroyed; encoding then throws, while
 * decoding returns a null image.
 */
#include "core/Jpeg.h"

#include <cstdio>
#include <csetjmp>
#include <stdexcept>

#include <jpeglib.h>

namespace Jpeg {

namespace {
struct ErrorJump {
    // Must stay first: libjpeg only knows the mgr pointer, and onError casts it back to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    auto *e = reinterpret_cast<ErrorJump *>(info->err);
    std::longjmp(e->jump, 1);
}
}

QByteArray encode(const QImage &image, int quality)
{
    if (image.isNull()) throw std::runtime_error("没有图片");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    ErrorJump err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        free(out);
        throw std::runtime_error("JPEG 编码失败");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // QImage pads lines to four bytes, so a 5-pixel row takes 16 bytes, not 15; each row is
        // addressed separately.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied because jpeg_mem_dest allocates with malloc and leaves the buffer to the caller to
    // free.
    QByteArray result(reinterpret_cast<const char *>(out), qsizetype(size));
    free(out);
    return result;
}

QImage decode(const QByteArray &data)
{
    if (data.size() < 4) return QImage();
    jpeg_decompress_struct d{};
    ErrorJump err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    QImage img;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return QImage();
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d, TRUE);
    // Set after the header, which fills in defaults, and before the start; grayscale then also
    // yields three bytes a pixel.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    img = QImage(int(d.output_width), int(d.output_height), QImage::Format_RGB888);
    // A picture this machine cannot hold is refused, not written through a null line.
    if (img.isNull()) {
        jpeg_destroy_decompress(&d);
        return QImage();
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = img.scanLine(int(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return img;
}

}
