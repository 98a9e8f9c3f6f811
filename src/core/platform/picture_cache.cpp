#include "picture_cache.h"

#include "console.h"

#include <QCache>
#include <QImageReader>

namespace {
// The frame, the tiles and the last few full-screen photos (8 MiB each at 1080 x 1920):
// a photo is needed from its preview to its sheet, and older visits fall out on their own,
// so a kiosk that runs for days keeps a bounded amount.
QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> pictures(64 * 1024 * 1024);
    return pictures;
}
}

QImage PictureCache::get(const QString &path)
{
    if (const QImage *hit = cache().object(path))
        return *hit;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        Console::line(QStringLiteral("cannot load picture %1: %2").arg(path, reader.errorString()));
        return image;
    }
    cache().insert(path, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}

void PictureCache::clear()
{
    cache().clear();
}
