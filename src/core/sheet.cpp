#include "sheet.h"

#include "platform/qr_painter.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <chrono>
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

QByteArray Sheet::encodePng(const QImage &sheet)
{
    // A sheet the photo covers is opaque: written without an alpha channel it is the same
    // pixels in a smaller file. A quality of 50 is a mid zlib level, several times faster
    // than Qt's default and no larger.
    const QImage pixels = isOpaque(sheet) ? sheet.convertToFormat(QImage::Format_RGB888) : sheet;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(50);
    return writer.write(pixels) ? png : QByteArray();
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
