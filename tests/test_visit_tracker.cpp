// Each visit becomes one journal row, from the attract-screen tap to its end, with what it
// ended as (a printer that refuses the job is a failure, a stop mid-visit an interruption),
// failed captures are journalled, the status follows the screen on show and counts the
// ends; a journal that cannot be used never stops a visit.
#include "home_page.h"
#include "operator/journal_writer.h"
#include "preview_image.h"
#include "select_gender.h"
#include "operator/kiosk_status.h"
#include "support/fixed_printer.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"
#include "visit_tracker.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// Each test attaches a VisitTracker to a kiosk fixture's page stack, a journal and a status,
// drives visits through real pages, then reads the SQLite journal on its own connection and checks
// rows and counters.
class TestVisitTracker : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<HttpTestServer> booth;
    // Read by the server handler on each upload; setting it to a non-200 value makes the next
    // upload fail.
    int uploadStatus = 200;
    QString photo;
    QString printed;
    // A file whose content becomes the print script's exit code; when it is absent the script
    // exits 0.
    QString printExit;

    // Runs print.sh with the photo file as its only argument.
    PrintConfig print() const
    {
        PrintConfig c;
        c.photoDir = dir.path();
        c.program = dir.filePath(QStringLiteral("print.sh"));
        c.arguments = {QStringLiteral("{file}")};
        return c;
    }

    // Attract screen, gender screen, preview, accept: the run goes on from there.
    void acceptAPhoto(KioskFixture &kiosk)
    {
        // The pages are pushed without waiting for transitions; the tap on accept follows at once.
        navP(new SelectGender);
        auto *preview = new PreviewImage(photo);
        navP(preview);
        KioskFixture::tap(preview->acceptButton());
        // The visitor ends up home whether the upload or print succeeds or fails, so this wait
        // serves every outcome; 10 s allows for the upload and print.
        QTRY_VERIFY_WITH_TIMEOUT(kiosk.top<HomePage>(), 10000);
    }

    QList<QStringList> rows(const QString &file)
    {
        QList<QStringList> out;
        {
            // A separate named connection, so reading does not touch the journal writer's own
            // connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
            db.setDatabaseName(file);
            db.open();
            // The last column gives 1 when the visit has an end time and 0 when it does not.
            QSqlQuery q(QStringLiteral("SELECT outcome, stage, photo, sheet, ended_at IS NOT NULL FROM visits ORDER BY id"), db);
            while (q.next())
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
        }
        // The inner block destroys the query and handle first; removeDatabase while they still
        // exist would leave the connection in use.
        QSqlDatabase::removeDatabase(QStringLiteral("read"));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Captures this so the handler sees the current uploadStatus on every upload.
        booth = std::make_unique<HttpTestServer>([this](const HttpRequest &r) {
            if (r.path().endsWith(QLatin1String("mirror_details")))
                return HttpReply::json(200, R"({"code":200,"data":{"id":1,"order":{"id":7}}})");
            if (r.path().endsWith(QLatin1String("add_order_details")))
                return uploadStatus == 200 ? HttpReply::json(200, "{\"code\":200,\"data\":{\"image\":\"https:\\/\\/u.example.com\\/K.png\"}}")
                                           : HttpReply::json(uploadStatus, R"({"message":"down"})");
            return HttpReply::json(200, R"({"code":200,"data":"QR"})");
        });
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), booth->baseUrl()}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));
        photo = dir.filePath(QStringLiteral("photo.png"));
        QImage shot(108, 192, QImage::Format_RGB32);
        shot.fill(Qt::darkGreen);
        QVERIFY(shot.save(photo));
        printed = dir.filePath(QStringLiteral("printed.txt"));
        QFile script(dir.filePath(QStringLiteral("print.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        printExit = dir.filePath(QStringLiteral("print-exit"));
        // The script logs its argument, reads its exit code from printExit or uses 0, and on a
        // non-zero code writes "printer jammed" to stderr; with 3 in the file it exits 3.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\ncode=$(cat '%2' 2>/dev/null || echo 0)\n"
                                    "[ \"$code\" = 0 ] || echo 'printer jammed' >&2\nexit $code\n")
                         .arg(printed, printExit)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    void visitsBecomeRows()
    {
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        JournalWriter journal;
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        // Status follows the journal, so it learns whether the journal is up.
        status.follow(&journal);
        QSignalSpy opened(&journal, &JournalWriter::opened);
        journal.open(file);
        // The journal is open before any visit starts, so every visit gets a row.
        QVERIFY(opened.wait());
        KioskFixture kiosk(QSize(1080, 1920), print(), OrderProvider::Timing{5000, 20, 10});
        VisitTracker tracker(kiosk.stack, &journal, &status);
        // The attract screen starts the first visit.
        navP(new HomePage);
        QCOMPARE(status.snapshot().screen, QStringLiteral("attract"));

        acceptAPhoto(kiosk); // printed
        // The next upload answers 500, so that visit fails at the upload stage.
        uploadStatus = 500;
        acceptAPhoto(kiosk); // failed at the upload
        uploadStatus = 200;
        QFile exit(printExit);
        QVERIFY(exit.open(QIODevice::WriteOnly));
        exit.write("3");
        exit.close();
        acceptAPhoto(kiosk); // the printer refused it; the visitor is home all the same
        // Removing the file makes later prints exit 0 again.
        QFile::remove(printExit);
        navP(new SelectGender);
        QCOMPARE(status.snapshot().screen, QStringLiteral("gender"));
        // Home is reached with no photo taken, which ends the visit as "left".
        navPARU(new HomePage); // walked away
        QCOMPARE(status.snapshot().screen, QStringLiteral("attract"));
        navP(new SelectGender);
        tracker.interrupt(); // the kiosk is being stopped

        // Rows are written asynchronously; reading before the queue drains would miss some.
        QTRY_COMPARE(journal.pending(), 0);
        const auto r = rows(file);
        // Five visits: printed, upload failure, print failure, left and interrupted.
        QCOMPARE(r.size(), 5);
        QCOMPARE(r[0].mid(0, 3), (QStringList{"printed", "", photo}));
        QVERIFY(r[0][3].contains(QLatin1String("Ssscreenshot_")));
        QCOMPARE(r[1].mid(0, 3), (QStringList{"failed", "upload", photo}));
        QCOMPARE(r[2].mid(0, 3), (QStringList{"failed", "print", photo}));
        QVERIFY(r[2][3].contains(QLatin1String("Ssscreenshot_")));
        QCOMPARE(r[3].mid(0, 3), (QStringList{"left", "", ""}));
        QCOMPARE(r[4].mid(0, 3), (QStringList{"interrupted", "", ""}));
        // Every visit, the interrupted one included, was given an end time.
        for (const QStringList &row : r)
            QCOMPARE(row[4], QStringLiteral("1"));
        const KioskSnapshot s = status.snapshot();
        QCOMPARE(s.visits->value(QStringLiteral("printed")), 1);
        QCOMPARE(s.visits->value(QStringLiteral("failed")), 2);
        QCOMPARE(s.visits->value(QStringLiteral("interrupted")), 1);
        QCOMPARE(s.failures->value(QStringLiteral("upload")), 1);
        QCOMPARE(s.failures->value(QStringLiteral("print")), 1);
        // The script's exit code and stderr text make up the last error.
        QVERIFY(s.lastError && s.lastError->second.startsWith(QLatin1String("print program exit code 3: printer jammed")));
    }

    // A capture that gives no photo leaves the visitor on the try-on page and is a failure
    // of its own in the journal, tied to the visit.
    void failedCaptureIsJournalled()
    {
        const QString file = dir.filePath(QStringLiteral("capture.sqlite"));
        JournalWriter journal;
        // No wait for the open; the test later waits for the queue to drain before reading.
        journal.open(file);
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        status.setHistory(false, {}, {});
        KioskFixture kiosk;
        VisitTracker tracker(kiosk.stack, &journal, &status);
        navP(new HomePage);
        navP(new SelectGender);
        CameraPage::Options o;
        o.browser = false;
        // Short veil and tick keep the capture quick.
        o.veilMs = 10;
        o.tickMs = 10;
        o.photoDir = dir.filePath(QStringLiteral("photos"));
        // /bin/false exits non-zero, so the capture produces no photo.
        o.captureProgram = QStringLiteral("/bin/false");
        auto *camera = new CameraPage(QStringLiteral("x"), o);
        navP(camera);
        QTRY_VERIFY(!camera->state().isLoading);
        QSignalSpy failed(camera, &CameraPage::captureFailed);
        camera->decreaseCount();
        QVERIFY(failed.wait());
        // The failed capture leaves the visitor on the camera page.
        QCOMPARE(kiosk.stack->top(), camera);
        QCOMPARE(status.snapshot().failures->value(QStringLiteral("capture")), 1);
        QTRY_COMPARE(journal.pending(), 0);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("capture"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT visit, stage FROM failures"), db);
        QVERIFY(q.next());
        // Visit 1 is the only visit in this fresh journal, so the failure is tied to it.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("capture"));
        // The query is finished, the connection closed and the handle dropped before
        // removeDatabase, so the connection is no longer in use.
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("capture"));
    }

    void aJournalThatCannotBeWrittenDoesNotStopAVisit()
    {
        // Removing the log first means its existence below proves this visit printed.
        QFile::remove(printed);
        JournalWriter journal;
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        status.follow(&journal);
        QSignalSpy opened(&journal, &JournalWriter::opened);
        // No file can be created under /dev/null, so opening fails, yet opened is still emitted.
        journal.open(QStringLiteral("/dev/null/journal.sqlite"));
        QVERIFY(opened.wait());
        KioskFixture kiosk(QSize(1080, 1920), print(), OrderProvider::Timing{5000, 20, 10});
        VisitTracker tracker(kiosk.stack, &journal, &status);
        navP(new HomePage);
        acceptAPhoto(kiosk);
        // The visit printed even though the journal could not be opened.
        QVERIFY(QFile::exists(printed));
        // Counted from this run on, the journal being gone.
        QCOMPARE(status.snapshot().visits->value(QStringLiteral("printed")), 1);
        // Status reports the journal as down.
        QCOMPARE(status.snapshot().journalUp, false);
    }
};

// QTEST_MAIN builds a full QApplication, which the widget pages need.
QTEST_MAIN(TestVisitTracker)
#include "test_visit_tracker.moc"
