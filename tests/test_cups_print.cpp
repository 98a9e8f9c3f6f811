// Prints a sheet through the real print command to the CUPS queue named by print/printer
// (a cups-pdf queue that the test set-up starts) and finds the PDF it produced; a queue that
// refuses the job makes the run a failure at the print stage; the printer's state and its
// paper and ribbon levels are read from the print system.
#include "operator/kiosk_snapshot.h"
#include "operator/kiosk_status.h"
#include "operator/status_page.h"
#include "order_provider.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "screen_metrics.h"
#include "support/http_test_server.h"
#include "support/stdout_capture.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A queue of the test's own, so the one the other tests print to is never stopped.
struct OwnQueue {
    QString name;
    bool made;
    OwnQueue(const QString &purpose, const QStringList &how)
        : name(QStringLiteral("mirror-%1-%2").arg(purpose).arg(QCoreApplication::applicationPid()))
        , made(run(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-p"), name, QStringLiteral("-E")} + how))
    {
    }
    ~OwnQueue() { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }
};
const QStringList cupsPdf{QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-m"), QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")};
}

class TestCupsPrint : public QObject
{
    Q_OBJECT

    static QStringList pdfsNamed(const QString &part)
    {
        QStringList found;
        for (const QString &root : {QDir::homePath() + QStringLiteral("/PDF"), QStringLiteral("/var/spool/cups-pdf")}) {
            QDirIterator it(root, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.contains(part))
                    found << path;
            }
        }
        return found;
    }

private Q_SLOTS:
    void sheetComesOutOfTheQueue_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::newRow("queue takes the job") << true;
        QTest::newRow("queue refuses the job") << false;
    }

    void sheetComesOutOfTheQueue()
    {
        QFETCH(bool, accepting);
        std::optional<OwnQueue> refusing;
        if (!accepting) {
            refusing.emplace(QStringLiteral("refusing"), cupsPdf);
            QVERIFY(refusing->made);
            QVERIFY(run(QStringLiteral("cupsreject"), {refusing->name}));
        }
        QTemporaryDir dir;
        ScreenMetrics::set(1080, 1920, 1.0);
        const QString photo = dir.filePath(QStringLiteral("photo.png"));
        QImage shot(1080, 1920, QImage::Format_RGB32);
        shot.fill(Qt::darkMagenta);
        QVERIFY(shot.save(photo));

        HttpTestServer server([](const HttpRequest &r) {
            if (r.path().endsWith(QLatin1String("mirror_details")))
                return HttpReply::json(200, R"({"code":200,"data":{"id":1,"order":{"id":5}}})");
            if (r.path().endsWith(QLatin1String("add_order_details")))
                return HttpReply::json(200, "{\"code\":200,\"data\":{\"image\":\"https:\\/\\/u.example.com\\/k.png\"}}");
            return HttpReply::json(200, R"({"code":200,"data":"cups test"})");
        });
        // The printing part of the settings keeps its defaults: lp and its arguments.
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), server.baseUrl()},
                                                 {QStringLiteral("print/printer"), refusing ? refusing->name : qEnvironmentVariable("KIOSK_PRINTER", QStringLiteral("korvi"))}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));

        PrintConfig config;
        config.photoDir = dir.path();
        config.framePath = qEnvironmentVariable("KIOSK_ASSETS") + QStringLiteral("/frame.png");
        config.program = settings->printProgram();
        config.arguments = settings->printArguments();
        config.printer = settings->printer();
        QCOMPARE(config.program, QStringLiteral("lp"));
        OrderProvider orders(config, OrderProvider::Timing{60000, 10, 1000});
        QSignalSpy changed(&orders, &OrderProvider::changed);
        orders.getOrder();
        QVERIFY(changed.wait());
        QSignalSpy home(&orders, &OrderProvider::homePageRequested);
        std::optional<OrderProvider::RunEnd> end;
        connect(&orders, &OrderProvider::runEnded, this, [&end](const OrderProvider::RunEnd &e) { end = e; });
        ConsoleCapture console;
        orders.uploadImage(photo);
        QVERIFY(home.wait(30000));
        QVERIFY(end);
        if (!accepting) {
            // lp's own words reach the journal; the visitor went home at once all the same.
            QCOMPARE(end->outcome, QStringLiteral("failed"));
            QCOMPARE(end->stage, QStringLiteral("print"));
            QVERIFY2(end->detail.startsWith(QLatin1String("print program exit code ")) && end->detail.contains(QLatin1String("not accepting jobs")),
                     qPrintable(end->detail));
            QCOMPARE(home.size(), 1);
            return;
        }
        QCOMPARE(end->outcome, QStringLiteral("printed"));
        const QStringList sheets = QDir(dir.path()).entryList({QStringLiteral("Ssscreenshot_*.png")});
        QCOMPARE(sheets.size(), 1);
        const QString base = QFileInfo(sheets.first()).completeBaseName();
        // cups-pdf writes the file in steps: wait until a whole PDF is there.
        auto complete = [&base] {
            for (const QString &pdf : pdfsNamed(base)) {
                QFile file(pdf);
                if (file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-" && file.readAll().contains("%%EOF"))
                    return pdf;
            }
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!complete().isEmpty(), 60000);
        QFile::remove(complete());
    }

    // Readiness as the print system tells it, on a queue of the test's own (so the one the
    // other tests print to is never stopped): cupsdisable stops it, cupsreject closes it.
    void printerReadinessFollowsTheQueue()
    {
        const OwnQueue own(QStringLiteral("probe"), cupsPdf);
        QVERIFY(own.made);
        const QString &queue = own.name;
        const auto probe = PrinterProbe::make();

        PrinterState s = probe->read(queue);
        QVERIFY2(s.known, qPrintable(s.error));
        QCOMPARE(s.name, queue);
        QVERIFY(s.state == QLatin1String("idle") || s.state == QLatin1String("processing"));
        QVERIFY(s.accepting);
        QVERIFY(s.ready());

        QVERIFY(run(QStringLiteral("cupsdisable"), {queue}));
        s = probe->read(queue);
        QCOMPARE(s.state, QStringLiteral("stopped"));
        QVERIFY(s.reasons.contains(QStringLiteral("paused")));
        QVERIFY(!s.ready());
        QVERIFY(run(QStringLiteral("cupsenable"), {queue}));
        QVERIFY(probe->read(queue).ready());

        QVERIFY(run(QStringLiteral("cupsreject"), {queue}));
        s = probe->read(queue);
        QVERIFY(!s.accepting);
        QVERIFY(!s.ready());
        QVERIFY(run(QStringLiteral("cupsaccept"), {queue}));
        QVERIFY(probe->read(queue).ready());

        const PrinterState missing = probe->read(QStringLiteral("no-such-queue"));
        QVERIFY(!missing.known);
        QVERIFY(missing.missing);
        QVERIFY(!missing.ready());
        QVERIFY(!missing.error.isEmpty());
    }

    // A booth set up with a queue name the print system does not have: its console says so
    // at start and the operator's page is not "ready for visitors".
    void missingQueueIsNamedOnTheConsoleAndThePage()
    {
        QTemporaryDir dir;
        const QString queue = QStringLiteral("mirror-missing-%1").arg(QCoreApplication::applicationPid());
        const QString out = dir.filePath(QStringLiteral("console.txt"));
        StdoutCapture capture(out);
        QVERIFY(capture.ok());
        KioskStatus status({queue, dir.path()}, PrinterProbe::make());
        QSignalSpy read(&status, &KioskStatus::readingsDone);
        QVERIFY(read.wait(10000));
        capture.release();

        QFile console(out);
        QVERIFY(console.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(console.readAll());
        QVERIFY2(said.contains(QStringLiteral("printer \"%1\": ").arg(queue)), qPrintable(said));
        const KioskSnapshot snapshot = status.snapshot();
        QVERIFY(StatusPage::problems(snapshot, 0).contains(QStringLiteral("Printer queue \"%1\" does not exist in the print system").arg(queue)));
        const QString page = QString::fromUtf8(StatusPage::html(snapshot, QDateTime::currentDateTime()));
        QVERIFY(page.contains(QStringLiteral("Not ready for visitors")));
        QVERIFY(page.contains(queue));
    }

    // Photo printers' drivers report paper and ribbon left through CUPS's marker
    // attributes, which a backend sets with "ATTR:" lines while it prints; a queue whose
    // backend says so shows the levels in the printer's state.
    void markerLevelsComeFromThePrinter()
    {
        const QString backendDir = QStringLiteral("/usr/lib/cups/backend");
        if (!QFileInfo(backendDir).isWritable())
            QSKIP("needs to install a CUPS backend (root)");
        const QString backend = backendDir + QStringLiteral("/mirror-markers");
        QFile script(backend);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "# Without arguments CUPS asks what the backend offers.\n"
                     "[ $# -eq 0 ] && { echo 'direct mirror-markers \"Unknown\" \"Marker test\"'; exit 0; }\n"
                     "echo 'ATTR: marker-names=Ribbon,Paper' >&2\n"
                     "echo 'ATTR: marker-types=ribbonWax,media' >&2\n"
                     "echo 'ATTR: marker-colors=#000000,#FFFFFF' >&2\n"
                     "echo 'ATTR: marker-levels=7,55' >&2\n"
                     "cat ${6:--} > /dev/null\n"
                     "exit 0\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::ExeOther));
        auto removeBackend = qScopeGuard([&] { QFile::remove(backend); });
        const OwnQueue own(QStringLiteral("markers"), {QStringLiteral("-v"), QStringLiteral("mirror-markers:/"), QStringLiteral("-m"), QStringLiteral("raw")});
        QVERIFY(own.made);
        const auto probe = PrinterProbe::make();
        QVERIFY(probe->read(own.name).markers.isEmpty()); // nothing said before a job
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("job.txt"));
        QFile job(file);
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("marker test\n");
        job.close();
        QVERIFY(run(QStringLiteral("lp"), {QStringLiteral("-d"), own.name, file}));
        QTRY_VERIFY_WITH_TIMEOUT(!probe->read(own.name).markers.isEmpty(), 30000);
        const QList<std::pair<QString, int>> expected{{QStringLiteral("Ribbon"), 7}, {QStringLiteral("Paper"), 55}};
        QCOMPARE(probe->read(own.name).markers, expected);
    }
};

QTEST_GUILESS_MAIN(TestCupsPrint)
#include "test_cups_print.moc"
