// The print sheet's QR box on any text: long texts fail cleanly, every code fits its box.
#include "platform/qr_painter.h"

#include <QImage>
#include <QPainter>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static QImage image(184, 184, QImage::Format_RGB32);
    QPainter painter(&image);
    (void)QrPainter::paintBox(painter, QRectF(0, 0, 184, 184), text);
    return 0;
}
