/*
 * Qt Test cases for the kiosk's settings, read with Settings::open from an INI file or built by
 * settingsWith from key/value pairs in a temporary folder. They check the defaults used when the
 * file or a key is missing, and how operator-typed values read back, including CR-LF line ends,
 * quoted commas and doubled backslashes. They also check how time settings are clamped and named
 * in problems(), what the start-up check reports, how placeholders in program arguments are
 * replaced and how asset names map to paths. Each case makes its own temporary folder, so no file
 * is shared between cases.
 */
#include "platform/settings.h"
#include "support/http_test_server.h"

#include <QTemporaryDir>
#include <climits>
#include <QtTest>

// Runs without a GUI. Each private slot is one case, and each _data slot supplies the rows for the
// slot of the same name.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFileMeansDefaults()
    {
        QTemporaryDir dir;
        QString error;
        // A missing file is not an error: open still returns settings, all at their defaults.
        const auto settings = Settings::open(dir.filePath(QStringLiteral("none.ini")), &error);
        QVERIFY(settings);
        QVERIFY(settings->languageCode().isEmpty());
        QVERIFY(settings->baseUrl().startsWith(QLatin1String("https://")));
        QVERIFY(settings->baseUrl().endsWith(QLatin1String("/api/")));
        QCOMPARE(settings->printer(), QStringLiteral("korvi"));
        QCOMPARE(settings->captureArguments(), (QStringList{"savescreenshot", "{path}"}));
        QCOMPARE(settings->printProgram(), QStringLiteral("lp"));
        // The default print arguments keep {printer} and {file} as whole elements for
        // substituteArguments to fill in.
        QCOMPARE(settings->printArguments(), (QStringList{"-d", "{printer}", "-o", "media=Custom.105x148.5mm", "-o", "fit-to-page", "{file}"}));
        QCOMPARE(settings->photoDir(), QDir::homePath() + QStringLiteral("/mirror/"));
        QCOMPARE(settings->orderWatchdogSeconds(), 120);
    }

    void keysOverrideDefaults()
    {
        QTemporaryDir dir;
        // A non-numeric watchdog falls back to its default of 120, and an unknown key is ignored.
        const auto settings = settingsWith(dir, {{QStringLiteral("language_code"), QStringLiteral("de")},
                                                 {QStringLiteral("print/arguments"), QStringList{"{file}", "--to", "{printer}"}},
                                                 {QStringLiteral("order/watchdog_seconds"), QStringLiteral("nonsense")},
                                                 {QStringLiteral("some/unknown"), 1}});
        QCOMPARE(settings->languageCode(), QStringLiteral("de"));
        QCOMPARE(settings->printArguments(), (QStringList{"{file}", "--to", "{printer}"}));
        QCOMPARE(settings->orderWatchdogSeconds(), 120);
    }

    // Every form the README documents, written as an operator would type it into the file,
    // reads back as meant.
    void documentedFormsReadBackAsMeant_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        // The section is read as Latin-1 and the line as UTF-8, then both are written into the
        // file below.
        auto row = [](const char *name, const char *section, const char *line, QStringList expected) {
            QTest::newRow(name) << QString::fromLatin1(section) << QString::fromUtf8(line) << expected;
        };
        row("language", "General", "language_code=de", {"de"});
        row("base url", "backend", "base_url=https://booth.example.com/api/", {"https://booth.example.com/api/"});
        row("CA file", "backend", "ca_file=C:/mirror/booth-ca.pem", {"C:/mirror/booth-ca.pem"});
        row("timeout", "backend", "timeout_seconds=30", {"30"});
        row("photo folder, Linux", "kiosk", "photo_dir=/home/kiosk/mirror/", {"/home/kiosk/mirror/"});
        row("photo folder, Windows with slashes", "kiosk", "photo_dir=C:/mirror/", {"C:/mirror/"});
        row("photo folder, Windows with doubled backslashes", "kiosk", "photo_dir=C:\\\\mirror\\\\", {"C:\\mirror\\"});
        row("assets", "kiosk", "assets_dir=C:/kiosk/assets", {"C:/kiosk/assets"});
        row("default link with a query", "kiosk", "default_link=http://127.0.0.1:8780/tryon/?outfit=1", {"http://127.0.0.1:8780/tryon/?outfit=1"});
        row("idle", "kiosk", "idle_seconds=90", {"90"});
        row("capture program, Windows", "capture", "program=C:/src/nircmd.exe", {"C:/src/nircmd.exe"});
        row("capture program, doubled backslashes", "capture", "program=C:\\\\src\\\\nircmd.exe", {"C:\\src\\nircmd.exe"});
        // Comma-separated values become a list, and the space after each comma is dropped.
        row("capture arguments", "capture", "arguments=savescreenshot, {path}", {"savescreenshot", "{path}"});
        row("capture timeout", "capture", "timeout_seconds=20", {"20"});
        row("print program", "print", "program=rundll32", {"rundll32"});
        // The quoted first element keeps its inner comma and stays one argument.
        row("print arguments, Windows", "print",
            "arguments=\"shimgvw.dll,ImageView_PrintTo\", /pt, {file}, {printer}, /f, 105, 148.5",
            {"shimgvw.dll,ImageView_PrintTo", "/pt", "{file}", "{printer}", "/f", "105", "148.5"});
        row("print arguments, Linux", "print", "arguments=-d, {printer}, -o, media=Custom.105x148.5mm, -o, fit-to-page, {file}",
            {"-d", "{printer}", "-o", "media=Custom.105x148.5mm", "-o", "fit-to-page", "{file}"});
        row("printer", "print", "printer=korvi", {"korvi"});
        row("print timeout", "print", "timeout_seconds=60", {"60"});
        row("watchdog", "order", "watchdog_seconds=120", {"120"});
        row("failure pause", "order", "failure_pause_ms=3000", {"3000"});
    }

    void documentedFormsReadBackAsMeant()
    {
        QFETCH(QString, section);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kiosk.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Windows editors end lines with CR-LF; a line after the one under test must survive.
        file.write(QStringLiteral("[%1]\r\n%2\r\nafter=kept\r\n").arg(section, line).toUtf8());
        file.close();
        QString error;
        const auto settings = Settings::open(path, &error);
        QVERIFY2(settings, qPrintable(error));
        // Keys outside [General] take the section as a prefix: [kiosk] with photo_dir=... gives
        // kiosk/photo_dir, while [General] with language_code=de gives just language_code.
        const QString key = (section == QLatin1String("General") ? QString() : section + QLatin1Char('/')) + line.section(QLatin1Char('='), 0, 0);
        // Rows with several values, or any arguments key even with one value, are read as a list;
        // every other row is read as a single string.
        if (expected.size() > 1 || line.contains(QLatin1String("arguments")))
            QCOMPARE(settings->list(key, {}), expected);
        else
            QCOMPARE(settings->value(key), expected.first());
        const QString after = (section == QLatin1String("General") ? QString() : section + QLatin1Char('/')) + QStringLiteral("after");
        QCOMPARE(settings->value(after), QStringLiteral("kept"));
    }

    void timeSettingsAreHeldToASaneRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("reported");
        // Every accepted value times 1000 must fit an int. 2147484 s × 1000 = 2,147,484,000, which
        // exceeds INT_MAX (2,147,483,647), so that value is clamped to 3600 just like the one
        // beyond int.
        QTest::newRow("watchdog beyond int") << "order/watchdog_seconds" << "99999999999" << 3600 << true;
        QTest::newRow("watchdog that overflows in ms") << "order/watchdog_seconds" << "2147484" << 3600 << true;
        // Values below a range clamp to its lower end (10 for the watchdog, 1 for the timeouts, 2
        // for the unresponsive page), and nonsense takes the default; all of these are reported.
        // An idle time of 0 is allowed and not reported.
        QTest::newRow("watchdog negative") << "order/watchdog_seconds" << "-5" << 10 << true;
        QTest::newRow("watchdog nonsense") << "order/watchdog_seconds" << "soon" << 120 << true;
        QTest::newRow("watchdog fine") << "order/watchdog_seconds" << "300" << 300 << false;
        QTest::newRow("pause huge") << "order/failure_pause_ms" << "999999999" << 60000 << true;
        QTest::newRow("timeout zero") << "backend/timeout_seconds" << "0" << 1 << true;
        QTest::newRow("deadline above limit") << "backend/deadline_seconds" << "99999" << 3600 << true;
        QTest::newRow("idle off") << "kiosk/idle_seconds" << "0" << 0 << false;
        QTest::newRow("idle huge") << "kiosk/idle_seconds" << "86400" << 3600 << true;
        QTest::newRow("capture limit") << "capture/timeout_seconds" << "1000" << 600 << true;
        QTest::newRow("print limit") << "print/timeout_seconds" << "-1" << 1 << true;
        QTest::newRow("unresponsive page, too short") << "browser/unresponsive_seconds" << "0" << 2 << true;
    }

    void timeSettingsAreHeldToASaneRange()
    {
        QFETCH(QString, key);
        QFETCH(QString, written);
        QFETCH(int, used);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        // photo_dir points at an existing folder so it adds no problem of its own.
        const auto settings = settingsWith(dir, {{key, written}, {QStringLiteral("kiosk/photo_dir"), dir.path()}});
        // Maps each key to the getter that reads it, so one test slot serves every row.
        const QHash<QString, std::function<int()>> read{
            {"order/watchdog_seconds", [&] { return settings->orderWatchdogSeconds(); }},
            {"order/failure_pause_ms", [&] { return settings->failurePauseMs(); }},
            {"backend/timeout_seconds", [&] { return settings->backendTimeoutSeconds(); }},
            {"backend/deadline_seconds", [&] { return settings->backendDeadlineSeconds(); }},
            {"kiosk/idle_seconds", [&] { return settings->idleSeconds(); }},
            {"capture/timeout_seconds", [&] { return settings->captureTimeoutSeconds(); }},
            {"print/timeout_seconds", [&] { return settings->printTimeoutSeconds(); }},
            {"browser/unresponsive_seconds", [&] { return settings->browserUnresponsiveSeconds(); }},
        };
        QCOMPARE(read.value(key)(), used);
        // Computed in 64 bits so the check itself cannot overflow.
        QVERIFY(read.value(key)() * 1000LL <= INT_MAX); // every caller multiplies by 1000
        const QStringList problems = settings->problems();
        // A problem names its key at the start, followed by a colon.
        const bool named = std::any_of(problems.cbegin(), problems.cend(), [&](const QString &l) { return l.startsWith(key + QLatin1Char(':')); });
        QCOMPARE(named, reported);
    }

    void startUpCheckNamesTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row breaks one key, and the test expects exactly one problem, naming that key.
        QTest::newRow("relative photo folder") << "kiosk/photo_dir" << "C:irror";
        QTest::newRow("photo folder that is no folder") << "kiosk/photo_dir" << "/nonexistent/mirror/";
        QTest::newRow("capture program missing") << "capture/program" << "/nonexistent/nircmd.exe";
        QTest::newRow("print program missing") << "print/program" << "no-such-print-program";
        QTest::newRow("allowed origin with a path") << "browser/allowed_origins" << "https://tryon.example/look";
    }

    void startUpCheckNamesTheKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        // The baseline gives an existing photo folder, a capture program by full path and a print
        // program by name, and it must produce no problems.
        QList<std::pair<QString, QVariant>> values{{QStringLiteral("kiosk/photo_dir"), dir.path()},
                                                   {QStringLiteral("capture/program"), QStringLiteral("/bin/true")},
                                                   {QStringLiteral("print/program"), QStringLiteral("true")}};
        const auto clean = settingsWith(dir, values);
        QCOMPARE(clean->problems(), QStringList());
        values << std::pair<QString, QVariant>(key, value);
        const auto settings = settingsWith(dir, values);
        const QStringList problems = settings->problems();
        // With the baseline clean, the single problem can only come from the row's value.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith(key + QStringLiteral(": ")), qPrintable(problems[0]));
    }

    void placeholdersAreWholeArguments()
    {
        // Only an argument that is exactly a placeholder is replaced. "/tmp/a b.png" stays one
        // argument despite its space, and "x{file}" and "{file} ; rm -rf /" pass through
        // untouched.
        const QStringList out = substituteArguments({"-d", "{printer}", "{file}", "x{file}", "{file} ; rm -rf /"},
                                                    {{"{file}", "/tmp/a b.png"}, {"{printer}", "korvi"}});
        QCOMPARE(out, (QStringList{"-d", "korvi", "/tmp/a b.png", "x{file}", "{file} ; rm -rf /"}));
    }

    void assetNames()
    {
        // The leading "assets/" of a name is replaced by the folder: "assets/home.gif" under
        // /opt/kiosk/assets gives /opt/kiosk/assets/home.gif.
        Assets::setDir(QStringLiteral("/opt/kiosk/assets"));
        QCOMPARE(Assets::path(QStringLiteral("assets/home.gif")), QStringLiteral("/opt/kiosk/assets/home.gif"));
    }
};

// Only a QCoreApplication is created, since no case shows a widget.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
