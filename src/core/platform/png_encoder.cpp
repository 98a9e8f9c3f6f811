#include "png_encoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstring>
#include <zlib.h>

namespace {
bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Premultiplied or not, a pixel's alpha is in the same place.
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}
}

namespace {
void appendChunk(QByteArray &png, const char type[4], const QByteArray &data)
{
    const auto be32 = [&png](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        png.append(bytes, 4);
    };
    be32(quint32(data.size()));
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + start), uInt(png.size() - start))));
}

// An opaque sheet as an 8-bit RGB PNG: each row filtered by its difference to the row
// above ("Up"), deflated as runs. On photos this is several times faster than the
// adaptive filters and zlib level Qt's writer uses, and the file is smaller.
QByteArray encodeOpaque(const QImage &rgb)
{
    const int width = rgb.width(), height = rgb.height();
    const qsizetype rowBytes = qsizetype(width) * 3;
    QByteArray filtered((rowBytes + 1) * height, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(filtered.data());
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgb.constScanLine(y);
        uchar *o = out + (rowBytes + 1) * y;
        if (y == 0) {
            o[0] = 0; // None
            std::memcpy(o + 1, row, size_t(rowBytes));
            continue;
        }
        const uchar *above = rgb.constScanLine(y - 1);
        o[0] = 2; // Up
        for (qsizetype x = 0; x < rowBytes; ++x)
            o[x + 1] = uchar(row[x] - above[x]);
    }
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return {};
    QByteArray idat(qsizetype(deflateBound(&z, uLong(filtered.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(filtered.data());
    z.avail_in = uInt(filtered.size());
    z.next_out = reinterpret_cast<Bytef *>(idat.data());
    z.avail_out = uInt(idat.size());
    const int done = deflate(&z, Z_FINISH);
    idat.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (done != Z_STREAM_END)
        return {};

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char(width >> (24 - 8 * i));
        header[4 + i] = char(height >> (24 - 8 * i));
    }
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB; compression, filter method and interlace stay 0
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", {});
    return png;
}
}

QByteArray PngEncoder::encode(const QImage &image)
{
    // A sheet the photo covers is opaque: written without an alpha channel it is the same
    // pixels in a smaller file.
    if (image.isNull())
        return {};
    if (isOpaque(image))
        return encodeOpaque(image.convertToFormat(QImage::Format_RGB888));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(50);
    return writer.write(image) ? png : QByteArray();
}
