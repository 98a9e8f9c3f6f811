/*
 * Qt Test cases for the kiosk's screens and its looped GIF player, run by QTEST_MAIN as one
 * QObject whose private slots are the cases. Most cases build a KioskFixture, push pages with
 * navP, pop with navPop or replace the whole stack with navPARU, tap widgets through
 * KioskFixture::tap, and then check kiosk.stack, widget geometry and grabbed pixels. Layout
 * numbers are worked against a 1080-pixel-wide screen unless a case gives the fixture another
 * size. ConsoleCapture gathers console output as lines so cases can count or match them. Player
 * cases read home.gif from the KIOSK_ASSETS folder or have ImageMagick write GIFs into a temporary
 * folder that lives as long as the test object.
 */
#include "filter_page.h"
#include "home_page.h"
#include "preview_image.h"
#include "printing_page.h"
#include "select_gender.h"
#include "platform/looped_animation.h"
#include "platform/lottie_view.h"
#include "platform/picture_cache.h"
#include "platform/runtime.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QLabel>
#include "platform/looped_animation.h"

#include <QImageReader>
#include <QProcess>
#include <QtTest>

// Holds one temporary folder, gifs, for every GIF that makeGif writes; QTemporaryDir removes it
// when the test object is destroyed.
class TestScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir gifs;

    // Three frames of size x size (red, green, blue with a stripe), each shown for ticks
    // hundredths of a second, looping for ever; made by ImageMagick.
    QString makeGif(const QString &name, int ticks, int size)
    {
        // Every GIF lands in the shared folder, so cases that need distinct files must pass
        // distinct names.
        const QString path = gifs.filePath(name);
        // ImageMagick's geometry form: a size of 64 gives "64x64".
        const QString box = QStringLiteral("%1x%1").arg(size);
        QProcess convert;
        // -delay and -size come before the xc: colours so they apply to each frame those colours
        // create, and -loop 0 writes the endless-loop setting.
        convert.start(QStringLiteral("convert"), {QStringLiteral("-delay"), QString::number(ticks), QStringLiteral("-size"), box,
                                                  QStringLiteral("xc:red"), QStringLiteral("xc:green"), QStringLiteral("xc:blue"),
                                                  QStringLiteral("-fill"), QStringLiteral("white"), QStringLiteral("-draw"), QStringLiteral("rectangle 0,0 9,9"),
                                                  QStringLiteral("-loop"), QStringLiteral("0"), path});
        // Waits up to 20 seconds. A missing convert tool or a failed run only logs its error
        // output and still returns the path, so the calling case then fails when it reads the
        // file.
        if (!convert.waitForFinished(20000) || convert.exitCode() != 0)
            qWarning("convert: %s", convert.readAllStandardError().constData());
        return path;
    }

    // Counts console lines exactly equal to line, not lines that merely contain it.
    static int lineCount(const ConsoleCapture &c, const QString &line) { return int(c.lines.count(line)); }

private Q_SLOTS:
    void screenRelativeSizes()
    {
        // Sets the global metrics that the helpers scale against. screenW takes a percentage of
        // the width, so 100 gives all 1080, and screenH(50) gives half of 1920, which is 960. The
        // screenSp results are compared within 0.01 because they are not whole numbers.
        ScreenMetrics::set(1080, 1920, 1.0);
        QCOMPARE(screenW(100), 1080.0);
        QCOMPARE(screenH(50), 960.0);
        QVERIFY(qAbs(screenSp(20) - 57.75) < 0.01);
        QVERIFY(qAbs(screenSp(16) - 36.97) < 0.01);
    }

    void rootHasNoPageStackWhileItHasNoArea()
    {
        // Capture starts here so the lines the root prints on each resize can be checked.
        ConsoleCapture console;
        QWidget window;
        window.resize(400, 400);
        auto *root = new MyApp(&window, 0);
        // A zero width gives the root no area, so the test expects neither a page stack nor any
        // console output yet.
        root->setGeometry(0, 0, 0, 300);
        window.show();
        QCoreApplication::processEvents();
        QVERIFY(!root->pageStack());
        QVERIFY(console.lines.isEmpty());

        // Once the root has area, the stack appears later, hence QTRY_VERIFY. The width and height
        // are printed as the first two lines, 360 then 640, and taken into ScreenMetrics.
        root->setGeometry(0, 0, 360, 640);
        QTRY_VERIFY(root->pageStack());
        QCOMPARE(console.lines.mid(0, 2), (QStringList{QStringLiteral("360"), QStringLiteral("640")}));
        QCOMPARE(ScreenMetrics::current().width, 360.0);
        // A QPointer, so the comparison below fails if the first stack was deleted instead of
        // kept.
        QPointer<PageStack> stack = root->pageStack();
        const int pages = int(stack->pages().size());

        // A new size: new lines and metrics, the same page stack and pages.
        root->setGeometry(0, 0, 300, 500);
        QTRY_VERIFY(console.lines.contains(QStringLiteral("500")));
        QCOMPARE(root->pageStack(), stack.data());
        QCOMPARE(int(stack->pages().size()), pages);

        // Counted before the root loses its height again, because a zero height must add no lines.
        const qsizetype before = console.lines.size();
        root->setGeometry(0, 0, 300, 0);
        QCoreApplication::processEvents();
        QCOMPARE(console.lines.size(), before);
        // Detaches the shared navigation state before window, and the root and stack inside it,
        // are destroyed at the end of the case.
        Constants::navState().attach(nullptr);
    }

    void navigationKeepsCoveredPagesAlive()
    {
        // The fixture supplies the page stack that navP, navPop and navPARU act on.
        KioskFixture kiosk;
        // QPointers, so each page's deletion shows as its pointer turning null.
        QPointer<QWidget> a = new QWidget, b = new QWidget, c = new QWidget;
        navP(a);
        navP(b);
        QCOMPARE(kiosk.stack->pages(), (QList<QWidget *>{a, b}));
        // A marker on the page about to be covered. It must still read 7 after b is popped, which
        // shows that a was kept alive rather than rebuilt.
        a->setProperty("state", 7);
        navPop();
        QCOMPARE(kiosk.stack->pages(), (QList<QWidget *>{a}));
        QVERIFY(a->isVisible());
        QCOMPARE(a->property("state").toInt(), 7);
        // The popped page is deleted later, not at once, so the check is retried until b is null.
        QTRY_VERIFY(!b);
        navP(b = new QWidget);
        // navPARU leaves only c on the stack, and both pages it removed, a and the new b, are
        // eventually deleted.
        navPARU(c);
        QCOMPARE(kiosk.stack->pages(), (QList<QWidget *>{c}));
        QTRY_VERIFY(!a && !b);
    }

    // The attract animation keeps its frames after the first loop: every frame it shows, in
    // both loops and in the next attract screen's player, is the decoder's frame exactly.
    void attractAnimationFramesAreTheFilesFrames()
    {
        // The expected frames come straight from the asset through QImageReader, converted to
        // RGB32 so that pixel format plays no part in the comparison.
        const QString gif = QString::fromLocal8Bit(qgetenv("KIOSK_ASSETS")) + QStringLiteral("/home.gif");
        QList<QImage> expected;
        QImageReader reader(gif);
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
            expected << frame.convertToFormat(QImage::Format_RGB32);
        // A single-frame file would make the wrap checks below meaningless.
        QVERIFY(expected.size() > 1);

        LoopedAnimation first(gif);
        QList<int> shown;
        bool exact = true;
        // Records each frame number shown, and whether the player's image equals the decoder's
        // frame of that number.
        connect(&first, &LoopedAnimation::frameChanged, this, [&](int n) {
            shown << n;
            exact = exact && first.currentFrame().convertToFormat(QImage::Format_RGB32) == expected.at(n);
        });
        QVERIFY(first.currentFrame().convertToFormat(QImage::Format_RGB32) == expected.first());
        first.start();
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() > expected.size() + 2, 20000); // into the second loop
        first.pause();
        QVERIFY(exact);
        // Frame 0 is current before start, so reports begin at 1. With N frames the list runs 1,
        // …, N−1, 0; for N = 3 it is 1, 2, 0, which puts 0 at index N−1 and N−1 at index N−2.
        QCOMPARE(shown.at(expected.size() - 1), 0); // wrapped
        QCOMPARE(shown.at(expected.size() - 2), int(expected.size()) - 1);
        // After a full loop, every frame of the file is held.
        QCOMPARE(first.keptFrames(), int(expected.size()));

        LoopedAnimation next(gif); // decoded already: starts with every frame
        QCOMPARE(next.keptFrames(), int(expected.size()));
        QVERIFY(next.currentFrame().convertToFormat(QImage::Format_RGB32) == expected.first());
    }

    // GIF tools write 0 or 10 ms for "no delay", and browsers show such frames for 100 ms;
    // a frame that asks for 20 ms gets 20.
    void attractAnimationDelaysAsBrowsersShowThem_data()
    {
        QTest::addColumn<int>("ticks"); // GIF delays are in hundredths of a second
        QTest::addColumn<int>("played");
        QTest::newRow("0 ms") << 0 << 100;
        QTest::newRow("10 ms") << 1 << 100;
        QTest::newRow("20 ms") << 2 << 20;
        QTest::newRow("500 ms") << 50 << 500;
    }

    void attractAnimationDelaysAsBrowsersShowThem()
    {
        QFETCH(int, ticks);
        QFETCH(int, played);
        // One GIF per row, named by its tick count, so rows never overwrite each other's files.
        const QString gif = makeGif(QStringLiteral("delay-%1.gif").arg(ticks), ticks, 64);
        LoopedAnimation animation(gif);
        QVERIFY(animation.isValid());
        // Read on the first frame without playing; all three frames carry the same delay.
        QCOMPARE(animation.currentDelayMs(), played);
    }

    // Past its memory budget the player keeps no frames and decodes as it plays, every
    // loop, showing the same frames in the same order.
    void attractAnimationPastItsBudgetDecodesAsItGoes()
    {
        const QString gif = makeGif(QStringLiteral("budget.gif"), 2, 200);
        QList<QImage> expected;
        QImageReader reader(gif);
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
            expected << frame.convertToFormat(QImage::Format_RGB32);
        // makeGif writes exactly three frames.
        QCOMPARE(expected.size(), 3);
        // A budget of 200 × 200 + 100 = 40100 is below what three 200-pixel frames need, so the
        // player cannot keep them all.
        LoopedAnimation animation(gif, nullptr, 200 * 200 + 100); // room for one frame
        QList<int> shown;
        bool exact = true;
        connect(&animation, &LoopedAnimation::frameChanged, this, [&](int n) {
            shown << n;
            exact = exact && animation.currentFrame().convertToFormat(QImage::Format_RGB32) == expected.at(n);
        });
        animation.start();
        // Eight frames are more than two full loops of three, so decoding has to restart from the
        // file at least twice.
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 8, 10000);
        animation.pause();
        QVERIFY(animation.isStreaming());
        QCOMPARE(animation.keptFrames(), 0);
        // The playing order from frame 1, wrapping from 2 to 0, is the same in every loop.
        QCOMPARE(shown.mid(0, 8), (QList<int>{1, 2, 0, 1, 2, 0, 1, 2}));
        QVERIFY(exact);
        // The whole file within the budget is kept as before.
        LoopedAnimation kept(makeGif(QStringLiteral("kept.gif"), 2, 200));
        kept.start();
        QTRY_COMPARE_WITH_TIMEOUT(kept.keptFrames(), 3, 10000);
        QVERIFY(!kept.isStreaming());
    }

    void homeStartsUpOncePerInstance()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        auto *home = new HomePage;
        navP(home);
        // The home page prints this line when it starts its fetch. The count must reach 1 and then
        // stay there.
        QTRY_COMPARE(lineCount(console, QStringLiteral("tovik_order2")), 1);
        QSignalSpy windowMode(home, &HomePage::windowModeApplied);
        // Waits for the first application of the window mode.
        QVERIFY(windowMode.wait());
        QVERIFY(home->movie()->isValid());

        // Tapping home opens the gender screen, and its close badge returns to this same home
        // instance.
        KioskFixture::tap(home);
        auto *gender = kiosk.top<SelectGender>();
        QVERIFY(gender);
        KioskFixture::tap(gender->closeBadge());
        QCOMPARE(kiosk.stack->top(), home);
        // Gives any second fetch or window-mode change time to appear, because returning to an
        // existing home page must not repeat its start-up.
        QTest::qWait(50);
        QCOMPARE(lineCount(console, QStringLiteral("tovik_order2")), 1);
        QCOMPARE(windowMode.count(), 1);

        // After a print run a fresh home screen fetches again.
        navPARU(new HomePage);
        // A new HomePage instance after navPARU runs its start-up again, so the count reaches 2.
        QTRY_COMPARE(lineCount(console, QStringLiteral("tovik_order2")), 2);
    }

    void genderScreenLayout()
    {
        KioskFixture kiosk;
        auto *page = new SelectGender;
        navP(page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->closeBadge()->size(), QSize(50, 50));
        // (1080 − 50) / 2 = 515 centres the badge, and 7% of 1920 is 134.4, which becomes 134.
        QCOMPARE(page->closeBadge()->geometry().topLeft(), QPoint(515, 134)); // centred, screenH(7) down
        const auto tiles = page->tiles();
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->gender().title, QStringLiteral("MALE"));
        QCOMPARE(tiles[1]->gender().value, QStringLiteral("female"));
        // Two 432-wide tiles leave 1080 − 864 = 216 pixels, split into three equal 72-pixel gaps:
        // before, between and after.
        for (GenderTile *tile : tiles)
            QCOMPARE(tile->size(), QSize(432, 768));
        QCOMPARE(tiles[0]->x(), 72);
        // QRect::right() is the last pixel column, so a gap is the next x minus right() minus 1.
        QCOMPARE(tiles[1]->x() - tiles[0]->geometry().right() - 1, 72);
        QCOMPARE(1080 - tiles[1]->geometry().right() - 1, 72);
        // The page is expected to hold exactly these two labels, with the title first.
        const auto labels = page->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QStringLiteral("Choose your gender"));
        QCOMPARE(labels[0]->font().pixelSize(), 58);
        QVERIFY(labels[0]->font().bold());
        QCOMPARE(labels[1]->text(), QStringLiteral("Fore clothing use"));
        QCOMPARE(labels[1]->font().pixelSize(), 37);
        // The tile's picture sits between the top gap and the label box.
        QVERIFY(tiles[0]->pictureRect().top() >= 96);
    }

    void genderTilesOpenThatGendersOutfits_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QStringList>("images");
        QTest::newRow("male") << 0 << QStringList{"assets/4.png", "assets/5.png", "assets/6.png"};
        QTest::newRow("female") << 1 << QStringList{"assets/1.png", "assets/2.png", "assets/3.png"};
    }

    void genderTilesOpenThatGendersOutfits()
    {
        QFETCH(int, tile);
        QFETCH(QStringList, images);
        KioskFixture kiosk;
        auto *gender = new SelectGender;
        navP(gender);
        // Tapping a tile pushes a FilterPage whose tiles show that gender's three outfits in
        // order.
        KioskFixture::tap(gender->tiles()[tile]);
        auto *outfits = kiosk.top<FilterPage>();
        QVERIFY(outfits);
        QStringList seen;
        for (FilterWidget *w : outfits->tiles())
            seen << w->filter()->image;
        QCOMPARE(seen, images);
        // Closing the outfit screen returns to the same gender page.
        KioskFixture::tap(outfits->closeBadge());
        QCOMPARE(kiosk.stack->top(), gender);
    }

    void outfitScreenLayoutAndLinkAtTapTime()
    {
        KioskFixture kiosk;
        // Opened through the model for the female gender, after which the FilterPage is expected
        // on top of the stack.
        Models::img().goToFilterPage(QStringLiteral("female"));
        auto *page = kiosk.top<FilterPage>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        const auto tiles = page->tiles();
        QCOMPARE(tiles.size(), 3);
        // Three 324-wide tiles fill 972 of the 1080 pixels, leaving 108 for four 27-pixel gaps.
        for (FilterWidget *tile : tiles)
            QCOMPARE(tile->size(), QSize(324, 672));
        QCOMPARE(tiles[0]->x(), 27);
        QCOMPARE(tiles[1]->x() - tiles[0]->geometry().right() - 1, 27);
        QCOMPARE(tiles[2]->x() - tiles[1]->geometry().right() - 1, 27);
        // A picture smaller than the tile keeps its size, centred.
        const QRectF picture = tiles[0]->pictureRect();
        QCOMPARE(picture.size(), QSizeF(280, 420));
        QCOMPARE(picture.center(), QRectF(tiles[0]->rect()).center());

        // Links are applied after the tiles were built. Tapping the second tile must give the
        // second link, so the link is read at tap time, not when the tile was made.
        Models::img().applyLinks(LinksFile::parse("https://a/\nhttps://b/\nhttps://c/\nhttps://d/\nhttps://e/\nhttps://f/\n"));
        KioskFixture::tap(tiles[1]);
        auto *camera = kiosk.top<CameraPage>();
        QVERIFY(camera);
        QCOMPARE(camera->link(), QStringLiteral("https://b/"));
    }

    void outfitScreenWithNoOutfits()
    {
        KioskFixture kiosk;
        auto *page = new FilterPage; // before any gender was chosen
        navP(page);
        // With no gender chosen there are no tiles, yet the page's two labels are still built.
        QVERIFY(page->tiles().isEmpty());
        QCOMPARE(page->findChildren<QLabel *>().size(), 2);
    }

    void previewLayout()
    {
        KioskFixture kiosk;
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("p.png"));
        // A plain red full-screen shot, so any red pixel in the box comes from the photo.
        QImage shot(1080, 1920, QImage::Format_RGB32);
        shot.fill(Qt::red);
        QVERIFY(shot.save(photo));
        auto *page = new PreviewImage(photo);
        navP(page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->photoBox()->size(), QSize(594, 1152));
        // (1080 − 594) / 2 = 243 puts the box in the middle.
        QCOMPARE(page->photoBox()->x(), (1080 - 594) / 2);
        const QRect accept = page->acceptButton()->geometry(), discard = page->discardButton()->geometry();
        QCOMPARE(accept.top(), 192);
        QVERIFY(accept.left() < discard.left());
        QVERIFY(discard.bottom() < page->photoBox()->y());
        // The buttons start at y 192, and the box sits 134 pixels below the bottom of the accept
        // button.
        QCOMPARE(page->photoBox()->y(), 192 + accept.height() + 134);
        // The photo is stretched over the whole box; the frame's border is drawn over it.
        const QImage drawn = page->photoBox()->grab().toImage();
        // (297, 576) is the box's centre, half of 594 by 1152; x = 2 lies under the drawn border.
        QCOMPARE(drawn.pixelColor(297, 576), QColor(Qt::red));
        QVERIFY(drawn.pixelColor(2, 576) != QColor(Qt::red));

        // Discarding pops the preview but leaves the photo file on disk.
        KioskFixture::tap(page->discardButton());
        QVERIFY(!kiosk.top<PreviewImage>());
        QVERIFY(QFile::exists(photo));
    }

    void previewOfAnUnreadablePhotoStillWorks()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        // A path that cannot be read must still give a working page, holding a null photo.
        auto *page = new PreviewImage(QStringLiteral("/nonexistent/photo.png"));
        navP(page);
        QVERIFY(page->photoBox()->photo().isNull());
        const QImage drawn = page->photoBox()->grab().toImage();
        // With no photo, the centre of the box shows this light grey.
        QCOMPARE(drawn.pixelColor(297, 576), QColor(0xE0, 0xE0, 0xE0));
    }

    // Without its pictures the preview still has both controls, drawn as plain marks of the
    // packaged pictures' size; the start-up check names every missing asset.
    void missingButtonPicturesAreDrawnAsMarks()
    {
        QTemporaryDir assets;
        // Copies every asset except done.png and close.png. Names start with "assets/", so mid(6)
        // keeps the slash for joining to KIOSK_ASSETS and mid(7) drops the whole prefix:
        // "assets/home.gif" becomes "/home.gif" and "home.gif".
        for (const QString &name : Assets::all()) {
            if (!name.endsWith(QLatin1String("done.png")) && !name.endsWith(QLatin1String("close.png")))
                QVERIFY(QFile::copy(qEnvironmentVariable("KIOSK_ASSETS") + name.mid(6), assets.filePath(name.mid(7))));
        }
        KioskFixture kiosk;
        Assets::setDir(assets.path());
        // Drops pictures cached from the full asset folder so the two missing ones really are not
        // found.
        PictureCache::clear();
        ConsoleCapture console;
        QCOMPARE(Assets::missing(), (QStringList{"assets/done.png", "assets/close.png"}));
        // The start-up check says so, one line each.
        const auto settings = settingsWith(assets, {{QStringLiteral("kiosk/assets_dir"), assets.path()},
                                                    {QStringLiteral("kiosk/photo_dir"), assets.path()}});
        // The start-up check must print one line per missing asset, including the path it tried.
        // On failure, every captured line is shown, joined by |.
        Runtime::prepareFolders(*settings);
        for (const char *name : {"assets/done.png", "assets/close.png"})
            QVERIFY2(console.lines.contains(QStringLiteral("missing asset %1 (looked for %2)").arg(QLatin1String(name), Assets::path(QLatin1String(name)))),
                     qPrintable(console.lines.join(QLatin1Char('|'))));

        auto *page = new PreviewImage(QStringLiteral("/nonexistent/photo.png"));
        navP(page);
        // Without pictures, both buttons fall back to a drawn mark fallbackSize pixels square.
        for (PictureButton *button : {page->acceptButton(), page->discardButton()}) {
            QVERIFY(!button->hasPicture());
            QCOMPARE(button->size(), QSize(PictureButton::fallbackSize, PictureButton::fallbackSize));
            const QImage drawn = button->grab().toImage();
            const int s = PictureButton::fallbackSize;
            // The points are fractions of the size, so they stay on the white tick or cross
            // whatever fallbackSize is.
            const QPoint onMark = button == page->acceptButton() ? QPoint(qRound(0.42 * s), qRound(0.74 * s)) // the tick's corner
                                                                 : QPoint(qRound(0.3 * s), qRound(0.3 * s)); // on the cross
            QCOMPARE(drawn.pixelColor(onMark), QColor(Qt::white));
        }
        QVERIFY(page->acceptButton()->x() < page->discardButton()->x());
        // Accept still works with a drawn mark and leads to the printing page.
        KioskFixture::tap(page->acceptButton());
        QVERIFY(kiosk.top<PrintingPage>());
        // Restores the asset folder and clears the cache so later cases see every picture again.
        Assets::setDir(qEnvironmentVariable("KIOSK_ASSETS"));
        PictureCache::clear();
    }

    void printingScreen()
    {
        KioskFixture kiosk;
        auto *page = new PrintingPage;
        navP(page);
        QTRY_VERIFY(page->isVisible());
        const auto labels = page->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QStringLiteral("Your photo is in the "));
        QCOMPARE(labels[1]->text(), QStringLiteral("printing stage"));
        // The player must load its file, take its natural size and be centred across the 1080
        // pixels.
        QVERIFY(page->animation()->isLoaded());
        QCOMPARE(page->animation()->size(), page->animation()->naturalSize());
        QCOMPARE(page->animation()->x(), (1080 - page->animation()->width()) / 2);
        // Waits for the frame number to change, which shows the animation is playing.
        const int first = page->animation()->currentFrame();
        QTRY_VERIFY(page->animation()->currentFrame() != first);
        // The player draws the file's shapes, not just an empty box of the right size.
        const QImage drawn = page->grab(page->animation()->geometry()).toImage();
        int lit = 0;
        // Samples every fourth pixel in each direction; more than 100 non-black samples means
        // shapes were drawn.
        for (int y = 0; y < drawn.height(); y += 4)
            for (int x = 0; x < drawn.width(); x += 4)
                lit += drawn.pixelColor(x, y) != QColor(Qt::black) ? 1 : 0;
        QVERIFY(lit > 100);
    }

    void printingAnimationNarrowedToTheScreen()
    {
        // A 300 × 600 screen is narrower than the animation's natural width.
        KioskFixture kiosk(QSize(300, 600));
        auto *page = new PrintingPage;
        navP(page);
        // The width is cut to the screen's 300 and the height follows, keeping the square shape.
        QCOMPARE(page->animation()->width(), 300);
        QCOMPARE(page->animation()->height(), 300); // 400 x 400 kept square
    }
};

// QTEST_MAIN creates a full application, which the widget cases need, and runs each private slot
// in turn.
QTEST_MAIN(TestScreens)
#include "test_screens.moc"
