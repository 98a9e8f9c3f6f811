/*
 * Checks the catalogue model: how a links file's lines become the female and male filter links,
 * how a file that is too short or not UTF-8 falls back to the default link with a console line,
 * how loadLinks reads links.txt without blocking, how goToFilterPage picks a list, and how
 * tryOnAddress trims a link. Every provider is built with "D" as its default link, so a "D" in the
 * expected lists marks a slot that kept the default.
 */
#include "image_provider.h"
#include "support/http_test_server.h"

#include <QtTest>

class TestCatalogue : public QObject
{
    Q_OBJECT

    static QStringList links(const ImgProvider &p)
    {
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << p.femaleFilters()[i].link << p.maleFilters()[i].link;
        return out; // f1, m1, f2, m2, f3, m3
    }

private Q_SLOTS:
    void links_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("complains");
        const QString d = QStringLiteral("D");
        QTest::newRow("six lines, final line feed") << QByteArray("1\n2\n3\n4\n5\n6\n") << QStringList{"1", "4", "2", "5", "3", "6"} << false;
        // Only lines with nothing on them are dropped; the six that remain fill the slots in
        // order.
        QTest::newRow("empty lines skipped") << QByteArray("\n1\n\n2\n3\n\n\n4\n5\n6") << QStringList{"1", "4", "2", "5", "3", "6"} << false;
        QTest::newRow("CR-LF keeps the CR") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n") << QStringList{"1\r", "4\r", "2\r", "5\r", "3\r", "6\r"} << false;
        // Lines of blanks or a lone CR are not empty, so they take slots: "  " becomes f1 and "\r"
        // becomes f2.
        QTest::newRow("blank and lone CR lines count") << QByteArray("  \n\r\n3\n4\n5\n6\n") << QStringList{"  ", "4", "\r", "5", "3", "6"} << false;
        QTest::newRow("seventh line ignored") << QByteArray("1\n2\n3\n4\n5\n6\n7\n") << QStringList{"1", "4", "2", "5", "3", "6"} << false;
        QTest::newRow("four lines") << QByteArray("1\n2\n3\n4\n") << QStringList{"1", "4", "2", d, d, d} << true;
        QTest::newRow("three lines") << QByteArray("1\n2\n3") << QStringList{"1", d, d, d, d, d} << true;
        QTest::newRow("one line") << QByteArray("1") << QStringList{"1", d, d, d, d, d} << true;
        QTest::newRow("empty file") << QByteArray("\n\n") << QStringList{d, d, d, d, d, d} << true;
        // One bad byte rejects the whole file, so even the readable lines are not used.
        QTest::newRow("invalid UTF-8") << QByteArray("1\n2\n\xff\n4\n5\n6\n") << QStringList{d, d, d, d, d, d} << true;
    }

    void links()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, complains);
        ImgProvider provider(QString(), QStringLiteral("D"));
        QSignalSpy changed(&provider, &ImgProvider::changed);
        ConsoleCapture console;
        provider.applyLinks(LinksFile::parse(file));
        QCOMPARE(links(provider), expected);
        // A complaint is any console line at all while the file is applied.
        QCOMPARE(!console.lines.isEmpty(), complains);
        // applyLinks changes links in place without emitting changed.
        QCOMPARE(changed.count(), 0);
    }

    void loadLinksReadsTheAssetLaterAndSurvivesAMissingFile()
    {
        QTemporaryDir dir;
        ImgProvider provider(dir.path(), QStringLiteral("D"));
        ConsoleCapture console;
        provider.loadLinks();
        // loadLinks returns before the file is read, so the defaults are still in place here; the
        // missing file is reported on the console afterwards.
        QCOMPARE(links(provider).first(), QStringLiteral("D")); // not read yet: the caller goes on
        QTRY_COMPARE(console.lines.size(), 1);
        QVERIFY(console.lines.first().contains(QLatin1String("links.txt")));

        QFile f(dir.filePath(QStringLiteral("links.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a\nb\nc\nd\ne\nf\n");
        f.close();
        QSignalSpy loaded(&provider, &ImgProvider::linksLoaded);
        provider.loadLinks();
        // linksLoaded marks the moment the new links are in place.
        QVERIFY(loaded.wait());
        QCOMPARE(links(provider), (QStringList{"a", "d", "b", "e", "c", "f"}));
    }

    void goToFilterPage_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("firstImage");
        QTest::newRow("male") << QStringLiteral("male") << QStringLiteral("assets/4.png");
        QTest::newRow("female") << QStringLiteral("female") << QStringLiteral("assets/1.png");
        // Only the exact lower-case "male" picks the male list; every other value falls back to
        // the female list.
        QTest::newRow("Male selects female") << QStringLiteral("Male") << QStringLiteral("assets/1.png");
        QTest::newRow("anything else") << QStringLiteral("x") << QStringLiteral("assets/1.png");
    }

    void goToFilterPage()
    {
        QFETCH(QString, gender);
        QFETCH(QString, firstImage);
        ImgProvider provider(QString(), QStringLiteral("D"));
        // The current list stays empty until a filter page is requested.
        QVERIFY(provider.filters().isEmpty());
        QSignalSpy requested(&provider, &ImgProvider::filterPageRequested);
        provider.goToFilterPage(gender);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(provider.filters().size(), 3);
        QCOMPARE(provider.filters().first().image, firstImage);
    }

    void filtersShareTheGendersList()
    {
        ImgProvider provider(QString(), QStringLiteral("D"));
        provider.goToFilterPage(QStringLiteral("male"));
        // filters() returns the male list itself rather than a copy, so this pointer still sees m1
        // turn into "4" after applyLinks.
        const CatalogueEntry *seen = &provider.filters()[0];
        provider.applyLinks(LinksFile::parse("1\n2\n3\n4\n5\n6\n"));
        QCOMPARE(seen->link, QStringLiteral("4"));
        QCOMPARE(&provider.filters(), &provider.maleFilters());
    }

    void tryOnAddressLeavesOutWhatSurroundsIt_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address"); // empty: not loadable
        QTest::newRow("as written") << "https://tryon.example.com/a?x=1" << "https://tryon.example.com/a?x=1";
        QTest::newRow("CR of a CR-LF file") << "https://tryon.example.com/a\r" << "https://tryon.example.com/a";
        QTest::newRow("blanks and tabs") << " \thttps://tryon.example.com/a \t" << "https://tryon.example.com/a";
        QTest::newRow("control characters") << "\u0001https://tryon.example.com/a\u007f" << "https://tryon.example.com/a";
        // Only characters around the link are trimmed; an inner blank stays and makes the address
        // invalid.
        QTest::newRow("inner blank stays and fails") << "https://tryon.example.com/a b" << "";
        QTest::newRow("no scheme") << "tryon.example.com/a" << "";
        QTest::newRow("nothing") << "\r" << "";
    }

    void tryOnAddressLeavesOutWhatSurroundsIt()
    {
        QFETCH(QString, link);
        QFETCH(QString, address);
        const QUrl url = tryOnAddress(link);
        // An empty expected address stands for an invalid result, such as a link with no scheme or
        // one that is only a CR.
        QCOMPARE(url.isValid(), !address.isEmpty());
        if (!address.isEmpty())
            QCOMPARE(url.toString(), address);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
