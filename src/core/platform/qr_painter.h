#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws the print sheet's QR box: white, a 1 px black border inside its edge, and the code
// of text (UTF-8, one byte segment, level L) centred in the box less 11 px on every side.
// Returns false, leaving the box white inside its border, when the text cannot be encoded.
namespace QrPainter {
bool paintBox(QPainter &painter, const QRectF &box, const QString &text);

struct Geometry {
    int modules = 0;      // per side
    double moduleSize = 0;
    QRectF code;          // where the modules go
};
Geometry geometry(double boxSide, int modules);
}
