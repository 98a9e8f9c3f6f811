// Benchmarks of the kiosk's own work, run side by side with peers by bench/compare.sh.
//   mirror-bench sheet --photo FILE --frame FILE --out FILE [--runs N]
// runs the print sheet job exactly as the order workflow does (compose at 1080 logical
// pixels wide, encode the PNG, write it aside and rename it into place) and prints
// "sheet: median X ms, min Y ms, Z bytes".
//   mirror-bench first-paint --gif FILE [--timeout S] [--log FILE] -- PROGRAM [ARGS...]
// starts PROGRAM and watches five points of the screen until a frame of the GIF, stretched
// over the screen, shows at them; prints "first-paint: X ms, pid P" and leaves PROGRAM
// running (the caller ends it).
#include "sheet.h"

#include <QCommandLineParser>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstdio>

namespace {
int sheetJob(const QCommandLineParser &args)
{
    const QImage photo = QImageReader(args.value(QStringLiteral("photo"))).read();
    const QImage frame = QImageReader(args.value(QStringLiteral("frame"))).read();
    if (photo.isNull() || frame.isNull()) {
        std::fprintf(stderr, "cannot read the photo or the frame\n");
        return 2;
    }
    const int runs = qMax(1, args.value(QStringLiteral("runs")).toInt());
    const QString out = args.value(QStringLiteral("out"));
    const QString qrText = QStringLiteral("http://192.168.1.20:8780/photos/1797362815905-700a526d.png");
    const Sheet::Layout layout = Sheet::layout(1080, 1920, 1.0);
    QList<double> times;
    qsizetype bytes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray png = Sheet::encodePng(Sheet::compose(photo, frame, qrText, layout, 1.0));
        QString error;
        if (png.isEmpty() || !Sheet::write(out, png, &error)) {
            std::fprintf(stderr, "cannot encode or write the sheet: %s\n", qPrintable(error));
            return 1;
        }
        times << timer.nsecsElapsed() / 1e6;
        bytes = png.size();
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("sheet: median %.1f ms, min %.1f ms, %lld bytes\n", median, times.first(), static_cast<long long>(bytes));
    return 0;
}

bool near(QRgb a, QRgb b)
{
    constexpr int tolerance = 40; // smooth and nearest scaling differ a little
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int firstPaint(const QCommandLineParser &args)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    const QList<QPoint> points{{size.width() / 2, size.height() / 2}, {size.width() / 4, size.height() / 4},
                               {3 * size.width() / 4, size.height() / 4}, {size.width() / 4, 3 * size.height() / 4},
                               {3 * size.width() / 4, 3 * size.height() / 4}};
    // The colour of every frame at each point, the frame stretched over the whole screen.
    QList<QList<QRgb>> frames;
    QImageReader gif(args.value(QStringLiteral("gif")));
    for (QImage frame = gif.read(); !frame.isNull(); frame = gif.read()) {
        const QImage scaled = frame.convertToFormat(QImage::Format_RGB32).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QList<QRgb> colours;
        for (const QPoint &p : points)
            colours << scaled.pixel(p);
        frames << colours;
    }
    if (frames.isEmpty()) {
        std::fprintf(stderr, "cannot read the GIF\n");
        return 2;
    }
    const QStringList command = args.positionalArguments().mid(1);
    if (command.isEmpty()) {
        std::fprintf(stderr, "no program to start\n");
        return 2;
    }
    QElapsedTimer timer;
    QProcess program;
    program.setProgram(command.first());
    program.setArguments(command.mid(1));
    // Its output goes to a file: a pipe held open by it would keep our caller waiting.
    program.setStandardOutputFile(args.isSet(QStringLiteral("log")) ? args.value(QStringLiteral("log")) : QProcess::nullDevice());
    program.setStandardErrorFile(args.isSet(QStringLiteral("log")) ? args.value(QStringLiteral("log")) : QProcess::nullDevice());
    timer.start();
    qint64 pid = 0;
    if (!program.startDetached(&pid)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(command.first()));
        return 2;
    }
    const qint64 limit = args.value(QStringLiteral("timeout")).toLongLong() * 1000;
    while (timer.elapsed() < limit) {
        QList<QRgb> seen;
        for (const QPoint &p : points)
            seen << screen->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0);
        for (const QList<QRgb> &colours : frames) {
            int matching = 0;
            for (int i = 0; i < points.size(); ++i)
                matching += near(seen[i], colours[i]) && qGray(seen[i]) > 8 ? 1 : 0;
            if (matching == points.size()) {
                std::printf("first-paint: %lld ms, pid %lld\n", static_cast<long long>(timer.elapsed()), static_cast<long long>(pid));
                return 0;
            }
        }
        QThread::msleep(2);
    }
    std::printf("first-paint: none within %lld s, pid %lld\n", static_cast<long long>(limit / 1000), static_cast<long long>(pid));
    return 1;
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // fonts for nothing, but QPainter on images wants the Gui
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of the kiosk's own work."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("what"), QStringLiteral("sheet or first-paint"));
    parser.addOption({QStringLiteral("photo"), QStringLiteral("The captured photo."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("frame"), QStringLiteral("The frame picture."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Where the sheet is written."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("How many times (default 10)."), QStringLiteral("n"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("gif"), QStringLiteral("The attract animation."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Where the started program's output goes."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("timeout"), QStringLiteral("Seconds to wait (default 30)."), QStringLiteral("s"), QStringLiteral("30")});
    parser.process(app);
    if (parser.positionalArguments().value(0) == QLatin1String("sheet"))
        return sheetJob(parser);
    if (parser.positionalArguments().value(0) == QLatin1String("first-paint"))
        return firstPaint(parser);
    parser.showHelp(2);
}
