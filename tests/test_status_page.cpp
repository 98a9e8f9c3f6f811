// The operator's page in a real browser: the endpoint with a real journal file, opened in
// Debian's headless Chromium; the rendered DOM says what the journal and /metrics say, the
// chart's bars per hour match the journal's rows, text from outside shows as text, and the
// page goes with headers that let nothing load or run. STATUS_PAGE_SHOTS=DIR also writes
// phone-sized and desktop-sized screenshots there.
#include "operator/journal.h"
#include "operator/journal_writer.h"
#include "operator/kiosk_status.h"
#include "operator/page_headers.h"
#include "operator/redaction.h"
#include "operator/status_page.h"
#include "operator/status_server.h"
#include "support/fixed_printer.h"
#include "support/http_test_server.h"
#include "visit_names.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One row as the test writes it: started this many minutes ago, ended a minute later.
struct Row {
    // The visit started this many minutes before the test's now and is ended 30 s after its start.
    int minutesAgo;
    // This is the outcome name as the journal stores it. Stage and detail stay empty in the rows
    // that carry no failure.
    QString outcome;
    QString stage;
    QString detail;
};
}

class TestStatusPage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Runs headless Chromium on address without blocking the event loop the endpoint
    // answers on; its standard output.
    QByteArray chromium(const QStringList &extra, const QString &address)
    {
        // An empty path when chromium is not installed. The caller then gets no output and fails
        // on it.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (program.isEmpty())
            return {};
        QProcess browser;
        // The profile lives in the test's temporary directory and goes with it. The other switches
        // keep the browser from doing network work of its own beside the page.
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                         QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium"))};
        // Chromium opens the address, which comes after all the switches, as its page.
        browser.start(program, args + extra + QStringList{address});
        if (!browser.waitForStarted(10000))
            return {};
        // qWaitFor keeps the event loop turning, so the StatusServer in this process can answer
        // the browser while the test waits. After 60 s the call gives up with empty output.
        if (!QTest::qWaitFor([&browser] { return browser.state() == QProcess::NotRunning; }, 60000))
            return {};
        // Only standard output is returned; with --dump-dom that is the rendered page.
        return browser.readAllStandardOutput();
    }

private Q_SLOTS:
    // Paths in console lines, as the kiosk meets them on Windows and Linux: no part of a
    // name reaches the page, whatever it holds; what is not a path stays.
    void redactionHoldsForAnyPath_data()
    {
        // Each row pairs a raw console line with exactly what redacted() must return for it.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        const QString file = QStringLiteral("[file]");
        QTest::newRow("drive, spaces") << "C:/Users/Booth One/Pictures/x.png" << file;
        QTest::newRow("drive, backslashes, then text") << "capture: C:\\Users\\Booth One\\Pictures\\x.png: not written"
                                                       << "capture: [file]: not written";
        QTest::newRow("UNC") << "\\\\booth-nas\\photos\\Booth One\\x.png" << file;
        // Here the word after the path goes with it, while other rows keep whatever follows a
        // colon or a bracket.
        QTest::newRow("UNC with slashes") << "copy to //booth-nas/photos/x.png failed" << "copy to [file]";
        QTest::newRow("non-ASCII") << "/home/kiosk/Фото/снимок 1.png" << file;
        QTest::newRow("file address, escaped") << "open file:///C:/Users/Booth%20One/x.png" << "open [file]";
        QTest::newRow("file address, spaces") << "open file:///home/k/My Photos/x.png (gone)" << "open [file] (gone)";
        QTest::newRow("home") << "~/mirror/Booth One/x.png" << file;
        QTest::newRow("quoted") << "lp: \"/var/lib/mirror kiosk/x.png\" not found" << "lp: \"[file]\" not found";
        QTest::newRow("print error") << "print program exit code 1: lp: Error - /tmp/a b.png: No such file"
                                     << "print program exit code 1: lp: Error - [file]: No such file";
        QTest::newRow("path then address") << "/root/mirror/x.png https://u.example.com/KEY.png" << "[file] [address]";
        QTest::newRow("address") << "order_details unknown: https://u.example.com/KEY.png" << "order_details unknown: [address]";
        // A host and port with nothing after them stay as they are. The row where a path follows
        // the port becomes [address].
        QTest::newRow("not paths") << "status/listen: 127.0.0.1:9180 and/or 12/16 at 10:00" << "status/listen: 127.0.0.1:9180 and/or 12/16 at 10:00";
        QTest::newRow("path right after a colon") << "Screenshot saved to:/var/lib/mirror-kiosk/x.png" << "Screenshot saved to:[file]";
        QTest::newRow("relative path") << "no photo to preview: photos/x.png was not written" << "no photo to preview: [file] was not written";
        QTest::newRow("address without a scheme") << "upload to booth.example.com/api/x.png failed" << "upload to [address] failed";
        QTest::newRow("address without a scheme, IPv4 and port") << "GET 10.0.0.5:8780/photos/KEY.png: 404" << "GET [address]: 404";
        QTest::newRow("closing bracket after a path") << "error (cannot open /home/k/Booth One/x.png) again" << "error (cannot open [file]) again";
    }

    void redactionHoldsForAnyPath()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        const QString out = redacted(line);
        QCOMPARE(out, shown);
        // Whatever the expected string, no fragment of any row's folder or file names may survive.
        // Rows that never held a fragment pass this loop trivially.
        for (const char *tail : {"Booth", "One", "Pictures", "x.png", "nas", "Photos", "mirror kiosk", "a b.png"})
            QVERIFY2(!out.contains(QLatin1String(tail)), tail);
        QVERIFY(!out.contains(QStringLiteral("Фото")) && !out.contains(QStringLiteral("снимок")));
    }

    void pageTellsWhatTheJournalAndMetricsSay()
    {
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        const QDateTime now = QDateTime::currentDateTime();
        // Three visits fall in the last ten minutes, two about three hours back, one 22 h 10 min
        // back and one 30 h back. Only the last lies outside the chart's 24 hours, but /metrics
        // still counts it.
        const QList<Row> rows{
            {2, QStringLiteral("printed"), {}, {}},
            {5, QStringLiteral("printed"), {}, {}},
            {9, QStringLiteral("failed"), QStringLiteral("upload"), QStringLiteral("error (add_order_details unknown: down)")},
            {190, QStringLiteral("left"), {}, {}},
            {200, QStringLiteral("printed"), {}, {}},
            {22 * 60 + 10, QStringLiteral("abandoned"), QStringLiteral("order_details"), QStringLiteral("print run abandoned")},
            {30 * 60, QStringLiteral("printed"), {}, {}},
            {1, QStringLiteral("interrupted"), {}, {}},
        };
        const QString hostile = QStringLiteral("Error: <script>document.title='owned'</script> \"quoted\" 'single' "
                                               "/root/mirror/20261216T101010123.png https://u.example.com/KEY.png");
        {
            Journal journal;
            QVERIFY(journal.open(file));
            for (const Row &r : rows) {
                qint64 visit = 0;
                const QDateTime started = now.addSecs(-60LL * r.minutesAgo);
                // startVisit fills in the new row's id, which endVisit needs in order to close
                // that row.
                journal.startVisit(started, &visit);
                journal.endVisit(visit, r.outcome, r.stage, r.detail, started.addSecs(30));
            }
            // A capture-stage failure tied to no visit (id 0). It is the capture count of 1 on the
            // page, and its text carries markup, a photo path and an address.
            journal.recordFailure(0, QStringLiteral("capture"), hostile, now.addSecs(-20));
        }
        // What the chart and today's table should show, from the rows themselves.
        const QDateTime hourNow(now.date(), QTime(now.time().hour(), 0));
        const QDateTime firstHour = hourNow.addSecs(-23 * 3600);
        QMap<QString, QMap<QString, int>> perHour;
        QMap<QString, int> today;
        for (const Row &r : rows) {
            const QDateTime started = now.addSecs(-60LL * r.minutesAgo);
            if (started >= firstHour)
                perHour[QDateTime(started.date(), QTime(started.time().hour(), 0)).toString(QStringLiteral("yyyy-MM-ddTHH"))][r.outcome] += 1;
            // Today's table counts a visit by its end, start plus 30 s. Computing the expectation
            // the same way keeps the test right whatever time it runs, near midnight too.
            if (started.addSecs(30).date() == now.date())
                today[r.outcome] += 1;
        }

        JournalWriter writer;
        auto printer = std::make_shared<FixedPrinter>();
        printer->state.known = true;
        printer->state.state = QStringLiteral("stopped");
        printer->state.accepting = true;
        // A known but stopped printer, a reason carrying markup and a ribbon at 7 % together make
        // the headline say the kiosk is not ready.
        printer->state.reasons = {QStringLiteral("media-empty-error"), QStringLiteral("<img src=x onerror=\"document.title='owned'\">")};
        printer->state.markers = {{QStringLiteral("Ribbon"), 7}, {QStringLiteral("Paper"), 64}};
        // The arguments are the printer name, the photo folder and a minimum free space of 500 MiB
        // (500 << 20 bytes).
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 500LL << 20}, printer);
        // follow comes before open, so the status sees the writer come up. The QTRY lines then
        // wait for that and for the first printer reading.
        status.follow(&writer);
        writer.open(file);
        status.setScreen(QStringLiteral("tryon"));
        QTRY_VERIFY(writer.isUp());
        QTRY_VERIFY(status.snapshot().printer.known);
        // The page's journal summary is asked of the writer through this callback, which hands
        // done on to readSummary.
        StatusServer server(status.board(), [&writer](StatusServer::SummaryDone done) { writer.readSummary(std::move(done)); });
        // Port 0 lets the system pick a free port, and port() then reports the one picked.
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());

        // The headers, over plain HTTP.
        QNetworkAccessManager http;
        QNetworkReply *reply = http.get(QNetworkRequest(QUrl(address)));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/html; charset=utf-8"));
        // Every header that pageHeaders() lists must come back unchanged. The policy is then also
        // pinned as a literal: no scripts, only inline styles and data: images.
        for (const auto &[name, value] : pageHeaders())
            QCOMPARE(reply->rawHeader(name), value);
        QCOMPARE(reply->rawHeader("Content-Security-Policy"), QByteArray("default-src 'none'; style-src 'unsafe-inline'; img-src data:"));
        reply->deleteLater();
        // Sending anything to the page is refused with 405.
        QNetworkReply *post = http.post(QNetworkRequest(QUrl(address)), QByteArray("x"));
        QTRY_VERIFY(post->isFinished());
        QCOMPARE(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
        post->deleteLater();

        // --dump-dom prints the DOM after the browser has parsed the page, so escaping is judged
        // as a browser sees it.
        const QString dom = QString::fromUtf8(chromium({QStringLiteral("--dump-dom")}, address));
        if (dom.isEmpty())
            QFAIL("no DOM from chromium (tools/install-deps.sh installs it)");

        // The headline and why.
        QVERIFY2(dom.contains(QLatin1String("<header id=\"headline\" class=\"bad\"><h1>Not ready for visitors</h1>")), qPrintable(dom.left(3000)));
        QVERIFY(dom.contains(QLatin1String("Ribbon low: 7 %")));
        // The printer's reasons follow its state, joined by commas. The markup in the second
        // reason arrives escaped.
        QVERIFY(dom.contains(QLatin1String("Printer not ready: stopped, media-empty-error, &lt;img src=x onerror=\"document.title='owned'\"&gt;")));
        // Text from outside is text: no element of its own, the title untouched.
        QVERIFY(!dom.contains(QLatin1String("<script")));
        QVERIFY(!dom.contains(QLatin1String("<img")));
        QVERIFY(!dom.contains(QLatin1String("<title>owned")));
        // In the failure text the markup is escaped, the quotes are kept, and the path and address
        // become [file] and [address].
        QVERIFY(dom.contains(QLatin1String("Error: &lt;script&gt;document.title='owned'&lt;/script&gt; \"quoted\" 'single' [file] [address]")));
        // No path of a photo, no address with an order's picture.
        QVERIFY(!dom.contains(QLatin1String("/root/mirror")));
        QVERIFY(!dom.contains(QLatin1String("KEY.png")));

        // Today's numbers, as the rows say.
        for (const QString &outcome : Visit::outcomeNames()) {
            // The lazy match takes the first count cell after each outcome's row. Outcomes with no
            // rows must show 0, which is what today.value returns.
            const QRegularExpression cell(QStringLiteral("<tr data-outcome=\"%1\">.*?<td class=\"n\">(\\d+)</td>").arg(outcome));
            const auto m = cell.match(dom);
            QVERIFY2(m.hasMatch(), qPrintable(outcome));
            QCOMPARE(m.captured(1).toInt(), today.value(outcome));
        }
        const auto captures = QRegularExpression(QStringLiteral("<tr data-stage=\"capture\">.*?<td class=\"n\">(\\d+)</td>")).match(dom);
        // This comes from the one recordFailure call; the visits that failed at upload and
        // order_details are other stages.
        QCOMPARE(captures.captured(1).toInt(), 1);

        // The chart: every hour's bars as the rows say, nothing else.
        QMap<QString, QMap<QString, int>> drawn;
        int hours = 0;
        // The lazy inner part stops at the first </g>, so this reads hour groups that hold no
        // nested groups.
        const QRegularExpression group(QStringLiteral("<g class=\"hour\" data-hour=\"([^\"]+)\">(.*?)</g>"));
        for (auto it = group.globalMatch(dom); it.hasNext();) {
            const auto g = it.next();
            ++hours;
            const QRegularExpression bar(QStringLiteral("<rect data-outcome=\"(\\w+)\" data-count=\"(\\d+)\""));
            for (auto b = bar.globalMatch(g.captured(2)); b.hasNext();) {
                const auto r = b.next();
                // Only drawn bars enter the map. Matching perHour therefore also means that no bar
                // is drawn for an outcome with no visits in that hour.
                drawn[g.captured(1)][r.captured(1)] = r.captured(2).toInt();
            }
        }
        // One group for each slot from firstHour to the current hour, empty ones included.
        QCOMPARE(hours, 24);
        QCOMPARE(drawn, perHour);

        // The printer and the kiosk.
        QVERIFY(dom.contains(QLatin1String("<dd id=\"printer-name\">korvi</dd>")));
        QVERIFY(dom.contains(QLatin1String("data-marker=\"Ribbon\" data-level=\"7\"")));
        QVERIFY(dom.contains(QLatin1String("<dd id=\"screen\">tryon</dd>")));
        QVERIFY(dom.contains(QLatin1String("<dd id=\"journal\">up</dd>")));

        // /metrics counts the whole journal, the page today's part of it: both from the rows.
        QNetworkReply *metrics = http.get(QNetworkRequest(QUrl(address + QStringLiteral("metrics"))));
        QTRY_VERIFY(metrics->isFinished());
        const QByteArray text = metrics->readAll();
        metrics->deleteLater();
        // The 4 printed visits are the rows 2, 5 and 200 minutes back and the one 30 h back, which
        // the chart and today's table both leave out.
        QVERIFY(text.contains("\nmirror_visits_total{outcome=\"printed\"} 4\n"));
        QVERIFY(text.contains("\nmirror_failures_total{stage=\"capture\"} 1\n"));
        QVERIFY(text.contains("\nmirror_printer_marker_level_percent{marker=\"Ribbon\"} 7\n"));

        // Screenshots are taken only when asked for, and what chromium returns for them is not
        // checked.
        const QString shots = qEnvironmentVariable("STATUS_PAGE_SHOTS");
        if (!shots.isEmpty()) {
            chromium({QStringLiteral("--window-size=390,1400"), QStringLiteral("--hide-scrollbars"),
                      QStringLiteral("--screenshot=") + shots + QStringLiteral("/status-phone.png")},
                     address);
            chromium({QStringLiteral("--window-size=1280,1300"), QStringLiteral("--hide-scrollbars"),
                      QStringLiteral("--screenshot=") + shots + QStringLiteral("/status-desktop.png")},
                     address);
        }
    }

    // The printer part from the real print system: the queue the kiosk prints to, as CUPS
    // tells it, on the page a browser renders.
    void realQueueShowsOnThePage()
    {
        // The queue comes from KIOSK_PRINTER, or is korvi when that is unset.
        const QString queue = qEnvironmentVariable("KIOSK_PRINTER", QStringLiteral("korvi"));
        std::shared_ptr<const PrinterProbe> probe = PrinterProbe::make();
        const PrinterState told = probe->read(queue);
        // Without a readable queue the test is skipped rather than failed.
        if (!told.known)
            QSKIP("no CUPS queue to read (the test set-up makes one)");
        KioskStatus status({queue, dir.path(), 1}, probe);
        // The spy exists before the wait, so the first readingsDone is not missed.
        QSignalSpy read(&status, &KioskStatus::readingsDone);
        QVERIFY(read.wait());
        // No summary callback is given, since only the printer part is checked.
        StatusServer server(status.board(), {});
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        const QString dom = QString::fromUtf8(chromium({QStringLiteral("--dump-dom")}, QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
        QVERIFY(dom.contains(QStringLiteral("<dd id=\"printer-name\">%1</dd>").arg(queue)));
        QVERIFY(dom.contains(QStringLiteral("<dd id=\"printer-state\">%1</dd>").arg(told.state)));
        QVERIFY(dom.contains(QStringLiteral("<dd id=\"printer-accepting\">%1</dd>").arg(told.accepting ? QStringLiteral("yes") : QStringLiteral("no"))));
        // The page must show what the probe read directly, with the reasons joined by ", ".
        QVERIFY(dom.contains(QStringLiteral("<dd id=\"printer-reasons\">%1</dd>").arg(told.reasons.join(QLatin1String(", ")))));
    }

    // A kiosk with nothing wrong says so, and says nothing it does not know.
    void readyKioskSaysSo()
    {
        auto printer = std::make_shared<FixedPrinter>();
        printer->state.known = true;
        printer->state.state = QStringLiteral("idle");
        printer->state.accepting = true;
        // A single reason "none" counts as no reason, as the empty problems list below shows.
        printer->state.reasons = {QStringLiteral("none")};
        KioskSnapshot s;
        s.printer = printer->read(QStringLiteral("korvi"));
        s.journalUp = true;
        // 10 GiB free against a 500 MiB minimum.
        s.diskFreeBytes = 10LL << 30;
        s.diskMinFreeBytes = 500LL << 20;
        QCOMPARE(StatusPage::problems(s, s.diskMinFreeBytes), QStringList());
        const QString page = QString::fromUtf8(StatusPage::html(s, QDateTime::currentDateTime()));
        QVERIFY(page.contains(QLatin1String("class=\"ok\"><h1>Ready for visitors</h1>")));
        QVERIFY(page.contains(QLatin1String("The journal has not been read.")));
        // The order service failing its last runs, a low disk and a down journal each say so.
        s.journal = JournalSummary{};
        s.journal->lastRuns = {{QStringLiteral("failed"), QStringLiteral("upload")}, {QStringLiteral("abandoned"), QStringLiteral("order_details")},
                               {QStringLiteral("failed"), QStringLiteral("order")}};
        s.diskFreeBytes = 100LL << 20;
        s.journalUp = false;
        // The problems come in this order: disk, then the order service, then the journal.
        QCOMPARE(StatusPage::problems(s, s.diskMinFreeBytes),
                 (QStringList{QStringLiteral("Disk low: 100 MB free, below 500 MB"), QStringLiteral("The order service failed the last 3 print runs"),
                              QStringLiteral("Visit journal down: counts are this run's only")}));
        // One run failing at print instead is enough to drop the order-service message.
        s.journal->lastRuns.first() = {QStringLiteral("failed"), QStringLiteral("print")};
        QVERIFY(!StatusPage::problems(s, s.diskMinFreeBytes).join(QLatin1Char('|')).contains(QLatin1String("order service")));
        s.photoDirWritable = false;
        QVERIFY(StatusPage::problems(s, s.diskMinFreeBytes).contains(QStringLiteral("The photo folder (kiosk/photo_dir) is not writable: no photo can be taken")));
    }

    // A photo folder on a read-only mount (a unit's ProtectSystem=strict) is read as not
    // writable, though its permission bits say it is. tests/support/read_only_folder.sh
    // makes one in a mount namespace of its own and runs this with it.
    void aReadOnlyPhotoFolderIsSeen()
    {
        const QString folder = qEnvironmentVariable("READ_ONLY_FOLDER");
        if (folder.isEmpty())
            QSKIP("run by read_only_folder.sh");
        // The owner-write bit is set, so the permission bits alone would call the folder writable.
        QVERIFY(QFileInfo(folder).permissions() & QFileDevice::WriteOwner);
        KioskStatus status({QStringLiteral("korvi"), folder, 0}, std::make_shared<FixedPrinter>());
        QSignalSpy read(&status, &KioskStatus::readingsDone);
        QVERIFY(read.wait());
        QCOMPARE(status.snapshot().photoDirWritable, std::optional<bool>(false));
        // A writable temporary directory reads as true. The minimum free space is 0 in both cases.
        KioskStatus writable({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        QSignalSpy readToo(&writable, &KioskStatus::readingsDone);
        QVERIFY(readToo.wait());
        QCOMPARE(writable.snapshot().photoDirWritable, std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(TestStatusPage)
#include "test_status_page.moc"
