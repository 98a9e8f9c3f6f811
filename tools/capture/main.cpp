// Screen-capture helper: `mirror-capture savescreenshot PATH` writes the whole screen of
// the current display to PATH as PNG. Exit code 0 on success; otherwise a message on
// standard error and a non-zero code.
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3 || args.at(1) != QLatin1String("savescreenshot")) {
        std::fprintf(stderr, "usage: mirror-capture savescreenshot PATH\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen to capture\n");
        return 3;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull()) {
        std::fprintf(stderr, "the screen could not be captured\n");
        return 4;
    }
    // Written aside and renamed into place: the kiosk never finds half a photo, whatever
    // happens to this program or the disk during the write.
    QSaveFile file(args.at(2));
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(shot.toImage()) || !file.commit()) {
        const QString why = writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args.at(2)), qPrintable(why));
        return 5;
    }
    return 0;
}
