// Prints a sheet through the real print command to the CUPS queue named by print/printer
// (a cups-pdf queue that the test set-up starts) and finds the PDF it produced.
#include "order_provider.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "screen_metrics.h"
#include "support/http_test_server.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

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
    void sheetComesOutOfTheQueue()
    {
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
                                                 {QStringLiteral("print/printer"), qEnvironmentVariable("KIOSK_PRINTER", QStringLiteral("korvi"))}});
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
        ConsoleCapture console;
        orders.uploadImage(photo);
        QVERIFY(home.wait(30000));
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
        const QString queue = QStringLiteral("mirror-probe-%1").arg(QCoreApplication::applicationPid());
        auto run = [](const QString &program, const QStringList &args) {
            QProcess p;
            p.start(program, args);
            return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QVERIFY(run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                                                 QStringLiteral("-m"), QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")}));
        auto cleanup = qScopeGuard([&] { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); });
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
        QVERIFY(!missing.ready());
        QVERIFY(!missing.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCupsPrint)
#include "test_cups_print.moc"
