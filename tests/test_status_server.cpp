// The status endpoint over real HTTP: /metrics checked by promtool, /status as JSON, and
// nothing else answered or changed.
#include "operator/http_engine.h"
#include "operator/journal.h"
#include "operator/kiosk_status.h"
#include "operator/metrics_text.h"
#include "operator/status_json.h"
#include "operator/status_server.h"
#include "support/fixed_printer.h"
#include "support/http_test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// A plain socket from a source address of the test's choosing (any of 127/8), so that one
// "phone" can be told from another on loopback.
int connectFrom(const char *source, quint16 port)
{
    // Binding to the source with port 0 leaves the source port to the system, so several sockets
    // can share one source address.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof(from));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Returns -1 when the connect fails, closing the socket first.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    // Five-second limits in both directions make a silent server end recv and send with an error
    // instead of blocking the test.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    return fd;
}

// Everything the server sends until it closes (or 5 s of silence).
QByteArray readToEnd(int fd)
{
    QByteArray out;
    char buffer[4096];
    ssize_t n = 0;
    // The loop stops on 0, the server's close, or on -1 once 5 s pass with nothing received.
    // Everything received before that is kept.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        out.append(buffer, n);
    return out;
}

// True when the server has closed the connection (within 5 s).
bool closedByServer(int fd)
{
    char c = 0;
    // Only an orderly close gives 0; a received byte or the 5 s timeout gives false.
    return ::recv(fd, &c, 1, 0) == 0;
}

struct Answer {
    // Stays 0 when no reply came within the wait or no HTTP status was read.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};
}

class TestStatusServer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QNetworkAccessManager http;

    Answer fetch(const QByteArray &method, quint16 port, const QString &path)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        // sendCustomRequest takes any method name, including DELETE and PUT as used below.
        QNetworkReply *reply = http.sendCustomRequest(request, method);
        Answer answer;
        // The event loop turns while waiting, so the server in this process can answer. After 10 s
        // the empty Answer is returned.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return answer;
    }

private Q_SLOTS:
    void metricsAndStatusOverHttp()
    {
        // Two visits, one printed and one failed at order_details, give a count of 1 for each in
        // the metrics.
        Journal journal;
        QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))));
        qint64 visit = 0;
        journal.startVisit(QDateTime::currentDateTime(), &visit);
        journal.endVisit(visit, QStringLiteral("printed"));
        journal.startVisit(QDateTime::currentDateTime(), &visit);
        journal.endVisit(visit, QStringLiteral("failed"), QStringLiteral("order_details"), QStringLiteral("error"));
        auto printer = std::make_shared<FixedPrinter>();
        printer->state.known = true;
        printer->state.state = QStringLiteral("stopped");
        printer->state.reasons = {QStringLiteral("media-empty-error"), QStringLiteral("paused")};
        printer->state.queuedJobs = 2;
        printer->state.markers = {{QStringLiteral("Ribbon"), 7}, {QStringLiteral("Paper"), 55}};
        // A minimum free space of 1 << 60 bytes, 1152921504606846976 in the metrics below, is far
        // above any disk, so disk_low comes out true.
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 1LL << 60}, printer);
        QSignalSpy read(&status, &KioskStatus::readingsDone);
        QVERIFY(read.wait()); // the first reading, started with the status
        // The history comes from the journal's own counts. The dereferences rely on both queries
        // having returned a value.
        status.setHistory(true, *journal.visitsByOutcome(), *journal.failuresByStage());
        status.setJournalUp(true);
        status.setScreen(QStringLiteral("preview"));
        status.setLastError(QStringLiteral("error (order_details unknown: gone)"));
        StatusServer server(status.board(), {});
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));

        const Answer metrics = fetch("GET", server.port(), QStringLiteral("/metrics"));
        QCOMPARE(metrics.status, 200);
        QVERIFY(metrics.contentType.startsWith("text/plain; version=0.0.4"));
        // Each line is matched with its newline, so a value cannot match as the prefix of a longer
        // one. Outcomes and stages with no visits still appear with 0. The current screen shows 1
        // and another screen 0.
        for (const char *line : {"mirror_visits_total{outcome=\"printed\"} 1", "mirror_visits_total{outcome=\"failed\"} 1",
                                 "mirror_visits_total{outcome=\"abandoned\"} 0", "mirror_visits_total{outcome=\"left\"} 0",
                                 "mirror_failures_total{stage=\"order_details\"} 1", "mirror_failures_total{stage=\"capture\"} 0",
                                 "mirror_printer_ready 0", "mirror_printer_queued_jobs 2", "mirror_screen{screen=\"preview\"} 1",
                                 "mirror_screen{screen=\"attract\"} 0", "mirror_build_info{version=\"1.0\"} 1",
                                 "mirror_backend_last_success_timestamp_seconds 0", "mirror_visits_total{outcome=\"interrupted\"} 0",
                                 "mirror_journal_up 1", "mirror_printer_state_known 1", "mirror_disk_min_free_bytes 1152921504606846976",
                                 "mirror_printer_marker_level_percent{marker=\"Ribbon\"} 7", "mirror_printer_marker_level_percent{marker=\"Paper\"} 55"})
            QVERIFY2(metrics.body.contains(QByteArray(line) + '\n'), line);
        // Memory and free disk vary from run to run, so only a nonzero value on its own line is
        // required.
        QVERIFY(QRegularExpression(QStringLiteral("\nmirror_resident_memory_bytes [1-9]\\d*\n")).match(QString::fromUtf8(metrics.body)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\nmirror_disk_free_bytes [1-9]\\d*\n")).match(QString::fromUtf8(metrics.body)).hasMatch());

        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        // A missing promtool fails the test rather than skipping it.
        QVERIFY2(!promtool.isEmpty(), "promtool comes with the prometheus package (tools/install-deps.sh)");
        QProcess check;
        // promtool check metrics reads the exposition from standard input, and closing the write
        // channel ends that input.
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        check.write(metrics.body);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        // On failure, the message carries promtool's own output.
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());

        const Answer state = fetch("GET", server.port(), QStringLiteral("/status"));
        QCOMPARE(state.status, 200);
        const QJsonObject json = QJsonDocument::fromJson(state.body).object();
        QCOMPARE(json.value(QStringLiteral("screen")).toString(), QStringLiteral("preview"));
        const QJsonObject p = json.value(QStringLiteral("printer")).toObject();
        QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("korvi"));
        QCOMPARE(p.value(QStringLiteral("ready")).toBool(), false);
        QCOMPARE(p.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));
        // The reasons keep the order the printer gave them in.
        QCOMPARE(p.value(QStringLiteral("reasons")).toVariant().toStringList(), (QStringList{"media-empty-error", "paused"}));
        QCOMPARE(p.value(QStringLiteral("queued_jobs")).toInt(), 2);
        QCOMPARE(p.value(QStringLiteral("marker_levels_percent")).toObject(), (QJsonObject{{"Ribbon", 7}, {"Paper", 55}}));
        QCOMPARE(json.value(QStringLiteral("visits")).toObject().value(QStringLiteral("printed")).toInt(), 1);
        QCOMPARE(json.value(QStringLiteral("last_error")).toObject().value(QStringLiteral("line")).toString(),
                 QStringLiteral("error (order_details unknown: gone)"));
        QVERIFY(json.value(QStringLiteral("disk_free_bytes")).toDouble() > 0);
        QCOMPARE(json.value(QStringLiteral("disk_low")).toBool(), true); // the limit is far above any disk
        ConsoleCapture console;
        // warnIfDiskLow returns true and prints exactly one line while the console is captured.
        QVERIFY(status.warnIfDiskLow()); // what each visit's start says then
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QLatin1String("disk low: ")));
        QVERIFY(json.contains(QStringLiteral("uptime_seconds")));

        // What /status serves of an error is redacted as the page's is: the photo's place
        // is nobody's business on the booth network.
        status.setLastError(QStringLiteral("print program exit code 1: lp: Error - /var/lib/mirror-kiosk/photos/Ssscreenshot_1.png: No such file"));
        const QJsonObject again = QJsonDocument::fromJson(fetch("GET", server.port(), QStringLiteral("/status")).body).object();
        QCOMPARE(again.value(QStringLiteral("last_error")).toObject().value(QStringLiteral("line")).toString(),
                 QStringLiteral("print program exit code 1: lp: Error - [file]: No such file"));
    }

    // Stopping while page requests wait for the journal and more heads keep coming in on
    // open connections (phones refreshing the page): the engine lets them all go and stops,
    // and never suspends a request on its way out (libmicrohttpd aborts the process when it
    // is stopped with one suspended).
    void stoppingWithRequestsWaitingAndComingNeverAborts()
    {
        HttpEngine::Limits limits;
        // Both limits lie above the 250 connections made, so the caps refuse none of them.
        limits.connections = 300;
        limits.perClient = 300;
        // Twenty rounds, because where the stop lands among the arriving heads changes from run to
        // run.
        for (int round = 0; round < 20; ++round) {
            HttpEngine::Routes routes;
            // The handler never answers, so every request on "/" is still pending when the engine
            // is destroyed.
            routes.insert(QByteArrayLiteral("/"), [](const HttpEngine::Reply &) {}); // a journal that never answers
            auto engine = std::make_unique<HttpEngine>(routes, limits);
            const quint16 port = engine->start(QHostAddress::LocalHost, 0);
            QVERIFY(port != 0);
            std::vector<int> sockets;
            // Failed connections are closed and left out. The rest stay open and idle until their
            // head is sent.
            for (int i = 0; i < 250; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to = {};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0)
                    sockets.push_back(fd);
                else
                    ::close(fd);
            }
            QTest::qWait(200); // the engine has them all
            std::atomic<bool> done{false};
            // The heads go out from another thread, 100 µs apart, so they keep arriving while the
            // main thread destroys the engine.
            std::thread client([&sockets, &done] {
                const char head[] = "GET / HTTP/1.1\r\nHost: k\r\n\r\n";
                for (const int fd : sockets) {
                    if (done)
                        break;
                    (void)!::send(fd, head, sizeof(head) - 1, MSG_NOSIGNAL);
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
            // A few milliseconds let some heads in before the stop.
            QTest::qWait(5);
            engine.reset(); // aborted the process when a head came in on the way out
            // The flag is set only once the engine is gone, so heads are still being sent during
            // its destruction.
            done = true;
            client.join();
            // The sockets are closed only after the thread has joined, so it never sends on a
            // closed or reused descriptor.
            for (const int fd : sockets)
                ::close(fd);
        }
    }

    // What the kiosk does not know is left out, not exported as a number: an unknown
    // printer state (as on Windows), a photo folder that is gone, counts not read yet.
    void unknownValuesAreLeftOut()
    {
        auto printer = std::make_shared<FixedPrinter>();
        // Only the error is set; known keeps its default, as the known 0 metric below shows.
        printer->state.error = QStringLiteral("printer state is not read on this platform");
        // A folder that does not exist gives no free-space reading.
        KioskStatus status({QStringLiteral("korvi"), QStringLiteral("/nonexistent/photos"), 500LL << 20}, printer);
        QSignalSpy read(&status, &KioskStatus::readingsDone);
        QVERIFY(read.wait());
        // metricsText and statusJson work on the snapshot directly, with no server involved.
        const QByteArray metrics = metricsText(status.snapshot());
        // Each absent name is matched from the start of a line with its trailing delimiter, so
        // mirror_disk_min_free_bytes and mirror_printer_state_known do not count. Visit and
        // failure counts are missing because no history was set.
        for (const char *absent : {"\nmirror_printer_ready ", "\nmirror_printer_queued_jobs ", "\nmirror_disk_free_bytes ", "\nmirror_visits_total{",
                                   "\nmirror_failures_total{"})
            QVERIFY2(!metrics.contains(absent), absent);
        // 500 << 20 = 524288000 is still exported while free space is unknown.
        for (const char *line : {"mirror_printer_state_known 0", "mirror_disk_min_free_bytes 524288000", "mirror_journal_up 0"})
            QVERIFY2(metrics.contains(QByteArray("\n") + line + '\n'), line);
        const QJsonObject json = statusJson(status.snapshot());
        QVERIFY(json.value(QStringLiteral("disk_free_bytes")).isNull());
        // With free space unknown, disk_low is false.
        QCOMPARE(json.value(QStringLiteral("disk_low")).toBool(), false);
        QVERIFY(json.value(QStringLiteral("printer")).toObject().value(QStringLiteral("ready")).isNull());
    }

    // Counters start from the journal's history and only ever go up: a journal that stops
    // taking writes leaves them as they were and says so in mirror_journal_up.
    void countersNeverGoBack()
    {
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        // This count survives the history that arrives next and is added on top of it.
        status.visitEnded(QStringLiteral("printed")); // before the history is in: kept on top
        status.setHistory(true, {{QStringLiteral("printed"), 40}, {QStringLiteral("failed"), 3}}, {{QStringLiteral("print"), 3}});
        status.setJournalUp(true);
        // visitEnded with a stage counts both the outcome and a failure at that stage.
        status.visitEnded(QStringLiteral("failed"), QStringLiteral("print"));
        status.failed(QStringLiteral("capture"));
        status.setJournalUp(false);
        const QByteArray metrics = metricsText(status.snapshot());
        // 1 printed before the history plus 40 gives 41; failed is 3 + 1 = 4; print failures are 3
        // + 1 = 4; capture is 0 + 1 = 1. All of these hold after the journal has gone down.
        for (const char *line : {"mirror_visits_total{outcome=\"printed\"} 41", "mirror_visits_total{outcome=\"failed\"} 4",
                                 "mirror_failures_total{stage=\"print\"} 4", "mirror_failures_total{stage=\"capture\"} 1", "mirror_journal_up 0"})
            QVERIFY2(metrics.contains(QByteArray(line) + '\n'), line);
    }

    // A port another program holds is tried again until it is free, said once.
    void aTakenPortIsTriedAgain()
    {
        // Parented to the test object, and deleted below to free the port.
        auto *occupant = new QTcpServer(this);
        QVERIFY(occupant->listen(QHostAddress::LocalHost, 0));
        const quint16 port = occupant->serverPort();
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        StatusServer server(kiosk.board(), {});
        ConsoleCapture console;
        // With a retry interval of 100 ms, listen returns false on the taken port yet keeps trying
        // afterwards.
        QVERIFY(!server.listen(QStringLiteral("127.0.0.1:%1").arg(port), 100));
        QTest::qWait(400);
        // After 400 ms, about four failed tries, the console holds only that one line.
        QCOMPARE(console.lines, QStringList{QStringLiteral("status/listen: cannot listen on 127.0.0.1:%1; trying again every 0.1 s").arg(port)});
        delete occupant;
        // Once the port is free, the server takes that very port.
        QTRY_VERIFY(server.isListening());
        QCOMPARE(server.port(), port);
        QCOMPARE(fetch("GET", port, QStringLiteral("/metrics")).status, 200);
        // By this point exactly one more console line has been printed.
        QCOMPARE(console.lines.size(), 2);
    }

    void onlyReadingIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Known paths answer other methods with 405, and unknown paths answer GET with 404.
        QTest::newRow("POST metrics") << QByteArray("POST") << "/metrics" << 405;
        QTest::newRow("DELETE status") << QByteArray("DELETE") << "/status" << 405;
        QTest::newRow("PUT status") << QByteArray("PUT") << "/status" << 405;
        QTest::newRow("other path") << QByteArray("GET") << "/control/fault" << 404;
        QTest::newRow("POST page") << QByteArray("POST") << "/" << 405;
        QTest::newRow("file beside the page") << QByteArray("GET") << "/favicon.ico" << 404;
    }

    void onlyReadingIsAnswered()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        StatusServer server(kiosk.board(), {});
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        QCOMPARE(fetch(method, server.port(), path).status, status);
    }

    // A request with a body, or of another method, is refused from its head: the body is
    // never read, and the connection is closed.
    void bodiesAreRefusedBeforeTheyAreRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("status");
        // 314572800 bytes is 300 MiB and is never sent. POST is refused with 405 from its head,
        // and GET with any declared or chunked body gets 413.
        QTest::newRow("POST of 300 MB") << QByteArray("POST /metrics HTTP/1.1\r\nHost: k\r\nContent-Length: 314572800\r\n\r\n") << QByteArray(" 405 ");
        QTest::newRow("GET with a body") << QByteArray("GET /metrics HTTP/1.1\r\nHost: k\r\nContent-Length: 314572800\r\n\r\n") << QByteArray(" 413 ");
        QTest::newRow("GET, chunked") << QByteArray("GET / HTTP/1.1\r\nHost: k\r\nTransfer-Encoding: chunked\r\n\r\n") << QByteArray(" 413 ");
    }

    void bodiesAreRefusedBeforeTheyAreRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, status);
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        StatusServer server(kiosk.board(), {});
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        const int fd = connectFrom("127.0.0.1", server.port());
        QVERIFY(fd >= 0);
        // The head must go out whole in one send.
        QCOMPARE(::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL), ssize_t(head.size()));
        // Some of the body; the answer comes without waiting for the rest.
        const QByteArray chunk(64 * 1024, 'x');
        ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        const QByteArray answer = readToEnd(fd);
        ::close(fd);
        QVERIFY2(answer.startsWith("HTTP/1.1") && answer.contains(status), answer.constData());
        // The refusal announces the close in its headers, and readToEnd returning shows the server
        // closed.
        QVERIFY(answer.contains("Connection: close"));
    }

    // Connections are capped per address and in all, heads must come in time, and idle
    // ones are closed; a well-behaved client from another address is answered throughout.
    void aHostileClientCannotWearItDown()
    {
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        StatusServer::Limits limits;
        // 20 connections in all, 4 per address, 600 ms to send a head, and 1 s allowed idle.
        limits.connections = 20;
        limits.perClient = 4;
        limits.headMs = 600;
        limits.idleSeconds = 1;
        StatusServer server(kiosk.board(), {}, limits);
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        const quint16 port = server.port();

        // Idle connections from one phone: four are held, the rest closed at once.
        QList<int> idle;
        // Ten connections come from a second loopback address.
        for (int i = 0; i < 10; ++i)
            idle << connectFrom("127.0.0.2", port);
        auto refused = [&idle] {
            int closed = 0;
            for (const int fd : idle) {
                char c = 0;
                if (::recv(fd, &c, 1, MSG_DONTWAIT) == 0)
                    ++closed;
            }
            return closed;
        };
        // 10 − 4 = 6 are closed at once. The 200 ms wait shows the four held ones stay open for
        // now, under their 1 s idle limit.
        QTRY_COMPARE(refused(), 6);
        QTest::qWait(200);
        QCOMPARE(refused(), 6);
        const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: k\r\nConnection: close\r\n\r\n";
        // A client on the usual loopback address is still served while the other address holds its
        // four places.
        int good = connectFrom("127.0.0.1", port);
        ::send(good, get.constData(), size_t(get.size()), MSG_NOSIGNAL);
        QVERIFY(readToEnd(good).startsWith("HTTP/1.1 200"));
        ::close(good);

        // A head that trickles in is cut at its limit, not at each byte's idle limit.
        const int slow = connectFrom("127.0.0.3", port);
        QElapsedTimer since;
        since.start();
        bool cut = false;
        // One byte every 100 ms restarts the 1 s idle timer each time. The full head of 88 bytes
        // would take nearly 9 s, so only the 600 ms head limit can cut it in time.
        for (const char c : QByteArray("GET /metrics HTTP/1.1\r\nHost: k\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")) {
            // A failed send, or 0 from the non-blocking recv, means the server has closed.
            if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) {
                cut = true;
                break;
            }
            char r = 0;
            if (::recv(slow, &r, 1, MSG_DONTWAIT) == 0) {
                cut = true;
                break;
            }
            QThread::msleep(100);
        }
        QVERIFY(cut);
        QVERIFY2(since.elapsed() < 2500, qPrintable(QString::number(since.elapsed())));
        ::close(slow);

        // The idle ones go after the idle limit.
        for (const int fd : idle) {
            QVERIFY(closedByServer(fd));
            ::close(fd);
        }
        // A fresh connection from the same address is served, showing the closed ones gave back
        // their places.
        good = connectFrom("127.0.0.2", port);
        ::send(good, get.constData(), size_t(get.size()), MSG_NOSIGNAL);
        QVERIFY(readToEnd(good).startsWith("HTTP/1.1 200")); // the phone's places are free again
        ::close(good);
    }

    // Only the page reads the journal, and requests that come while it is being read share
    // the reading; HEAD is answered like GET, without a body.
    void onlyThePageReadsTheJournalOnceForAll()
    {
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        // Counts the summary requests. The done callbacks are kept and answered later, all
        // together.
        std::atomic<int> reads{0};
        std::mutex lock;
        QList<StatusServer::SummaryDone> asked;
        StatusServer server(kiosk.board(), [&](StatusServer::SummaryDone done) {
            ++reads;
            // The mutex guards the list of callbacks that the test answers below.
            const std::lock_guard<std::mutex> hold(lock);
            asked << done;
        });
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        for (const char *path : {"/metrics", "/status"}) {
            // A HEAD request for /metrics or /status returns headers only, and neither path asks
            // for the journal.
            const QByteArray head = QByteArray("HEAD ") + path + " HTTP/1.1\r\nHost: k\r\nConnection: close\r\n\r\n";
            const int fd = connectFrom("127.0.0.1", server.port());
            ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            const QByteArray answer = readToEnd(fd);
            ::close(fd);
            QVERIFY(answer.startsWith("HTTP/1.1 200"));
            // The blank line that closes the headers is the last thing sent.
            QVERIFY(answer.endsWith("\r\n\r\n")); // no body
        }
        QCOMPARE(reads.load(), 0);

        QList<int> pages;
        const QByteArray get = "GET / HTTP/1.1\r\nHost: k\r\nConnection: close\r\n\r\n";
        for (int i = 0; i < 6; ++i) {
            // Six page requests, three from each of two addresses, all waiting at once.
            pages << connectFrom(i < 3 ? "127.0.0.1" : "127.0.0.4", server.port());
            ::send(pages.last(), get.constData(), size_t(get.size()), MSG_NOSIGNAL);
        }
        // One summary request serves all six, and 300 ms later there is still only one.
        QTRY_COMPARE(reads.load(), 1);
        QTest::qWait(300);
        QCOMPARE(reads.load(), 1); // the others wait for that one reading
        {
            const std::lock_guard<std::mutex> hold(lock);
            // Answering the stored callback with an empty summary releases every waiting page.
            for (const auto &done : asked)
                done(JournalSummary{});
        }
        for (const int fd : pages) {
            const QByteArray answer = readToEnd(fd);
            ::close(fd);
            QVERIFY(answer.startsWith("HTTP/1.1 200"));
            QVERIFY(answer.contains("<html"));
        }
    }

    void malformedAddressIsSaidAndLeftOut_data()
    {
        QTest::addColumn<QString>("address");
        // The cases are no port, a host name instead of an address, and a port above 65535. Each
        // is refused with one console line and no listening.
        QTest::newRow("no port") << "127.0.0.1";
        QTest::newRow("not a host") << "kiosk.local:9180";
        QTest::newRow("port out of range") << "127.0.0.1:70000";
    }

    void malformedAddressIsSaidAndLeftOut()
    {
        QFETCH(QString, address);
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        StatusServer server(kiosk.board(), {});
        ConsoleCapture console;
        QVERIFY(!server.listen(address));
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QLatin1String("status/listen: ")));
    }
};

QTEST_GUILESS_MAIN(TestStatusServer)
#include "test_status_server.moc"
