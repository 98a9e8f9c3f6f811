#pragma once

#include <QByteArray>
#include <QImage>

namespace PngEncoder {
// PNG bytes of image; empty when it cannot be encoded. An opaque picture is written as
// 8-bit RGB with Up-filtered rows deflated as runs (several times faster than Qt's writer
// on photos, and smaller); one with transparent pixels goes through Qt's writer. Safe off
// the UI thread.
QByteArray encode(const QImage &image);
}
