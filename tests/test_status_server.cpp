// The status endpoint over real HTTP: /metrics checked by promtool, /status as JSON, and
// nothing else answered or changed.
#include "platform/journal.h"
#include "status.h"
#include "status_server.h"
#include "support/http_test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct FixedPrinter : PrinterProbe {
    PrinterState state;
    PrinterState read(const QString &name) const override
    {
        PrinterState s = state;
        s.name = name;
        return s;
    }
};

struct Answer {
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
        QNetworkReply *reply = http.sendCustomRequest(request, method);
        Answer answer;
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
        Journal journal;
        QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))));
        journal.endVisit(journal.startVisit(), QStringLiteral("printed"));
        journal.endVisit(journal.startVisit(), QStringLiteral("failed"), QStringLiteral("order_details"), QStringLiteral("error"));
        auto printer = std::make_shared<FixedPrinter>();
        printer->state.known = true;
        printer->state.state = QStringLiteral("stopped");
        printer->state.reasons = {QStringLiteral("media-empty-error"), QStringLiteral("paused")};
        printer->state.queuedJobs = 2;
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 1LL << 60}, &journal, printer);
        QSignalSpy read(&status, &KioskStatus::printerRead);
        QVERIFY(read.wait()); // the first reading, started with the status
        status.setScreen(QStringLiteral("preview"));
        status.setLastError(QStringLiteral("error (order_details unknown: gone)"));
        StatusServer server(&status);
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));

        const Answer metrics = fetch("GET", server.port(), QStringLiteral("/metrics"));
        QCOMPARE(metrics.status, 200);
        QVERIFY(metrics.contentType.startsWith("text/plain; version=0.0.4"));
        for (const char *line : {"mirror_visits_total{outcome=\"printed\"} 1", "mirror_visits_total{outcome=\"failed\"} 1",
                                 "mirror_visits_total{outcome=\"abandoned\"} 0", "mirror_visits_total{outcome=\"left\"} 0",
                                 "mirror_failures_total{stage=\"order_details\"} 1", "mirror_failures_total{stage=\"capture\"} 0",
                                 "mirror_printer_ready 0", "mirror_printer_queued_jobs 2", "mirror_screen{screen=\"preview\"} 1",
                                 "mirror_screen{screen=\"attract\"} 0", "mirror_build_info{version=\"1.0\"} 1",
                                 "mirror_backend_last_success_timestamp_seconds 0"})
            QVERIFY2(metrics.body.contains(QByteArray(line) + '\n'), line);
        QVERIFY(QRegularExpression(QStringLiteral("\nmirror_resident_memory_bytes [1-9]\\d*\n")).match(QString::fromUtf8(metrics.body)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\nmirror_disk_free_bytes [1-9]\\d*\n")).match(QString::fromUtf8(metrics.body)).hasMatch());

        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        QVERIFY2(!promtool.isEmpty(), "promtool comes with the prometheus package (tools/install-deps.sh)");
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        check.write(metrics.body);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());

        const Answer state = fetch("GET", server.port(), QStringLiteral("/status"));
        QCOMPARE(state.status, 200);
        const QJsonObject json = QJsonDocument::fromJson(state.body).object();
        QCOMPARE(json.value(QStringLiteral("screen")).toString(), QStringLiteral("preview"));
        const QJsonObject p = json.value(QStringLiteral("printer")).toObject();
        QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("korvi"));
        QCOMPARE(p.value(QStringLiteral("ready")).toBool(), false);
        QCOMPARE(p.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));
        QCOMPARE(p.value(QStringLiteral("reasons")).toVariant().toStringList(), (QStringList{"media-empty-error", "paused"}));
        QCOMPARE(p.value(QStringLiteral("queued_jobs")).toInt(), 2);
        QCOMPARE(json.value(QStringLiteral("visits")).toObject().value(QStringLiteral("printed")).toInt(), 1);
        QCOMPARE(json.value(QStringLiteral("last_error")).toObject().value(QStringLiteral("line")).toString(),
                 QStringLiteral("error (order_details unknown: gone)"));
        QVERIFY(json.value(QStringLiteral("disk_free_bytes")).toDouble() > 0);
        QCOMPARE(json.value(QStringLiteral("disk_low")).toBool(), true); // the limit is far above any disk
        ConsoleCapture console;
        QVERIFY(status.warnIfDiskLow()); // what each visit's start says then
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QLatin1String("disk low: ")));
        QVERIFY(json.contains(QStringLiteral("uptime_seconds")));
    }

    void onlyReadingIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("POST metrics") << QByteArray("POST") << "/metrics" << 405;
        QTest::newRow("DELETE status") << QByteArray("DELETE") << "/status" << 405;
        QTest::newRow("PUT status") << QByteArray("PUT") << "/status" << 405;
        QTest::newRow("other path") << QByteArray("GET") << "/control/fault" << 404;
        QTest::newRow("root") << QByteArray("GET") << "/" << 404;
    }

    void onlyReadingIsAnswered()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, nullptr, std::make_shared<FixedPrinter>());
        StatusServer server(&kiosk);
        QVERIFY(server.listen(QStringLiteral("127.0.0.1:0")));
        QCOMPARE(fetch(method, server.port(), path).status, status);
    }

    void addressThatCannotBeBoundIsSaidAndLeftOut_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no port") << "127.0.0.1";
        QTest::newRow("not a host") << "kiosk.local:9180";
        QTest::newRow("port out of range") << "127.0.0.1:70000";
        QTest::newRow("port in use") << "in use";
    }

    void addressThatCannotBeBoundIsSaidAndLeftOut()
    {
        QFETCH(QString, address);
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        if (address == QLatin1String("in use"))
            address = QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort());
        KioskStatus kiosk({QStringLiteral("korvi"), dir.path(), 0}, nullptr, std::make_shared<FixedPrinter>());
        StatusServer server(&kiosk);
        ConsoleCapture console;
        QVERIFY(!server.listen(address));
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QLatin1String("status/listen: ")));
    }
};

QTEST_GUILESS_MAIN(TestStatusServer)
#include "test_status_server.moc"
