#include "platform/settings.h"
#include "support/http_test_server.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFileMeansDefaults()
    {
        QTemporaryDir dir;
        QString error;
        const auto settings = Settings::open(dir.filePath(QStringLiteral("none.ini")), &error);
        QVERIFY(settings);
        QVERIFY(settings->languageCode().isEmpty());
        QVERIFY(settings->baseUrl().startsWith(QLatin1String("https://")));
        QVERIFY(settings->baseUrl().endsWith(QLatin1String("/api/")));
        QCOMPARE(settings->printer(), QStringLiteral("korvi"));
        QCOMPARE(settings->captureArguments(), (QStringList{"savescreenshot", "{path}"}));
        QCOMPARE(settings->printProgram(), QStringLiteral("lp"));
        QCOMPARE(settings->printArguments(), (QStringList{"-d", "{printer}", "-o", "media=Custom.105x148.5mm", "-o", "fit-to-page", "{file}"}));
        QCOMPARE(settings->photoDir(), QDir::homePath() + QStringLiteral("/mirror/"));
        QCOMPARE(settings->orderWatchdogSeconds(), 120);
    }

    void keysOverrideDefaults()
    {
        QTemporaryDir dir;
        const auto settings = settingsWith(dir, {{QStringLiteral("language_code"), QStringLiteral("de")},
                                                 {QStringLiteral("print/arguments"), QStringList{"{file}", "--to", "{printer}"}},
                                                 {QStringLiteral("order/watchdog_seconds"), QStringLiteral("nonsense")},
                                                 {QStringLiteral("some/unknown"), 1}});
        QCOMPARE(settings->languageCode(), QStringLiteral("de"));
        QCOMPARE(settings->printArguments(), (QStringList{"{file}", "--to", "{printer}"}));
        QCOMPARE(settings->orderWatchdogSeconds(), 120);
    }

    void placeholdersAreWholeArguments()
    {
        const QStringList out = substituteArguments({"-d", "{printer}", "{file}", "x{file}", "{file} ; rm -rf /"},
                                                    {{"{file}", "/tmp/a b.png"}, {"{printer}", "korvi"}});
        QCOMPARE(out, (QStringList{"-d", "korvi", "/tmp/a b.png", "x{file}", "{file} ; rm -rf /"}));
    }

    void assetNames()
    {
        Assets::setDir(QStringLiteral("/opt/kiosk/assets"));
        QCOMPARE(Assets::path(QStringLiteral("assets/home.gif")), QStringLiteral("/opt/kiosk/assets/home.gif"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
