#pragma once

#include <QImage>
#include <QString>

// Decoded pictures shared by the whole process, keyed by file path, so the print sheet
// draws the photo and frame that the preview has just decoded without reading them again.
namespace PictureCache {
// A null image (and a console line) when the file cannot be decoded.
QImage get(const QString &path);
void clear();
}
