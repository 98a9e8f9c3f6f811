/*
 * Lays out and renders the print sheet. layout sizes it from the screen width, and compose paints
 * the photo, the frame and the QR code onto an offscreen image in those logical units. freePath,
 * encodePng and write then give the PNG its name, bytes and file. compose needs a Layout made with
 * the same device pixel ratio, or the painted area and the image's pixels disagree.
 */
#include "sheet.h"

#include <QDir>
#include <QFileInfo>

#include "platform/png_encoder.h"
#include "platform/qr_painter.h"

#include <QDateTime>
#include <QPainter>
#include <QSaveFile>
#include <cmath>

namespace {
// The image is scaled by the larger of the two ratios so it fills the box, then centred and
// clipped; e.g. 1000x500 into 1080x1522.8 takes 3.0456, which gives 3045.6 wide with x at -982.8.
// A null or empty image draws nothing and leaves that layer transparent.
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

// Worked: width 1080, window 1920 and ratio 1 give height 1522.8, a 183.6 square QR box at (896.4,
// 1339.2) and 1080x1523 pixels; the tiny subtraction keeps float noise from adding a pixel.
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
    // The frame goes over the photo, and the QR code over both.
    drawCover(painter, frame, box);
    QrPainter::paintBox(painter, layout.qrBox, qrText);
    painter.end();
    return sheet;
}

QString Sheet::fileName(const QDateTime &localTime)
{
    return QStringLiteral("Ssscreenshot_") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + QStringLiteral(".png");
}

QByteArray Sheet::encodePng(const QImage &sheet)
{
    return PngEncoder::encode(sheet);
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
