#pragma once

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

// The print sheet: the photo and the frame scaled to cover, and the QR box at the
// bottom-right corner. Composed on a QImage, never grabbed from a widget.
namespace Sheet {
struct Layout {
    QSizeF sheet;   // logical pixels
    QRectF qrBox;
    QSize pixels;   // the PNG's size
};

// screenWidth: the full width of the root area; windowHeight: the window's logical height,
// which caps the sheet on landscape screens.
Layout layout(double screenWidth, double windowHeight, double devicePixelRatio);

QImage compose(const QImage &photo, const QImage &frame, const QString &qrText, const Layout &layout, double devicePixelRatio);

// The sheet as PNG bytes; empty when it cannot be encoded. Safe off the UI thread.
QByteArray encodePng(const QImage &sheet);
// Writes the bytes aside and renames them into place, so a reader (the printer) never
// gets half a sheet, whatever happens to the kiosk or the disk during the write.
bool write(const QString &path, const QByteArray &png, QString *error);

// "Ssscreenshot_2024-05-01T14-03-59.png"
QString fileName(const QDateTime &localTime);
// dir/name, or when that is taken (two sheets in one second, a clock set back) the first
// free of dir/name-2.png, -3, ...: a sheet never replaces another.
QString freePath(const QString &dir, const QString &name);
}
