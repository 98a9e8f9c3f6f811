// Each visit becomes one journal row, from the attract-screen tap to its end, and the
// status follows the screen on show; a journal that cannot be used never stops a visit.
#include "home_page.h"
#include "platform/journal.h"
#include "preview_image.h"
#include "select_gender.h"
#include "status.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"
#include "visit_tracker.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
struct NoPrinter : PrinterProbe {
    PrinterState read(const QString &name) const override
    {
        PrinterState s;
        s.name = name;
        return s;
    }
};
}

class TestVisitTracker : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<HttpTestServer> booth;
    int uploadStatus = 200;
    QString photo;
    QString printed;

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
        navP(new SelectGender);
        auto *preview = new PreviewImage(photo);
        navP(preview);
        KioskFixture::tap(preview->acceptButton());
        QTRY_VERIFY_WITH_TIMEOUT(kiosk.top<HomePage>(), 10000);
    }

    QList<QStringList> rows(const QString &file)
    {
        QList<QStringList> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(QStringLiteral("SELECT outcome, stage, photo, sheet, ended_at IS NOT NULL FROM visits ORDER BY id"), db);
            while (q.next())
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
        }
        QSqlDatabase::removeDatabase(QStringLiteral("read"));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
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
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(printed).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    void visitsBecomeRows()
    {
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        Journal journal;
        QVERIFY(journal.open(file));
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, &journal, std::make_shared<NoPrinter>());
        KioskFixture kiosk(QSize(1080, 1920), print(), OrderProvider::Timing{5000, 20, 10});
        VisitTracker tracker(kiosk.stack, &journal, &status);
        navP(new HomePage);
        QCOMPARE(status.snapshotNow().screen, QStringLiteral("attract"));

        acceptAPhoto(kiosk); // printed
        uploadStatus = 500;
        acceptAPhoto(kiosk); // failed at the upload
        uploadStatus = 200;
        navP(new SelectGender);
        QCOMPARE(status.snapshotNow().screen, QStringLiteral("gender"));
        navPARU(new HomePage); // walked away
        QCOMPARE(status.snapshotNow().screen, QStringLiteral("attract"));

        const auto r = rows(file);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].mid(0, 3), (QStringList{"printed", "", photo}));
        QVERIFY(r[0][3].contains(QLatin1String("Ssscreenshot_")));
        QCOMPARE(r[1].mid(0, 3), (QStringList{"failed", "upload", photo}));
        QCOMPARE(r[2].mid(0, 3), (QStringList{"left", "", ""}));
        for (const QStringList &row : r)
            QCOMPARE(row[4], QStringLiteral("1"));
        const KioskSnapshot s = status.snapshotNow();
        QCOMPARE(s.visits.value(QStringLiteral("printed")), 1);
        QCOMPARE(s.failures.value(QStringLiteral("upload")), 1);
        QVERIFY(s.lastError && s.lastError->second.startsWith(QLatin1String("error (add_order_details")));
    }

    void aJournalThatCannotBeWrittenDoesNotStopAVisit()
    {
        QFile::remove(printed);
        Journal journal;
        QVERIFY(!journal.open(QStringLiteral("/dev/null/journal.sqlite")));
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, &journal, std::make_shared<NoPrinter>());
        KioskFixture kiosk(QSize(1080, 1920), print(), OrderProvider::Timing{5000, 20, 10});
        VisitTracker tracker(kiosk.stack, &journal, &status);
        navP(new HomePage);
        acceptAPhoto(kiosk);
        QVERIFY(QFile::exists(printed));
        QCOMPARE(status.snapshotNow().visits.value(QStringLiteral("printed")), 0);
    }
};

QTEST_MAIN(TestVisitTracker)
#include "test_visit_tracker.moc"
