/*
 * Drives the camera page through its veil, the tap rules, the countdown, the external capture
 * program, the preview and the permission dialogs. The capture program is replaced by small shell
 * scripts written into one temporary folder that lasts as long as the test object. options()
 * shrinks every delay to milliseconds so the state machine runs in real time within each test.
 * Each test makes a KioskFixture first and then shows a page on it; results are read from the
 * page's state, its signals, the lines caught by ConsoleCapture and the top of the kiosk's stack.
 */
#include "platform/web_view_host.h"
#include "preview_image.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// PermissionDecision has to be a registered metatype to serve as the answer column of
// permissionDialog_data.
Q_DECLARE_METATYPE(PermissionDecision)

// Small stand-ins for the capture program, each a shell script.
struct FakeCapture {
    // QTemporaryDir deletes its folder when destroyed, so the scripts and the saved photos go away
    // with the test object.
    QTemporaryDir dir;

    // The script is the body behind a /bin/sh line, written as UTF-8 and made executable by its
    // owner. Without the execute bit, the page could not start it as its capture program.
    QString script(const QString &name, const QString &body)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
};

class TestCameraPage : public QObject
{
    Q_OBJECT

    FakeCapture fakes;
    QString photo; // what the fake capture copies into place
    // Folder the page saves photos into; initTestCase creates it, and one data row deletes it to
    // check that it is made again.
    QString photoDir;

    // The capture arguments contain the {path} placeholder, which the scripts read as "$2". For
    // example, copyProgram's cp receives savescreenshot as $1 and the new photo's path as $2. A 40
    // ms veil, 15 ms ticks and an 80 ms double-tap window keep each test short.
    CameraPage::Options options(const QString &program)
    {
        CameraPage::Options o;
        o.browser = false;
        o.veilMs = 40;
        o.tickMs = 15;
        o.doubleTapMs = 80;
        o.captureProgram = program;
        o.captureArguments = {QStringLiteral("savescreenshot"), QStringLiteral("{path}")};
        o.photoDir = photoDir;
        return o;
    }

    // The page URL points at port 1, where nothing answers, so no web content is needed. Later
    // checks find the page on top of the kiosk's stack once navP has run.
    CameraPage *open(KioskFixture &kiosk, const QString &program)
    {
        Q_UNUSED(kiosk);
        auto *page = new CameraPage(QStringLiteral("http://127.0.0.1:1/tryon"), options(program));
        navP(page);
        return page;
    }

    // A page counts as Ready once it has left its loading state, which happens after the veil
    // time.
    static bool ready(CameraPage *page) { return !page->state().isLoading; }
    // The overlay's centre is used as the prompt tap point, away from the badge in the corner.
    static QPoint promptPoint(CameraPage *page) { return page->overlay()->rect().center(); }
    static QPoint badgePoint(CameraPage *page) { return page->overlay()->badgeRect().center(); }

    // The resulting capture program succeeds and writes a photo that decodes, by copying the image
    // made in initTestCase.
    QString copyProgram() { return fakes.script(QStringLiteral("ok.sh"), QStringLiteral("cp '%1' \"$2\"").arg(photo)); }

private Q_SLOTS:
    // The photo only has to be a real PNG that QImage can decode, so a small solid-coloured image
    // is enough.
    void initTestCase()
    {
        photo = fakes.dir.filePath(QStringLiteral("shot.png"));
        QImage shot(108, 192, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        QVERIFY(shot.save(photo));
        photoDir = fakes.dir.filePath(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(photoDir));
    }

    // Other tests override these values, so this test pins the real defaults: a 5 s veil and 1 s
    // ticks.
    void defaultsAreTheKiosksPace()
    {
        const CameraPage::Options o;
        QCOMPARE(o.veilMs, 5000);
        QCOMPARE(o.tickMs, 1000);
    }

    // While loading, any tap closes the page. Once Ready or counting, only the badge closes it,
    // and a tap on the prompt starts or continues the countdown.
    void tapsInEachState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("onBadge");
        QTest::addColumn<bool>("closes");
        QTest::newRow("loading, anywhere") << "loading" << false << true;
        QTest::newRow("loading, badge") << "loading" << true << true;
        QTest::newRow("ready, badge") << "ready" << true << true;
        QTest::newRow("ready, prompt") << "ready" << false << false;
        QTest::newRow("counting, badge") << "counting" << true << true;
        QTest::newRow("counting, prompt") << "counting" << false << false;
    }

    void tapsInEachState()
    {
        QFETCH(QString, state);
        QFETCH(bool, onBadge);
        QFETCH(bool, closes);
        KioskFixture kiosk;
        auto o = options(copyProgram());
        // A one-minute veil keeps the loading rows in loading for the whole tap; the other rows
        // pass the veil after 10 ms.
        o.veilMs = state == QLatin1String("loading") ? 60000 : 10;
        // For the counting rows, 400 ms ticks keep the countdown from reaching its capture during
        // the 150 ms wait.
        o.tickMs = state == QLatin1String("counting") ? 400 : 15;
        auto *page = new CameraPage(QStringLiteral("http://127.0.0.1:1/tryon"), o);
        navP(page);
        // Closing can delete the page once its slide ends, so it is only reached through a
        // QPointer after the tap.
        QPointer<CameraPage> guard(page);
        if (state != QLatin1String("loading"))
            QTRY_VERIFY(ready(page));
        if (state == QLatin1String("counting")) {
            page->decreaseCount();
            QVERIFY(page->state().isCounting);
        }
        const int countBefore = page->state().count;
        const QPoint at = onBadge ? badgePoint(page) : promptPoint(page);
        KioskFixture::tap(page->overlay(), at);
        QTest::qWait(150); // past the double-tap interval: the single tap is acted on
        if (closes) {
            // The closed page may already be gone with its slide.
            if (guard) {
                QVERIFY(guard->isClosed());
                // A closed page must have released its countdown timer, so no capture can still
                // follow.
                QVERIFY(guard->state().countdownTimer == nullptr);
            }
            QTRY_VERIFY(!guard);
            return;
        }
        QVERIFY(!page->isClosed());
        QVERIFY(page->state().isCounting);
        if (state == QLatin1String("counting")) // neither restarted nor hurried
            QVERIFY(page->state().count <= countBefore);
    }

    // A tap is held back until the double-tap window ends, so the countdown has not started right
    // after the tap but does start later.
    void singleTapWaitsForTheDoubleTapInterval()
    {
        KioskFixture kiosk;
        auto *page = open(kiosk, copyProgram());
        QTRY_VERIFY(ready(page));
        KioskFixture::tap(page->overlay(), promptPoint(page));
        QVERIFY(!page->state().isCounting);
        QTRY_VERIFY(page->state().isCounting);
    }

    // A double tap on the prompt closes the page at once, and neither of its two taps is later
    // taken as a single tap that would start a countdown.
    void doubleTapOnThePromptClosesWithoutCountdown()
    {
        KioskFixture kiosk;
        auto *page = open(kiosk, copyProgram());
        QPointer<CameraPage> guard(page);
        QTRY_VERIFY(ready(page));
        QTest::mouseDClick(page->overlay(), Qt::LeftButton, {}, promptPoint(page));
        QVERIFY(page->isClosed());
        QTest::qWait(150);
        QVERIFY(!guard || !guard->state().isCounting); // the closed page may be gone already
        QTRY_VERIFY(!guard);
    }

    // Every stateChanged records the count and the overlay flag. The expected trace is 5, 4, 3, 2,
    // 1 and then 0, with the overlay hidden while the capture runs and shown again afterwards.
    void countdownCapturesAndOpensThePreview()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        auto *page = open(kiosk, copyProgram());
        QTRY_VERIFY(ready(page));
        QCOMPARE(page->overlay()->promptText(), QStringLiteral("Press To Capture"));

        QList<int> counts;
        QList<bool> overlays;
        connect(page, &CameraPage::stateChanged, this, [&] {
            counts << page->state().count;
            overlays << page->state().showOverlay;
        });
        page->decreaseCount();
        // The first tap of a fresh page: the key stays 5, so "5" replaces the prompt at once.
        QCOMPARE(page->overlay()->promptText(), QStringLiteral("5"));
        QVERIFY(!page->overlay()->isFading());
        // The countdown timer fires every tickMs, which options() sets to 15 ms.
        QCOMPARE(page->state().countdownTimer->interval(), 15);
        page->decreaseCount(); // a second start is ignored
        QSignalSpy captured(page, &CameraPage::captureFinished);
        QVERIFY(captured.wait());
        const QString path = captured.first().first().toString();

        QCOMPARE(counts.mid(0, 5), (QList<int>{5, 4, 3, 2, 1}));
        QVERIFY(counts.contains(0));
        QVERIFY(overlays.contains(false)); // the layers were hidden for the capture
        QVERIFY(page->state().showOverlay);
        QVERIFY(!page->state().isCounting);
        QVERIFY(!page->state().countdownTimer);
        // The console gets exactly one line for the capture, and it names the saved path.
        QCOMPARE(console.lines, (QStringList{QStringLiteral("Screenshot saved to: ") + path}));
        // The file name must be eight digits, a T, nine or twelve digits and .png, placed directly
        // in the photo folder.
        QVERIFY(QRegularExpression(QStringLiteral("/\\d{8}T\\d{9}(\\d{3})?\\.png$")).match(path).hasMatch());
        QVERIFY(path.startsWith(photoDir));
        QVERIFY(QFile::exists(path));
        auto *preview = kiosk.top<PreviewImage>();
        QVERIFY(preview);
        QCOMPARE(preview->imagePath(), path);

        // Back on the page after discard: Ready, and the next tap cross-fades from 0 to 5.
        KioskFixture::tap(preview->discardButton());
        // Discarding the preview returns to the same page rather than a new one.
        QCOMPARE(kiosk.stack->top(), page);
        QCOMPARE(page->overlay()->promptText(), QStringLiteral("Press To Capture"));
        // The count stays at 0 after a capture, so the next start cross-fades from the prompt
        // instead of replacing it.
        QCOMPARE(page->state().count, 0);
        page->decreaseCount();
        QVERIFY(page->overlay()->isFading());
        QCOMPARE(page->overlay()->fadingOutText(), QStringLiteral("Press To Capture"));
        QSignalSpy second(page, &CameraPage::captureFinished);
        QVERIFY(second.wait());
        // Two captures must not reuse one file name, so the second path differs from the first.
        QVERIFY(second.first().first().toString() != path);
    }

    // Only a photo that is there and decodes is previewed (and can be accepted); anything
    // else leaves the page Ready with a console line and a captureFailed. The photo folder
    // is made again when it went while the kiosk ran.
    void previewOpensOnlyForAPhotoThatDecodes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("removeFolder");
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<QString>("said");
        // A failing program's standard error is written to the console behind "Error: ", and
        // nothing is saved.
        QTest::newRow("failed, nothing written") << "echo 'no screen here' >&2; exit 4" << false << false << "Error: no screen here";
        // Exit status 0 alone is not enough: the missing file is reported as not written.
        QTest::newRow("ok, nothing written") << "exit 0" << false << false << "was not written";
        QTest::newRow("ok, not a picture") << "echo garbage > \"$2\"" << false << false << "does not decode";
        // Only the first 300 bytes of the PNG are copied, so the file exists but does not decode.
        QTest::newRow("ok, cut short") << "head -c 300 '%1' > \"$2\"" << false << false << "does not decode";
        // A non-zero exit with a photo that decodes is still previewed, and the warning on
        // standard error is still reported.
        QTest::newRow("failed, but a photo") << "cp '%1' \"$2\"; echo 'warning' >&2; exit 1" << false << true << "Error: warning";
        QTest::newRow("folder removed meanwhile") << "cp '%1' \"$2\"" << true << true << "Screenshot saved to: ";
    }

    void previewOpensOnlyForAPhotoThatDecodes()
    {
        QFETCH(QString, body);
        QFETCH(bool, removeFolder);
        QFETCH(bool, previewed);
        QFETCH(QString, said);
        KioskFixture kiosk;
        ConsoleCapture console;
        // body.arg(photo) fills the %1 in the rows that copy the prepared photo.
        auto *page = open(kiosk, fakes.script(QStringLiteral("capture.sh"), body.arg(photo)));
        QTRY_VERIFY(ready(page));
        if (removeFolder)
            QVERIFY(QDir(photoDir).removeRecursively());
        QSignalSpy captured(page, &CameraPage::captureFinished);
        QSignalSpy failed(page, &CameraPage::captureFailed);
        page->decreaseCount();
        // Exactly one of the two signals must come, whether it reports success or failure.
        QTRY_VERIFY_WITH_TIMEOUT(captured.size() + failed.size() == 1, 10000);
        QVERIFY2(console.lines.join(QLatin1Char('\n')).contains(said), qPrintable(console.lines.join(QLatin1Char('\n'))));
        if (previewed) {
            QVERIFY(kiosk.top<PreviewImage>());
            QVERIFY(!QImage(captured.first().first().toString()).isNull());
        } else {
            QCOMPARE(kiosk.stack->top(), page);
            QVERIFY(page->state().showOverlay);
            QCOMPARE(page->overlay()->promptText(), QStringLiteral("Press To Capture"));
            // The failure signal carries the message without the "Error: " prefix, so "Error: no
            // screen here" is looked for as "no screen here".
            QVERIFY(failed.first().first().toString().contains(said.startsWith(QLatin1String("Error: ")) ? said.mid(7) : said));
        }
    }

    // A program that cannot be started produces one "Error: " line and leaves the page Ready with
    // its layers back.
    void captureProgramThatCannotStartLeavesThePageReady()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        auto *page = open(kiosk, fakes.dir.filePath(QStringLiteral("missing-program")));
        QTRY_VERIFY(ready(page));
        page->decreaseCount();
        QTRY_COMPARE(console.lines.size(), 1);
        QVERIFY(console.lines.first().startsWith(QLatin1String("Error: ")));
        QTRY_VERIFY(page->state().showOverlay);
        QCOMPARE(kiosk.stack->top(), page);
        QCOMPARE(page->overlay()->promptText(), QStringLiteral("Press To Capture"));
    }

    void hungCaptureProgramIsEndedAndThePageIsReady()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        const QString pidFile = fakes.dir.filePath(QStringLiteral("capture.pid"));
        // The script writes its process id before exec replaces it with sleep, so the saved id is
        // the id of the process that must be ended.
        auto o = options(fakes.script(QStringLiteral("hang.sh"), QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile)));
        o.captureTimeoutMs = 300;
        auto *page = new CameraPage(QStringLiteral("x"), o);
        navP(page);
        QTRY_VERIFY(ready(page));
        page->decreaseCount();
        QTRY_VERIFY(!page->state().showOverlay);
        QTRY_COMPARE_WITH_TIMEOUT(console.lines.size(), 1, 5000);
        // The 300 ms captureTimeoutMs appears in the message in seconds, as 0.3 s.
        QCOMPARE(console.lines.first(), QStringLiteral("Error: the capture program was still running after 0.3 s and has been ended"));
        QVERIFY(page->state().showOverlay);
        QVERIFY(!page->isBusy());
        QCOMPARE(kiosk.stack->top(), page);
        QCOMPARE(page->overlay()->promptText(), QStringLiteral("Press To Capture"));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString proc = QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid.readAll().trimmed()));
        // The process's /proc entry disappearing shows that it has really ended, rather than that
        // it was only abandoned.
        QTRY_VERIFY(!QFile(proc).open(QIODevice::ReadOnly));
        // Ready for another try.
        KioskFixture::tap(page->overlay(), promptPoint(page));
        QTRY_VERIFY(page->state().isCounting);
    }

    // A page closed while its 1.5 s capture runs still lets the program finish and the photo be
    // logged, but no preview opens afterwards.
    void pageClosedDuringCapture()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        const QString slow = fakes.script(QStringLiteral("slow.sh"), QStringLiteral("sleep 1.5; cp '%1' \"$2\"").arg(photo));
        auto *page = open(kiosk, slow);
        QPointer<CameraPage> guard(page);
        QTRY_VERIFY(ready(page));
        page->decreaseCount();
        QTRY_VERIFY(!page->state().showOverlay);
        // No layer is shown while the tool runs: a single tap closes the page.
        KioskFixture::tap(page->overlay(), promptPoint(page));
        QTRY_VERIFY(!guard);
        QTRY_COMPARE(console.lines.size(), 1);
        QVERIFY(console.lines.first().startsWith(QLatin1String("Screenshot saved to: ")));
        // mid(21) removes the 21 characters of "Screenshot saved to: ", which leaves the saved
        // path.
        QVERIFY(QFile::exists(console.lines.first().mid(21)));
        QTest::qWait(50);
        QVERIFY(!kiosk.top<PreviewImage>());
    }

    // A badge tap during the countdown closes the page. Waiting 700 ms, well past five 100 ms
    // ticks, shows that no capture ran later.
    void badgeDuringCountdownTakesNoPhoto()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        auto o = options(copyProgram());
        o.tickMs = 100;
        auto *page = new CameraPage(QStringLiteral("x"), o);
        navP(page);
        QTRY_VERIFY(ready(page));
        QPointer<CameraPage> guard(page);
        page->decreaseCount();
        KioskFixture::tap(page->overlay(), badgePoint(page));
        QTRY_VERIFY(!guard || guard->isClosed()); // the closed page goes with its slide
        QTest::qWait(700);
        QVERIFY(console.lines.isEmpty());
    }

    void overlayGeometry()
    {
        KioskFixture kiosk;
        auto *page = open(kiosk, copyProgram());
        // The badge is a 50 by 50 square placed 96 pixels in from the top-left corner.
        QCOMPARE(page->overlay()->badgeRect(), QRect(96, 96, 50, 50));
        QVERIFY(page->overlay()->veil()->isVisible());
        QCOMPARE(page->overlay()->veil()->size(), QSize(1080, 1920));
        // The veil covers the whole 1080 by 1920 overlay at first and hides once the 40 ms veil
        // time has passed.
        QTRY_VERIFY(!page->overlay()->veil()->isVisible());
    }

    // Each row names which control is pressed. A tap outside the card dismisses the dialog and
    // answers none.
    void permissionDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<PermissionDecision>("answer");
        QTest::addColumn<QString>("content");
        QTest::newRow("camera allowed") << int(PermissionKind::camera) << "Allow" << PermissionDecision::allow << "WebView has requested permission 'PermissionKind.camera'";
        QTest::newRow("microphone denied") << int(PermissionKind::microphone) << "Deny" << PermissionDecision::deny << "WebView has requested permission 'PermissionKind.microphone'";
        QTest::newRow("dismissed") << int(PermissionKind::geoLocation) << "outside" << PermissionDecision::none << "WebView has requested permission 'PermissionKind.geoLocation'";
    }

    void permissionDialog()
    {
        QFETCH(int, kind);
        QFETCH(QString, press);
        QFETCH(PermissionDecision, answer);
        QFETCH(QString, content);
        KioskFixture kiosk;
        std::optional<PermissionDecision> got;
        QObject receiver;
        // The answer reaches the callback through got, which lets the test see both that an answer
        // came and which one it was.
        PermissionDialog::ask(PermissionKind(kind), &receiver, [&](PermissionDecision d) { got = d; });
        auto dialogs = kiosk.stack->findChildren<PermissionDialog *>();
        QCOMPARE(dialogs.size(), 1);
        PermissionDialog *dialog = dialogs.first();
        QCOMPARE(dialog->title(), QStringLiteral("WebView permission requested"));
        QCOMPARE(dialog->content(), content);
        // The dialog covers the whole stack, so a tap anywhere outside its card can count as a
        // dismissal.
        QCOMPARE(dialog->geometry(), kiosk.stack->rect());
        const auto buttons = dialog->card()->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        // The two buttons are expected in the order Deny, then Allow.
        QCOMPARE(buttons[0]->text(), QStringLiteral("Deny"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("Allow"));
        if (press == QLatin1String("outside"))
            KioskFixture::tap(dialog, QPoint(5, 5));
        else
            QTest::mouseClick(press == QLatin1String("Deny") ? buttons[0] : buttons[1], Qt::LeftButton);
        QVERIFY(got);
        QCOMPARE(*got, answer);
        // Each answer removes the dialog, which may happen after the callback has already run.
        QTRY_VERIFY(kiosk.stack->findChildren<PermissionDialog *>().isEmpty());
    }

    void cameraAndMicrophoneAreAskedInTurnAndGoWithThePage()
    {
        KioskFixture kiosk;
        auto *page = open(kiosk, copyProgram());
        // A combined camera and microphone request is split into two dialogs, asked microphone
        // first and camera only after the first is answered.
        page->_onPermissionRequested(QUrl(QStringLiteral("http://127.0.0.1/")), 0, int(WebViewHost::Feature::cameraAndMicrophone));
        auto dialogs = kiosk.stack->findChildren<PermissionDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->content().contains(QLatin1String("PermissionKind.microphone")));
        QTest::mouseClick(static_cast<QPushButton *>(dialogs.first()->allowButton()), Qt::LeftButton);
        QTRY_COMPARE(kiosk.stack->findChildren<PermissionDialog *>().size(), 1);
        QTRY_VERIFY(kiosk.stack->findChildren<PermissionDialog *>().first()->content().contains(QLatin1String("PermissionKind.camera")));
        // Requests of kinds a visitor is never asked about get no dialog.
        page->_onPermissionRequested(QUrl(QStringLiteral("http://127.0.0.1/")), 0, int(WebViewHost::Feature::other));
        QCOMPARE(kiosk.stack->findChildren<PermissionDialog *>().size(), 1);
        // Closing the page also removes the dialog that is still open for it.
        page->closeSelf();
        QTRY_VERIFY(kiosk.stack->findChildren<PermissionDialog *>().isEmpty());
    }

    // A tap inside the card, away from its buttons, must leave the question unanswered.
    void tapOnTheDialogCardIsNotADismissal()
    {
        KioskFixture kiosk;
        std::optional<PermissionDecision> got;
        QObject receiver;
        PermissionDialog::ask(PermissionKind::camera, &receiver, [&](PermissionDecision d) { got = d; });
        PermissionDialog *dialog = kiosk.stack->findChild<PermissionDialog *>();
        KioskFixture::tap(dialog->card(), QPoint(3, 3));
        QVERIFY(!got);
    }
};

// QTEST_MAIN provides a full application here, which the widget overlay, dialogs and preview need.
QTEST_MAIN(TestCameraPage)
#include "test_camera_page.moc"
