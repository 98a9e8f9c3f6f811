// The screens in the booth's language, in a real window: English byte for byte as the
// source texts stand, German, Arabic (right to left) and Japanese from the catalogues the
// kiosk is built with. Every text is checked on the screen that shows it, and drawn with
// real glyphs: each glyph the text lays out to, through the font and its fallbacks, is one
// the font has (no missing-glyph box), and the label's picture is not blank. Then the real
// program, started with the setting in the same real window system, must show that very
// gender screen, pixel for pixel.
#include "capture_overlay.h"
#include "filter_page.h"
#include "permission_dialog.h"
#include "platform/ui_language.h"
#include "printing_page.h"
#include "select_gender.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// The English source texts, as the screens show them.
const QStringList english{QStringLiteral("Choose your gender"), QStringLiteral("Fore clothing use"), QStringLiteral("MALE"),
                          QStringLiteral("FEMALE"), QStringLiteral("Choose the right clothes"), QStringLiteral("Fore Experiences "),
                          QStringLiteral("Press To Capture"), QStringLiteral("Your photo is in the "), QStringLiteral("printing stage"),
                          QStringLiteral("WebView permission requested"), QStringLiteral("WebView has requested permission '%1'"),
                          QStringLiteral("Deny"), QStringLiteral("Allow")};

// A language's texts from its catalogue in the source tree: source -> translation.
QHash<QString, QString> catalogue(const QString &code)
{
    QHash<QString, QString> out;
    if (code == QLatin1String("en")) {
        for (const QString &s : english)
            out.insert(s, s);
        return out;
    }
    QFile file(QStringLiteral(KIOSK_SOURCE "/src/ui/translations/mirror-kiosk_%1.ts").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            out.insert(source, xml.readElementText());
    }
    return out;
}

// Every glyph of text in font, fallbacks included, is a real one.
bool drawnWithRealGlyphs(const QString &text, const QFont &font, QString *why)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            ++glyphs;
            if (index == 0) {
                *why = QStringLiteral("\"%1\": a missing glyph in %2").arg(text, run.rawFont().familyName());
                return false;
            }
        }
    }
    if (glyphs == 0 && !text.trimmed().isEmpty()) {
        *why = QStringLiteral("\"%1\": no glyphs").arg(text);
        return false;
    }
    return true;
}

bool notBlank(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
}

class TestLanguagesXvfb : public QObject
{
    Q_OBJECT

    // The labels of a page, in order, with what they show.
    static QList<QLabel *> labels(QWidget *page)
    {
        QList<QLabel *> out;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                out << label;
        return out;
    }

    static void expectLabel(QWidget *page, const QString &text)
    {
        for (QLabel *label : labels(page)) {
            if (label->text() != text)
                continue;
            QString why;
            QVERIFY2(drawnWithRealGlyphs(text, label->font(), &why), qPrintable(why));
            QVERIFY2(notBlank(label), qPrintable(text));
            return;
        }
        QStringList shown;
        for (QLabel *label : labels(page))
            shown << label->text();
        QFAIL(qPrintable(QStringLiteral("\"%1\" not on the screen (%2)").arg(text, shown.join(QLatin1String(" | ")))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (the test script starts Xvfb)");
    }

    void cleanup() { UiLanguage::install({}, {}); }

    void screensSpeakTheBoothsLanguage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("languageCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent: English") << "" << "" << "en";
        QTest::newRow("German") << "de" << "" << "de";
        QTest::newRow("Arabic, from language_code") << "auto" << "ar" << "ar";
        QTest::newRow("Japanese") << "ja" << "en" << "ja";
    }

    void screensSpeakTheBoothsLanguage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, languageCode);
        QFETCH(QString, shown);
        QCOMPARE(UiLanguage::install(setting, languageCode), shown);
        const QHash<QString, QString> texts = catalogue(shown);
        QCOMPARE(texts.size(), english.size());
        auto t = [&texts](const char *source) { return texts.value(QString::fromUtf8(source)); };
        if (shown == QLatin1String("en")) {
            for (const QString &s : english)
                QCOMPARE(QCoreApplication::translate("Screens", s.toUtf8().constData()), s);
        }
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        QCOMPARE(QGuiApplication::layoutDirection(), shown == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);

        // The gender screen: its title and subtitle, and the tiles' labels.
        auto *gender = new SelectGender;
        navP(gender);
        QTest::qWait(50);
        expectLabel(gender, t("Choose your gender"));
        expectLabel(gender, t("Fore clothing use"));
        const QList<GenderTile *> tiles = gender->findChildren<GenderTile *>();
        QCOMPARE(tiles.size(), 2);
        for (GenderTile *tile : tiles) {
            const QString label = t(tile->gender().value == QLatin1String("male") ? "MALE" : "FEMALE");
            QCOMPARE(tile->title(), label);
            QString why;
            QVERIFY2(drawnWithRealGlyphs(label, Looks::font(int(screenSp(16)), true), &why), qPrintable(why));
        }
        // Right to left, the first tile (MALE) is on the right.
        GenderTile *male = tiles[0]->gender().value == QLatin1String("male") ? tiles[0] : tiles[1];
        GenderTile *female = male == tiles[0] ? tiles[1] : tiles[0];
        QCOMPARE(male->x() > female->x(), shown == QLatin1String("ar"));

        // The outfit screen.
        Models::img().goToFilterPage(QStringLiteral("female"));
        QTRY_VERIFY(kiosk.top<FilterPage>());
        expectLabel(kiosk.stack->top(), t("Choose the right clothes"));
        expectLabel(kiosk.stack->top(), t("Fore Experiences "));

        // The try-on screen's prompt; the countdown's digits stay digits.
        auto *camera = new CameraPage(QStringLiteral("x"));
        navP(camera);
        QTRY_VERIFY(!camera->state().isLoading);
        QCOMPARE(camera->overlay()->promptText(), t("Press To Capture"));
        {
            QString why;
            QVERIFY2(drawnWithRealGlyphs(t("Press To Capture"), Looks::font(50, true), &why), qPrintable(why));
        }
        // The camera question.
        PermissionDialog *dialog = PermissionDialog::ask(PermissionKind::camera, camera, [](PermissionDecision) {});
        QVERIFY(dialog);
        expectLabel(dialog, t("WebView permission requested"));
        expectLabel(dialog, t("WebView has requested permission '%1'").arg(QStringLiteral("PermissionKind.camera")));
        QStringList buttons;
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            buttons << b->text();
            QString why;
            QVERIFY2(drawnWithRealGlyphs(b->text(), b->font(), &why), qPrintable(why));
        }
        buttons.sort();
        QStringList expected{t("Deny"), t("Allow")};
        expected.sort();
        QCOMPARE(buttons, expected);
        dialog->dismiss();

        // The printing screen.
        auto *printing = new PrintingPage;
        navP(printing);
        expectLabel(printing, t("Your photo is in the "));
        expectLabel(printing, t("printing stage"));
    }

    // The real program, started with the setting, shows the same gender screen, pixel for
    // pixel, as the screen checked above in that language.
    void theProgramShowsIt_data() { screensSpeakTheBoothsLanguage_data(); }

    void theProgramShowsIt()
    {
#ifdef MIRROR_SANITIZED
        // The sanitized program takes longer than a test should wait to reach its attract
        // screen; the screens above are checked here all the same, and the program itself
        // in the normal build.
        QSKIP("the program is started from the normal build only");
#endif
        QFETCH(QString, setting);
        QFETCH(QString, languageCode);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QFile ini(dir.filePath(QStringLiteral("kiosk.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("language_code=%1\n[backend]\nbase_url=http://127.0.0.1:9/api/\n[kiosk]\nphoto_dir=%2/photos/\n"
                                 "assets_dir=%3\nui_language=%4\njournal=%2/journal.sqlite\n[status]\nlisten=\n")
                      .arg(languageCode, dir.path(), qEnvironmentVariable("KIOSK_ASSETS"), setting)
                      .toUtf8());
        ini.close();
        QProcess kiosk;
        kiosk.setProcessChannelMode(QProcess::MergedChannels);
        kiosk.start(qEnvironmentVariable("KIOSK_BIN") + QStringLiteral("/mirror-kiosk"), {QStringLiteral("--config"), ini.fileName()});
        QVERIFY(kiosk.waitForStarted());
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += kiosk.readAll()).contains("tovik_order2"), 60000);
        QTest::qWait(1500);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("540"), QStringLiteral("960"),
                                                     QStringLiteral("click"), QStringLiteral("1")});
        // The screen once it has settled (the page slid in, the pictures drawn): two looks
        // half a second apart that agree.
        auto look = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); };
        QImage program = look();
        QElapsedTimer since;
        since.start();
        for (QImage again; since.elapsed() < 15000; program = again) {
            QTest::qWait(500);
            again = look();
            if (again == program && since.elapsed() > 1500)
                break;
        }
        kiosk.terminate();
        QVERIFY(kiosk.waitForFinished(10000));

        QCOMPARE(UiLanguage::install(setting, languageCode), shown);
        KioskFixture fixture(QGuiApplication::primaryScreen()->size());
        auto *gender = new SelectGender;
        navP(gender);
        QTest::qWait(200);
        const QImage expected = gender->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(program.size(), expected.size());
        if (program != expected) {
            program.save(dir.filePath(QStringLiteral("program.png")));
            expected.save(dir.filePath(QStringLiteral("expected.png")));
            dir.setAutoRemove(false);
            QFAIL(qPrintable(QStringLiteral("the program's gender screen differs; see %1").arg(dir.path())));
        }
    }

    // A language with no texts: English, one console line naming the key.
    void aLanguageWithoutTextsFallsBackToEnglish()
    {
        ConsoleCapture console;
        QCOMPARE(UiLanguage::install(QStringLiteral("xx"), {}), QStringLiteral("en"));
        QCOMPARE(console.lines, QStringList{QStringLiteral("kiosk/ui_language: no texts for \"xx\"; the screens are in English")});
        QCOMPARE(QCoreApplication::translate("Screens", "Choose your gender"), QStringLiteral("Choose your gender"));
        // Every shipped language has every text.
        const QStringList shipped = UiLanguage::available();
        for (const char *code : {"de", "fr", "es", "it", "pt", "nl", "pl", "tr", "ar", "ja"}) {
            QVERIFY2(shipped.contains(QLatin1String(code)), code);
            const QHash<QString, QString> texts = catalogue(QLatin1String(code));
            QCOMPARE(texts.size(), english.size());
            for (const QString &s : english)
                QVERIFY2(!texts.value(s).isEmpty() && (texts.value(s) != s || s == QLatin1String("Allow")), qPrintable(QLatin1String(code) + s));
        }
    }
};

QTEST_MAIN(TestLanguagesXvfb)
#include "test_languages_xvfb.moc"
