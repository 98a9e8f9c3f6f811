/*
 * Tests the photo sheet by reading its output back the way a real reader would. Sheet::layout
 * turns a window size and device pixel ratio into a pixel size and a QR box, and Sheet::compose
 * draws the photo, frame and QR code into that layout. The results are saved as PNGs and read back
 * both by Qt and by the external zbarimg decoder, and Sheet::encodePng is checked to round-trip
 * its pixels. QrPainter's module geometry, its refusal of overlong text, and the stamps used in
 * file names are tested separately. Every written file goes into one temporary directory that
 * lives as long as the test object.
 */
#include "platform/qr_painter.h"
#include "photo_name.h"
#include "sheet.h"

#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

namespace {
// A new image holds undefined pixels, so the fill must come before any use.
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// What an independent reader finds in the written file; nullopt when it finds no code.
std::optional<QByteArray> zbar(const QString &path)
{
    QProcess p;
    // --raw prints only the payload and -Sbinary keeps its bytes as encoded, so non-ASCII text can
    // be compared byte for byte with what was drawn.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
    // A reader that runs past 30 s, or exits nonzero because it found no code, gives nullopt.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}
}

class TestSheet : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Returns an empty path when saving fails, so the size read back from it cannot match and the
    // test fails there.
    QString write(const QImage &sheet, const QString &name)
    {
        const QString path = dir.filePath(name);
        return sheet.save(path, "PNG") ? path : QString();
    }

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRectF>("qrBox");
        // In these rows the QR box side is 17 % of the window width, flush in the bottom-right
        // corner: 0.17 × 1080 = 183.6, x = 1080 − 183.6 = 896.4, y = 1523 − 183.6 = 1339.2.
        QTest::newRow("portrait 1080") << QSizeF(1080, 1920) << 1.0 << QSize(1080, 1523) << QRectF(896.4, 1339.2, 183.6, 183.6);
        QTest::newRow("landscape 1920 x 1080") << QSizeF(1920, 1080) << 1.0 << QSize(1920, 1080) << QRectF(1593.6, 753.6, 326.4, 326.4);
        // At ratio 2 the pixel size doubles (2 × 1523 = 3046), while the QR box stays in logical
        // units and matches the ratio 1 row.
        QTest::newRow("portrait at ratio 2") << QSizeF(1080, 1920) << 2.0 << QSize(2160, 3046) << QRectF(896.4, 1339.2, 183.6, 183.6);
    }

    void sizes()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, ratio);
        QFETCH(QSize, pixels);
        QFETCH(QRectF, qrBox);
        const Sheet::Layout layout = Sheet::layout(window.width(), window.height(), ratio);
        QCOMPARE(layout.pixels, pixels);
        QVERIFY(qAbs(layout.qrBox.x() - qrBox.x()) < 1e-6 && qAbs(layout.qrBox.y() - qrBox.y()) < 1e-6);
        QVERIFY(qAbs(layout.qrBox.width() - qrBox.width()) < 1e-6);

        // The same 1080 × 1920 photo goes into every row, so it is scaled to cover whatever pixel
        // size the layout gives.
        const QImage sheet = Sheet::compose(solid(QSize(1080, 1920), Qt::blue), QImage(), QStringLiteral("https://example.com/p/1"), layout, ratio);
        const QString path = write(sheet, QStringLiteral("sizes.png"));
        QCOMPARE(QImageReader(path).size(), pixels);
        const QImage back(path);
        // The QR box's border sits in the corner; the photo covers the rest.
        QCOMPARE(back.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(Qt::black));
        // This samples the middle of the box's width, 2 logical pixels above its bottom edge,
        // which must already be white; at ratio 2 that is x = 2160 − 183 = 1977, y = 3041.
        QCOMPARE(back.pixelColor(pixels.width() - int(qrBox.width() * ratio / 2), pixels.height() - 1 - int(2 * ratio)), QColor(Qt::white));
        QCOMPARE(back.pixelColor(10, 10), QColor(Qt::blue));
        // value_or turns a failed read into a plain mismatch instead of an exception.
        QCOMPARE(zbar(path).value_or("none"), QByteArray("https://example.com/p/1"));
    }

    void photoAndFrameCoverTheSheet()
    {
        const Sheet::Layout layout = Sheet::layout(1080, 1920, 1.0);
        // A wide photo: its middle fills the sheet's height, its sides are cut off.
        QImage photo = solid(QSize(400, 100), Qt::red);
        // Covering 1080 × 1523 scales the 400 × 100 photo by 15.23, to 6092 wide. The centred crop
        // then drops about 2506 pixels on each side, more than the 1523 that the green quarter
        // spans.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                photo.setPixelColor(x, y, Qt::green);
        // Only the frame's top row is opaque. Yellow can reach the middle column because the frame
        // is scaled up to the sheet, and the photo shows everywhere else.
        QImage frame = solid(QSize(100, 141), Qt::transparent);
        for (int x = 0; x < 100; ++x)
            frame.setPixelColor(x, 0, Qt::yellow);
        const QImage sheet = Sheet::compose(photo, frame, QString(), layout, 1.0);
        QCOMPARE(sheet.pixelColor(0, 700), QColor(Qt::red)); // the green left quarter lies outside
        QCOMPARE(sheet.pixelColor(540, 2), QColor(Qt::yellow));
        // With no photo, no frame and an empty text, no code is drawn either, so nothing fills the
        // sheet.
        const QImage empty = Sheet::compose(QImage(), QImage(), QString(), layout, 1.0);
        QCOMPARE(empty.pixelColor(10, 10).alpha(), 0); // nothing covers it: transparent

        // The file keeps the pixels: an opaque sheet loses only its unused alpha channel,
        // one with uncovered pixels keeps them transparent.
        const QImage opaque = QImage::fromData(Sheet::encodePng(sheet), "png");
        QVERIFY(!opaque.hasAlphaChannel());
        // Both images are converted to one format first, so only the pixel values are compared.
        QCOMPARE(opaque.convertToFormat(QImage::Format_ARGB32), sheet.convertToFormat(QImage::Format_ARGB32));
        QImage noise(333, 77, QImage::Format_RGB32); // every byte value in every filter position
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, 0xff000000u | random.generate());
        QCOMPARE(QImage::fromData(Sheet::encodePng(noise), "png").convertToFormat(QImage::Format_RGB32), noise);
        const QImage uncovered = QImage::fromData(Sheet::encodePng(empty), "png");
        QVERIFY(uncovered.hasAlphaChannel());
        QCOMPARE(uncovered.pixelColor(10, 10).alpha(), 0);
    }

    void qrTexts_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("address") << QByteArray("http://192.0.2.2:8780/photos/1797338678159-1689bd21.png");
        QTest::newRow("non-ASCII") << QString::fromUtf8("Gracias, Zoë — ფოტო 📸").toUtf8();
        QTest::newRow("empty") << QByteArray();
        // 2953 bytes is the byte-mode capacity of QR version 40 at the lowest error-correction
        // level, the largest code the standard allows.
        QTest::newRow("2953 bytes, version 40") << QByteArray(2953, 'a');
    }

    void qrTexts()
    {
        QFETCH(QByteArray, utf8);
        // Long texts use ratio 4, so the 177 modules of a version 40 code get more pixels each.
        // Layout and compose must be given the same ratio.
        const Sheet::Layout layout = Sheet::layout(1080, 1920, utf8.size() > 1000 ? 4.0 : 1.0);
        // The empty row still needs zbarimg to find a code, one that carries no bytes.
        const QImage sheet = Sheet::compose(QImage(), QImage(), QString::fromUtf8(utf8), layout, utf8.size() > 1000 ? 4.0 : 1.0);
        const QString path = write(sheet, QStringLiteral("qr.png"));
        const auto decoded = zbar(path);
        QVERIFY(decoded);
        QCOMPARE(*decoded, utf8);
    }

    void tooLongTextLeavesTheBoxWhite()
    {
        QImage box(200, 200, QImage::Format_ARGB32);
        box.fill(Qt::red);
        QPainter painter(&box);
        // 2954 is one byte past the capacity, so paintBox returns false.
        QVERIFY(!QrPainter::paintBox(painter, QRectF(0, 0, 200, 200), QString(2954, QLatin1Char('a'))));
        painter.end();
        // The red fill must be fully replaced: the corner is black, and a grid of every seventh
        // pixel inside is white.
        QCOMPARE(box.pixelColor(0, 0), QColor(Qt::black));
        for (int y = 1; y < 199; y += 7)
            for (int x = 1; x < 199; x += 7)
                QCOMPARE(box.pixelColor(x, y), QColor(Qt::white));
    }

    void moduleGeometry()
    {
        // 1080 wide: box 183.6, code area 161.6; version 1 has 21 modules: 7.695 -> 7.5.
        const auto g = QrPainter::geometry(183.6, 21);
        QCOMPARE(g.moduleSize, 7.5);
        // 21 × 7.5 = 157.5, centred with 13.05 on each side.
        QCOMPARE(g.code.width(), 157.5);
        QVERIFY(qAbs(g.code.x() - (183.6 - 157.5) / 2) < 1e-9);
    }

    void stamps()
    {
        const QDateTime t(QDate(2024, 5, 1), QTime(13, 45, 12, 345));
        // Microseconds beyond the millisecond add three more digits. A value of 0 leaves them out,
        // and 5 is padded to 005.
        QCOMPARE(photoStamp(t, 678), QStringLiteral("20240501T134512345678"));
        QCOMPARE(photoStamp(t, 0), QStringLiteral("20240501T134512345"));
        QCOMPARE(photoStamp(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 12, 0)), 5), QStringLiteral("20240501T134512000005"));
        // The sheet's name keeps whole seconds, with dashes in place of colons; the 250 ms are
        // dropped.
        QCOMPARE(Sheet::fileName(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 59, 250))), QStringLiteral("Ssscreenshot_2024-05-01T14-03-59.png"));
        // The stamp for now is eight date digits, T, nine time digits including milliseconds, and
        // optionally three more.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}T\\d{9}(\\d{3})?$")).match(photoStampNow()).hasMatch());
    }
};

QTEST_MAIN(TestSheet)
#include "test_sheet.moc"
