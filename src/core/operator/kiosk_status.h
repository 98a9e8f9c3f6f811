#pragma once

#include "operator/kiosk_snapshot.h"
#include "operator/status_board.h"
#include "platform/printer_status.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class JournalWriter;

// The kiosk's live state behind the status endpoint: the screen on show, the last error,
// the visit counts, the printer, the disk and the process. Everything that touches the
// disk, /proc or the print system is read off the UI thread on a timer; the state is
// published to a board that the endpoint answers from, on each change and every second.
class KioskStatus : public QObject
{
    Q_OBJECT
public:
    struct Config {
        QString printer;
        QString photoDir;
        qint64 minFreeBytes = 500LL * 1024 * 1024;
        int refreshMs = 15'000; // a fleet scrapes every half minute or so
    };

    KioskStatus(Config config, std::shared_ptr<const PrinterProbe> probe, QObject *parent = nullptr);
    ~KioskStatus() override;

    void setScreen(const QString &screen);
    void setLastError(const QString &line);
    const Config &config() const { return m_config; }

    // Takes the journal's counts at start and whether it is up, as it tells them; and says
    // on the console how many visits the last run left open.
    void follow(JournalWriter *journal);
    // The counts the journal held at start (readable false: unknown, so the counters start
    // from this run), then each visit's end as it happens.
    void setHistory(bool readable, const QMap<QString, qint64> &visits, const QMap<QString, qint64> &failures);
    void visitEnded(const QString &outcome, const QString &stage = {});
    void failed(const QString &stage);
    void setJournalUp(bool up);
    // The kiosk refused the try-on page something (what: a BrowserRefusal name).
    void browserRefused(const QString &what);

    // A console warning when the photo folder's disk was below the limit at the last
    // reading; true when it was.
    bool warnIfDiskLow() const;

    // Everything the status tells, now, from the last readings.
    KioskSnapshot snapshot() const;
    // What the endpoint answers from.
    std::shared_ptr<const StatusBoard> board() const { return m_board; }
    // Reads the printer, the disk and the process tree off the UI thread; readingsDone
    // tells when they are in.
    void refresh();

    struct Readings {
        PrinterState printer;
        std::optional<qint64> diskFreeBytes;
        std::optional<bool> photoDirWritable;
        std::optional<qint64> residentBytes;
    };
    const Readings &readings() const { return m_readings; }

    const QString &screen() const { return m_screen; }

Q_SIGNALS:
    void readingsDone();
    void screenChanged(const QString &screen);

private:
    void publish();
    void tellPrinterTrouble();

    Config m_config;
    std::shared_ptr<const PrinterProbe> m_probe;
    std::shared_ptr<StatusBoard> m_board = std::make_shared<StatusBoard>();
    QString m_screen = QStringLiteral("attract");
    std::optional<std::pair<QDateTime, QString>> m_lastError;
    QElapsedTimer m_uptime;
    Readings m_readings;
    bool m_reading = false;
    QString m_printerTrouble; // the printer error last told on the console
    QTimer m_refresh;
    QTimer m_publish;
    bool m_historyKnown = false;
    QMap<QString, qint64> m_visits;
    QMap<QString, qint64> m_failures;
    QMap<QString, qint64> m_refusals;
    QMap<QString, qint64> m_refusalsToday;
    QDate m_refusalsDay;
    bool m_journalUp = false;
};
