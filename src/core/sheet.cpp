#include "sheet.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qr_painter.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <chrono>
#include <cstring>
#include <zlib.h>
#include <cmath>

namespace {
void drawCover(QPainter &painter, const QImage &image, const QRectF &box)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return;
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
    painter.save();
    painter.setClipRect(box);
    painter.drawImage(target, image);
    painter.restore();
}
}

Sheet::Layout Sheet::layout(double screenWidth, double windowHeight, double devicePixelRatio)
{
    Layout l;
    const double height = std::min(screenWidth * 1.41, windowHeight);
    l.sheet = QSizeF(screenWidth, height);
    const double qr = screenWidth * 17 / 100;
    l.qrBox = QRectF(screenWidth - qr, height - qr, qr, qr);
    l.pixels = QSize(int(std::ceil(screenWidth * devicePixelRatio - 1e-9)), int(std::ceil(height * devicePixelRatio - 1e-9)));
    return l;
}

QImage Sheet::compose(const QImage &photo, const QImage &frame, const QString &qrText, const Layout &layout, double devicePixelRatio)
{
    QImage sheet(layout.pixels, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    sheet.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), layout.sheet);
    drawCover(painter, photo, box);
    drawCover(painter, frame, box);
    QrPainter::paintBox(painter, layout.qrBox, qrText);
    painter.end();
    return sheet;
}

QString Sheet::fileName(const QDateTime &localTime)
{
    return QStringLiteral("Ssscreenshot_") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + QStringLiteral(".png");
}

QString photoStamp(const QDateTime &localTimeMs, int microsecondsOfMillisecond)
{
    QString stamp = localTimeMs.toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    if (microsecondsOfMillisecond != 0)
        stamp += QStringLiteral("%1").arg(microsecondsOfMillisecond, 3, 10, QLatin1Char('0'));
    return stamp;
}

QString photoStampNow()
{
    // QDateTime stops at milliseconds; the clock gives the microseconds.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    return photoStamp(QDateTime::fromMSecsSinceEpoch(micros / 1000), int(micros % 1000));
}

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

QByteArray Sheet::encodePng(const QImage &sheet)
{
    // A sheet the photo covers is opaque: written without an alpha channel it is the same
    // pixels in a smaller file.
    if (sheet.isNull())
        return {};
    if (isOpaque(sheet))
        return encodeOpaque(sheet.convertToFormat(QImage::Format_RGB888));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(50);
    return writer.write(sheet) ? png : QByteArray();
}

QString Sheet::freePath(const QString &dir, const QString &name)
{
    const QDir folder(dir);
    QString path = folder.filePath(name);
    const QString base = QFileInfo(name).completeBaseName(), suffix = QFileInfo(name).suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix));
    return path;
}

bool Sheet::write(const QString &path, const QByteArray &png, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
