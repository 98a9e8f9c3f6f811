/*
 * Drives OrderProvider through whole kiosk runs against a local HttpTestServer whose answers come
 * from FakeBooth, with a shell script standing as the print program and ConsoleCapture collecting
 * the logged lines. initTestCase builds the photo, the script and the server once and points the
 * ApiHandel singleton at the server; init then resets FakeBooth, removes the record of the last
 * print and gives each test a fresh photo folder. A test usually fetches the order with getOrder,
 * calls uploadImage and waits for homePageRequested as the end of the run, reading runEnded for
 * its outcome, stage, detail and sheet. Tests that raise the transfer limit set it back to 30
 * seconds before they return.
 */
#include "order_provider.h"
#include "sheet.h"
#include "screen_metrics.h"
#include "support/http_test_server.h"

#include <QImageReader>
#include <csignal>
#include <sys/resource.h>
#include <QTemporaryDir>
#include <QtTest>

// The back-end as the chain meets it; each endpoint's answer can be swapped per test.
struct FakeBooth {
    // Default order answer: data.id is 1 and order.id is 42, the value checked through
    // mirrorOrder() and sent as the upload's order_id part.
    QByteArray order = R"({"code":200,"data":{"id":1,"order":{"id":42}}})";
    // The escaped slashes decode to an address whose text after ".com/" is "KEY.png", so the
    // details request that follows asks for image=KEY.png.
    HttpReply upload = HttpReply::json(200, "{\"code\":200,\"data\":{\"image\":\"https:\\/\\/uploads.example.com\\/KEY.png\"}}");
    // Default details answer whose data is text; the failure rows swap it for a 404 or for data
    // that is a number.
    HttpReply details = HttpReply::json(200, R"({"code":200,"data":"QR TEXT"})");
    // orderStatus and orderSilent apply only to mirror_details answers, so a test can fail or
    // stall the order fetch while upload and details keep answering.
    int orderStatus = 200;
    bool orderSilent = false;

    // Routes by the end of the path: mirror_details first, then add_order_details, and every other
    // path, /api/order_details included, gets the details answer.
    HttpReply operator()(const HttpRequest &r) const
    {
        if (r.path().endsWith(QLatin1String("mirror_details"))) {
            HttpReply reply = HttpReply::json(orderStatus, order);
            reply.silent = orderSilent;
            return reply;
        }
        if (r.path().endsWith(QLatin1String("add_order_details")))
            return upload;
        return details;
    }
};

// Each slot builds its own OrderProvider, but the server, the temporary folder and the ApiHandel
// settings live for the whole run of the class.
class TestOrderWorkflow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // A 1080 x 1920 image written once by initTestCase and never deleted by a run; several tests
    // check that it still exists afterwards.
    QString photo;
    QString printed; // what the recording print program wrote
    // Set to a fresh folder by init, so counting the sheets in it sees only the current test's
    // sheets.
    QString photoDir;
    // The server's handler calls this member through this at each request, so a test that changes
    // it changes the next answer without restarting the server.
    FakeBooth booth;
    std::unique_ptr<HttpTestServer> server;

    // The {printer} and {file} placeholders are filled in by the provider;
    // acceptedPhotoEndsOnPaper shows them arriving as "korvi" and the sheet's path.
    PrintConfig config() const
    {
        PrintConfig c;
        c.photoDir = photoDir;
        // The frame image comes from the folder named by the KIOSK_ASSETS environment variable,
        // which the test environment has to set.
        c.framePath = qEnvironmentVariable("KIOSK_ASSETS") + QStringLiteral("/frame.png");
        c.program = dir.filePath(QStringLiteral("record-print.sh"));
        c.arguments = QStringList{QStringLiteral("-d"), QStringLiteral("{printer}"), QStringLiteral("-o"), QStringLiteral("media=Custom.105x148.5mm"),
                                  QStringLiteral("-o"), QStringLiteral("fit-to-page"), QStringLiteral("{file}")};
        c.printer = QStringLiteral("korvi");
        return c;
    }

    // Fetches the order, accepts the photo and waits for the home screen: how the run ended
    // (nothing when it did not end).
    std::optional<OrderProvider::RunEnd> runToItsEnd(OrderProvider &orders)
    {
        // The order is fetched before the connect and the spy are set up, so only the run started
        // by uploadImage is recorded.
        fetchOrder(orders);
        std::optional<OrderProvider::RunEnd> end;
        connect(&orders, &OrderProvider::runEnded, this, [&end](const OrderProvider::RunEnd &e) { end = e; });
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        orders.uploadImage(photo);
        if (!home.wait(10000))
            return std::nullopt;
        // end stays empty if home was requested without a runEnded signal, and the callers'
        // QVERIFY(end) catches that.
        return end;
    }

    // Short timings for tests; other tests pass 300 or 200 as the first value, or set
    // printTimeoutMs and failurePauseMs by name.
    static OrderProvider::Timing quick() { return OrderProvider::Timing{5000, 20, 10}; }

    // Counts over every request the server has seen since initTestCase, so callers compare against
    // a count taken first; a suffix of "order_details" would also match add_order_details.
    int requestsTo(const QString &endpoint) const
    {
        int n = 0;
        for (const HttpRequest &r : server->requests())
            n += r.path().endsWith(endpoint) ? 1 : 0;
        return n;
    }

    void fetchOrder(OrderProvider &orders)
    {
        // QSignalSpy::wait without an argument waits up to five seconds for changed, which arrives
        // after a fetch that succeeds.
        QSignalSpy changed(&orders, &OrderProvider::changed);
        orders.getOrder();
        QVERIFY(changed.wait());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Screen metrics are fixed at 1080 x 1920 at scale 1, the size the sheet checks further
        // down depend on.
        ScreenMetrics::set(1080, 1920, 1.0);
        photo = dir.filePath(QStringLiteral("20240501T134512345678.png"));
        QImage shot(1080, 1920, QImage::Format_RGB32);
        shot.fill(QColor(30, 120, 200));
        QVERIFY(shot.save(photo));
        printed = dir.filePath(QStringLiteral("printed.txt"));
        QFile script(dir.filePath(QStringLiteral("record-print.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script prints each argument on its own line into printed, writes a warning to
        // standard error and exits 0, so one run shows both the arguments and how a warning is
        // logged.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho 'paper is low' >&2\nexit 0\n").arg(printed).toUtf8());
        script.close();
        // Without the owner's execute bit the script could not be started, and every print would
        // end as in the noPrinter row.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        server = std::make_unique<HttpTestServer>([this](const HttpRequest &r) { return booth(r); });
        // Only the base address is set here; setTransferLimit rebuilds the same settings with a
        // timeout added.
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), server->baseUrl()}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));
    }

    void init()
    {
        // Puts every answer back to its default, including silent flags, so no test's changed
        // answers reach the next one.
        booth = FakeBooth{};
        // After this, the file existing means the current test reached the print program.
        QFile::remove(printed);
        // A random name per test keeps sheets written by earlier tests out of the entryList
        // counts.
        photoDir = dir.filePath(QStringLiteral("photos-%1").arg(QRandomGenerator::global()->generate()));
        QVERIFY(QDir().mkpath(photoDir));
    }

    void acceptedPhotoEndsOnPaper()
    {
        OrderProvider orders(config(), quick());
        ConsoleCapture console;
        fetchOrder(orders);
        QCOMPARE(orders.mirrorOrder()->orderId.value_or(0), 42);
        // Fetching logs exactly these three lines in this order, with the order shown as
        // MirrorOrder(orderId: 42).
        QCOMPARE(console.lines, (QStringList{"tovik_order2", "MirrorOrder(orderId: 42)", "tovik_order"}));

        QSignalSpy printing(&orders, &OrderProvider::printingPageRequested);
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        // Taken right before uploadImage, this count is the index of the upload request and also
        // lets the test check that no request is sent synchronously.
        const qsizetype before = server->requests().size();
        orders.uploadImage(photo);
        // The printing screen comes first, before any request is made.
        QCOMPARE(printing.count(), 1);
        QCOMPARE(server->requests().size(), before);
        QVERIFY(home.wait(10000));
        QCOMPARE(home.count(), 1);
        QVERIFY(!console.lines.contains(QStringLiteral("error")));

        // The first request of the run is the multipart upload: order_id with the text 42, then
        // image carrying the photo file's bytes unchanged.
        const HttpRequest &upload = server->requests()[before];
        const auto parts = parseMultipart(upload.headers.value("content-type"), upload.body);
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts[0].headers.value("content-disposition").contains("name=\"order_id\""));
        QCOMPARE(parts[0].data, QByteArray("42"));
        QVERIFY(parts[1].headers.value("content-disposition").contains("name=\"image\""));
        QFile original(photo);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(parts[1].data, original.readAll());
        // The run's last request carries the key taken from the upload answer, KEY.png.
        QCOMPARE(server->requests().constLast().target, QByteArray("/api/order_details?image=KEY.png"));

        const QStringList sheets = QDir(photoDir).entryList({QStringLiteral("Ssscreenshot_*.png")});
        QCOMPARE(sheets.size(), 1);
        // Sheet names hold date and time down to the second, with dashes in place of colons, for
        // example Ssscreenshot_2026-12-16T04-05-06.png.
        QVERIFY(QRegularExpression(QStringLiteral("^Ssscreenshot_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.png$")).match(sheets[0]).hasMatch());
        const QString sheet = QDir(photoDir).filePath(sheets[0]);
        // The sheet is 1080 x 1523 pixels for the 1080 x 1920 screen set in initTestCase.
        QCOMPARE(QImageReader(sheet).size(), QSize(1080, 1523));
        QFile args(printed);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // A warning of a print program that took the job is for the operator.
        QVERIFY(console.lines.contains(QStringLiteral("print program exit code 0")));
        QVERIFY(console.lines.contains(QStringLiteral("print program error output: paper is low")));
        // Splitting on newlines rebuilds the argument list the script received; the last argument
        // is the full path of the sheet that was written.
        QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"-d", "korvi", "-o", "media=Custom.105x148.5mm", "-o", "fit-to-page", sheet}));
        QVERIFY(QFile::exists(photo));
    }

    void imageKey_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("one") << QStringLiteral("https://cdn.example.com/a/b.png") << QStringLiteral("a/b.png") << true;
        QTest::newRow("two") << QStringLiteral("https://x.com/k1.com/k2") << QStringLiteral("k1") << true;
        QTest::newRow("ends with it") << QStringLiteral("https://x.com/") << QString() << true;
        QTest::newRow("none") << QStringLiteral("https://x.org/k") << QString() << false;
    }

    void imageKey()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QFETCH(bool, found);
        const auto got = OrderProvider::imageKey(address);
        QCOMPARE(got.has_value(), found);
        if (found)
            QCOMPARE(*got, key);
    }

    // Each row breaks one step of the chain; an empty line only asks that something was logged,
    // and a refused request logs the line "error".
    void failuresReturnHomeWithoutPrinting_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("line");
        QTest::newRow("upload refused") << "upload500" << "error";
        QTest::newRow("upload answer without image") << "uploadShape" << "upload data has no \"image\" text";
        QTest::newRow("upload answer without .com/") << "noCom" << "the upload answer has no \".com/\": https://uploads.example.org/KEY.png";
        QTest::newRow("order details refused") << "details404" << "error";
        QTest::newRow("order details not text") << "detailsShape" << "order details data is not text";
        QTest::newRow("unreadable photo") << "noPhoto" << "cannot read the photo /nonexistent/photo.png";
        QTest::newRow("sheet cannot be written") << "noFolder" << "";
        QTest::newRow("print program cannot start") << "noPrinter" << "";
    }

    void failuresReturnHomeWithoutPrinting()
    {
        QFETCH(QString, what);
        QFETCH(QString, line);
        // Each case changes only the answer, path or setting it names, leaving the rest of the
        // chain as in the working run.
        PrintConfig c = config();
        QString path = photo;
        if (what == QLatin1String("upload500"))
            booth.upload = HttpReply::json(500, R"({"message":"down"})");
        else if (what == QLatin1String("uploadShape"))
            booth.upload = HttpReply::json(200, R"({"code":200,"data":{}})");
        else if (what == QLatin1String("noCom"))
            booth.upload = HttpReply::json(200, "{\"code\":200,\"data\":{\"image\":\"https:\\/\\/uploads.example.org\\/KEY.png\"}}");
        else if (what == QLatin1String("details404"))
            booth.details = HttpReply::json(404, R"({"message":"gone"})");
        else if (what == QLatin1String("detailsShape"))
            booth.details = HttpReply::json(200, R"({"code":200,"data":5})");
        else if (what == QLatin1String("noPhoto"))
            path = QStringLiteral("/nonexistent/photo.png");
        else if (what == QLatin1String("noFolder"))
            c.photoDir = dir.filePath(QStringLiteral("missing/folder"));
        else if (what == QLatin1String("noPrinter"))
            c.program = dir.filePath(QStringLiteral("no-such-print-program"));

        OrderProvider orders(c, quick());
        fetchOrder(orders);
        // The capture starts after the fetch, so only lines from the failing run are checked.
        ConsoleCapture console;
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        orders.uploadImage(path);
        QVERIFY(home.wait(10000));
        // The extra 50 ms lets a second homePageRequested arrive and be counted before the count
        // is checked.
        QTest::qWait(50);
        QCOMPARE(home.count(), 1);
        QVERIFY(!QFile::exists(printed));
        if (!line.isEmpty())
            QVERIFY2(console.lines.contains(line), qPrintable(console.lines.join(QLatin1Char('|'))));
        else
            QVERIFY(!console.lines.isEmpty());
        QVERIFY(QFile::exists(photo));
    }

    void uploadWithoutAnOrderFetchesItOnce()
    {
        // Every order fetch fails from here until the status is set back to 200 further down.
        booth.orderStatus = 500;
        OrderProvider orders(config(), quick());
        ConsoleCapture console;
        orders.getOrder();
        QTRY_VERIFY(console.lines.contains(QStringLiteral("error")));
        QVERIFY(!orders.mirrorOrder());

        // Still no order: the chain ends without an upload.
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        const int uploads = requestsTo(QStringLiteral("add_order_details"));
        const int fetches = requestsTo(QStringLiteral("mirror_details"));
        // With no stored order, uploadImage makes one more order fetch and, when that fails too,
        // ends the run without any upload.
        orders.uploadImage(photo);
        QVERIFY(home.wait());
        QCOMPARE(requestsTo(QStringLiteral("add_order_details")), uploads);
        QCOMPARE(requestsTo(QStringLiteral("mirror_details")), fetches + 1);
        QVERIFY(console.lines.contains(QStringLiteral("no order to upload the photo against")));

        // The back-end is back: the same chain fetches the order and goes on to paper.
        booth.orderStatus = 200;
        orders.uploadImage(photo);
        QTRY_VERIFY(QFile::exists(printed));
        QCOMPARE(orders.mirrorOrder()->orderId.value_or(0), 42);
    }

    void failedFetchKeepsTheEarlierOrder()
    {
        OrderProvider orders(config(), quick());
        fetchOrder(orders);
        // A fetch that fails after a good one must leave order 42 in place; the last request shows
        // the failed fetch still asked for id 1.
        booth.orderStatus = 503;
        ConsoleCapture console;
        orders.getOrder();
        QTRY_VERIFY(console.lines.contains(QStringLiteral("error")));
        QCOMPARE(orders.mirrorOrder()->orderId.value_or(0), 42);
        QCOMPARE(server->requests().constLast().target, QByteArray("/api/mirror_details?id=1"));
    }

    // The watchdog's end says what the run was waiting for.
    void watchdogEndsAStalledRun_data()
    {
        QTest::addColumn<QString>("stalled");
        QTest::newRow("upload") << "upload";
        QTest::newRow("order details") << "order_details";
    }

    // The chosen endpoint gets no answer, and a first timing value of 300 lets the run be
    // abandoned well inside the wait.
    void watchdogEndsAStalledRun()
    {
        QFETCH(QString, stalled);
        (stalled == QLatin1String("upload") ? booth.upload : booth.details).silent = true;
        OrderProvider orders(config(), OrderProvider::Timing{300, 20, 10});
        fetchOrder(orders);
        ConsoleCapture console;
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        std::optional<OrderProvider::RunEnd> end;
        connect(&orders, &OrderProvider::runEnded, this, [&end](const OrderProvider::RunEnd &e) { end = e; });
        orders.uploadImage(photo);
        QVERIFY(home.wait());
        // Waits 200 ms more so that a second home request, or a print arriving late, would be
        // seen.
        QTest::qWait(200);
        QCOMPARE(home.count(), 1);
        QVERIFY(!QFile::exists(printed));
        // Abandoning must be the last thing logged, so no step of the stalled run logs after it.
        QVERIFY(console.lines.constLast().startsWith(QLatin1String("print run abandoned")));
        QVERIFY(end);
        QCOMPARE(end->outcome, QStringLiteral("abandoned"));
        QCOMPARE(end->stage, stalled);
        booth.upload.silent = booth.details.silent = false;
    }

    // A print program that refuses the job or is ended at its limit: the visitor goes home
    // at once, as after any print, and the run is a failure at the print stage with the
    // program's words.
    void printProgramThatFailsIsAFailure_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("detail");
        QTest::newRow("refused") << "echo 'lp: Destination \"korvi\" is not accepting jobs.' >&2; exit 1"
                                 << "print program exit code 1: lp: Destination \"korvi\" is not accepting jobs.";
        QTest::newRow("hung") << "exec sleep 60" << "still running after 0.3 s: ended";
        QTest::newRow("fine") << "exit 0" << "";
    }

    // The script body differs per row; a hung program is ended after printTimeoutMs, 300 ms, which
    // the detail shows as 0.3 s.
    void printProgramThatFailsIsAFailure()
    {
        QFETCH(QString, body);
        QFETCH(QString, detail);
        QFile script(dir.filePath(QStringLiteral("failing-print.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        PrintConfig c = config();
        c.program = script.fileName();
        OrderProvider::Timing timing = quick();
        timing.printTimeoutMs = 300;
        timing.failurePauseMs = 60'000; // a failed print must not wait for it
        OrderProvider orders(c, timing);
        const auto end = runToItsEnd(orders);
        QVERIFY(end);
        QCOMPARE(end->outcome, detail.isEmpty() ? QStringLiteral("printed") : QStringLiteral("failed"));
        QCOMPARE(end->stage, detail.isEmpty() ? QString() : QStringLiteral("print"));
        // The check uses endsWith, so whatever the provider puts before the program's words does
        // not matter.
        QVERIFY2(detail.isEmpty() ? end->detail.isEmpty() : end->detail.endsWith(detail), qPrintable(end->detail));
        QVERIFY(end->sheet.contains(QLatin1String("Ssscreenshot_")));
    }

    // Two sheets in the same second (or after the clock was set back) keep both files.
    void sheetsNeverReplaceOneAnother()
    {
        const QString name = Sheet::fileName(QDateTime(QDate(2026, 12, 16), QTime(4, 5, 6)));
        // A free name comes back unchanged; once it and the -2 name exist, the next free one is
        // -3.
        QCOMPARE(Sheet::freePath(photoDir, name), QDir(photoDir).filePath(name));
        for (const QString &taken : {name, QStringLiteral("Ssscreenshot_2026-12-16T04-05-06-2.png")}) {
            QFile f(QDir(photoDir).filePath(taken));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Sheet::freePath(photoDir, name), QDir(photoDir).filePath(QStringLiteral("Ssscreenshot_2026-12-16T04-05-06-3.png")));

        // The sheets of the next half minute are there already (a clock set back): the run's
        // sheet takes a name of its own and every earlier sheet keeps its bytes.
        const QDateTime now = QDateTime::currentDateTime();
        // Sheets for now and the next 29 seconds already exist, so whatever second the run writes
        // in is taken and its sheet gets a -2 suffix.
        for (int s = 0; s < 30; ++s) {
            QFile f(QDir(photoDir).filePath(Sheet::fileName(now.addSecs(s))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier sheet");
        }
        OrderProvider orders(config(), quick());
        const auto end = runToItsEnd(orders);
        QVERIFY(end);
        QVERIFY2(end->outcome == QLatin1String("printed"), qPrintable(end->outcome + QLatin1Char(' ') + end->detail));
        QVERIFY2(end->sheet.endsWith(QLatin1String("-2.png")), qPrintable(end->sheet));
        // The sheet given a new name must still be a readable image, not an empty file.
        QVERIFY(!QImage(end->sheet).isNull());
        for (int s = 0; s < 30; ++s) {
            QFile f(QDir(photoDir).filePath(Sheet::fileName(now.addSecs(s))));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("earlier sheet"));
        }
    }

    // A back-end that takes requests and never answers, with no transfer limit to save the
    // kiosk: only dropping the requests of ended runs and replaced fetches keeps the six
    // connections Qt allows a host free for the run after the back-end heals.
    void hungRequestsOfEndedRunsAreDropped()
    {
        // A 600 s limit keeps Qt's own transfer timeout from ending the hung requests while the
        // test runs.
        setTransferLimit(600);
        booth.details.silent = true;
        booth.order = R"({"code":200,"data":{"id":1,"order":{"id":42}}})";
        // A first timing value of 200 ends each stalled run quickly, so all seven run inside the
        // waits below.
        OrderProvider orders(config(), OrderProvider::Timing{200, 0, 10});
        fetchOrder(orders);
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        // Seven runs, each leaving one unanswered details request: more than the six connections
        // Qt uses per host.
        for (int i = 1; i <= 7; ++i) {
            const int before = requestsTo(QStringLiteral("/order_details"));
            orders.uploadImage(photo);
            // The leading slash keeps add_order_details out of the count of details requests.
            QTRY_COMPARE(requestsTo(QStringLiteral("/order_details")), before + 1);
            QTRY_COMPARE(home.count(), i);
        }
        // The back-end heals; a run with time enough to print goes through.
        booth.details = FakeBooth{}.details;
        OrderProvider healed(config(), quick());
        fetchOrder(healed);
        healed.uploadImage(photo);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(printed), 10000);
        // Puts the transfer limit back to 30 seconds for the tests that follow.
        setTransferLimit(30);
    }

    void newOrderFetchReplacesAnOlderOne()
    {
        setTransferLimit(600);
        OrderProvider orders(config(), quick());
        const int before = requestsTo(QStringLiteral("mirror_details"));
        booth.orderSilent = true;
        // Seven fetches that never get an answer, each checked to reach the server before the next
        // starts.
        for (int i = 1; i <= 7; ++i) {
            orders.getOrder();
            QTRY_COMPARE(requestsTo(QStringLiteral("mirror_details")), before + i);
        }
        booth.orderSilent = false;
        QSignalSpy changed(&orders, &OrderProvider::changed);
        orders.getOrder();
        // One more fetch, now answered, must get through despite seven requests still open and
        // emit changed once.
        QVERIFY(changed.wait(10000));
        QCOMPARE(changed.count(), 1);
        setTransferLimit(30);
    }

    void hungPrintProgramIsEnded()
    {
        const QString pidFile = dir.filePath(QStringLiteral("print.pid"));
        QFile script(dir.filePath(QStringLiteral("hang-print.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // exec makes sleep replace the shell under the same process id, so the id in the file is
        // the process that has to be ended.
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        PrintConfig c = config();
        c.program = script.fileName();
        OrderProvider::Timing timing = quick();
        timing.printTimeoutMs = 300;
        OrderProvider orders(c, timing);
        fetchOrder(orders);
        ConsoleCapture console;
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        orders.uploadImage(photo);
        QVERIFY(home.wait(10000));
        QVERIFY2(console.lines.contains(QStringLiteral("print program %1 still running after 0.3 s: ended").arg(c.program)),
                 qPrintable(console.lines.join(QLatin1Char('|'))));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString proc = QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid.readAll().trimmed()));
        // The process counts as gone when its /proc entry is missing or its stat file can no
        // longer be opened.
        QTRY_VERIFY(!QFileInfo::exists(proc) || QFile(proc + QStringLiteral("/stat")).open(QIODevice::ReadOnly) == false);
    }

    // The sheet is written aside and renamed: a write that fails halfway (here the file
    // size limit, as a full disk would) leaves no half sheet for the printer or the folder.
    void failedSheetWriteLeavesNoHalfFile()
    {
        OrderProvider orders(config(), quick());
        fetchOrder(orders);
        ConsoleCapture console;
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // Going beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it
        // turns the overflow into a failed write.
        auto previous = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4 * 1024; // well below a 1080 x 1523 sheet
        setrlimit(RLIMIT_FSIZE, &small);
        orders.uploadImage(photo);
        const bool ended = home.wait(10000);
        // The limit and the signal handler are put back before any check, so a failed check cannot
        // leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        QVERIFY(ended);
        QVERIFY(!QFile::exists(printed));
        QVERIFY(std::any_of(console.lines.cbegin(), console.lines.cend(),
                            [](const QString &l) { return l.startsWith(QLatin1String("cannot write the print sheet")); }));
        // Hidden files are listed as well, so a leftover side file from the failed write would
        // also make this fail.
        QCOMPARE(QDir(photoDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    // Re-initialises ApiHandel with the same base address plus backend/timeout_seconds set to the
    // given number of seconds.
    void setTransferLimit(int seconds)
    {
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), server->baseUrl()},
                                                 {QStringLiteral("backend/timeout_seconds"), seconds}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));
    }
};

QTEST_GUILESS_MAIN(TestOrderWorkflow)
#include "test_order_workflow.moc"
