// Console lines from several threads at once (the UI thread and the journal's both write)
// come out whole: an operator's grep and the tests match whole lines.
#include "platform/console.h"
#include "support/stdout_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

class TestConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesFromTwoThreadsStayWhole()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.txt"));
        // Standard output into a file, where the C library buffers most and so tears most.
        StdoutCapture capture(file);
        QVERIFY(capture.ok());
        constexpr int lines = 50'000;
        auto writer = [](const QString &text) {
            for (int i = 0; i < lines; ++i)
                Console::line(text);
        };
        const QString a = QStringLiteral("journal /var/lib/mirror-kiosk/journal.sqlite: writing again");
        const QString b = QStringLiteral("tovik_order2");
        std::thread one(writer, a);
        std::thread two(writer, b);
        one.join();
        two.join();
        capture.release();

        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        int as = 0, bs = 0, torn = 0;
        while (!out.atEnd()) {
            const QString line = QString::fromUtf8(out.readLine()).chopped(1);
            if (line == a)
                ++as;
            else if (line == b)
                ++bs;
            else
                ++torn;
        }
        QCOMPARE(torn, 0);
        QCOMPARE(as, lines);
        QCOMPARE(bs, lines);
    }
};

QTEST_GUILESS_MAIN(TestConsole)
#include "test_console.moc"
