/*
 * Loads pictures by path and keeps copies in one process-wide QCache whose cost is each image's
 * byte size, so the cache holds about 256 MiB and drops the least recently used entries first.
 */
#include "picture_cache.h"

#include "console.h"

#include <QCache>
#include <QImageReader>

namespace {
// A few full-screen photos at most: older visits fall out on their own.
QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> pictures(256 * 1024 * 1024);
    return pictures;
}
}

QImage PictureCache::get(const QString &path)
{
    // A hit is returned by value, which is cheap because QImage shares its pixel data.
    if (const QImage *hit = cache().object(path))
        return *hit;
    QImageReader reader(path);
    QImage image = reader.read();
    // A failed read is logged and returned null without being cached, so the next get reads the
    // file again.
    if (image.isNull()) {
        Console::line(QStringLiteral("cannot load picture %1: %2").arg(path, reader.errorString()));
        return image;
    }
    // The cost is at least 1, so an image that reports zero bytes still counts against the limit.
    cache().insert(path, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}

void PictureCache::clear()
{
    cache().clear();
}
