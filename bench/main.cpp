// Benchmarks of the kiosk's own work, run side by side with peers by bench/compare.sh.
//   mirror-bench sheet --photo FILE --frame FILE --out FILE [--runs N]
// runs the print sheet job exactly as the order workflow does (compose at 1080 logical
// pixels wide, encode the PNG, write it aside and rename it into place) and prints
// "sheet: median X ms, min Y ms, Z bytes".
#include "sheet.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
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
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // fonts for nothing, but QPainter on images wants the Gui
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of the kiosk's own work."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("what"), QStringLiteral("sheet"));
    parser.addOption({QStringLiteral("photo"), QStringLiteral("The captured photo."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("frame"), QStringLiteral("The frame picture."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Where the sheet is written."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("How many times (default 10)."), QStringLiteral("n"), QStringLiteral("10")});
    parser.process(app);
    if (parser.positionalArguments().value(0) == QLatin1String("sheet"))
        return sheetJob(parser);
    parser.showHelp(2);
}
