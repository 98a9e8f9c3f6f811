/*
 * Draws text as a QR code inside a bordered white box with a QPainter. paintBox encodes the text's
 * UTF-8 bytes with qrcodegen, asks geometry for a module size and a centred square sized from the
 * box width, then fills one black rectangle per dark module. The painter state is saved first and
 * restored on both the failure and the success path.
 */
#include "qr_painter.h"

#include <QPainter>
#include <cmath>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>
#include <stdexcept>

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

QrPainter::Geometry QrPainter::geometry(double boxSide, int modules)
{
    const double area = boxSide - 22; // 1 px border and 10 px of quiet zone on each side
    Geometry g;
    g.modules = modules;
    // Rounds the module size to the nearest half pixel. A 322 px box leaves 300: 25 modules give
    // exactly 12, while 21 modules give 300/21 ≈ 14.29, doubled 28.57, rounded 29, halved 14.5.
    // Rounding up can make the code (304.5 here) slightly wider than the area, and the centring
    // offset (8.75) then shrinks.
    g.moduleSize = std::round(area / modules * 2) / 2;
    const double side = g.moduleSize * modules;
    const double offset = (boxSide - side) / 2;
    g.code = QRectF(offset, offset, side, side);
    return g;
}

bool QrPainter::paintBox(QPainter &painter, const QRectF &box, const QString &text)
{
    painter.save();
    // With antialiasing off, module edges on half pixels are not blended into grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, Qt::black);
    painter.fillRect(box.adjusted(1, 1, -1, -1), Qt::white);

    const QByteArray utf8 = text.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    std::optional<QrCode> code;
    try {
        // qrcodegen throws when the bytes do not fit even the largest version. Mask -1 lets it
        // choose the mask, and false keeps the level at LOW.
        code = QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                      QrCode::MAX_VERSION, -1, false);
    } catch (const std::exception &) {
        painter.restore();
        return false;
    }

    const int n = code->getSize();
    // Only the width is used, so the box is treated as a square.
    const Geometry g = geometry(box.width(), n);
    const QPointF origin = box.topLeft() + g.code.topLeft();
    const double m = g.moduleSize;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!code->getModule(x, y))
                continue;
            // Half a pixel of overlap into dark neighbours hides seams between modules.
            const double w = m + (x + 1 < n && code->getModule(x + 1, y) ? 0.5 : 0);
            const double h = m + (y + 1 < n && code->getModule(x, y + 1) ? 0.5 : 0);
            painter.fillRect(QRectF(origin.x() + x * m, origin.y() + y * m, w, h), Qt::black);
        }
    }
    painter.restore();
    return true;
}
