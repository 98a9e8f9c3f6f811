#pragma once

#include "journal_summary.h"
#include "platform/printer_status.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class JournalWriter;

// What the kiosk knows of itself at one moment, for an operator or a fleet's monitoring.
// What it does not know is left empty, never made up.
struct KioskSnapshot {
    QString screen;
    PrinterState printer;
    std::optional<qint64> diskFreeBytes;
    qint64 diskMinFreeBytes = 0;
    bool diskLow = false;
    // Visits by outcome and failures by stage since the journal began; empty until the
    // journal's counts are read at start.
    std::optional<QMap<QString, qint64>> visits;
    std::optional<QMap<QString, qint64>> failures;
    bool journalUp = false;
    std::optional<QDateTime> backendLastSuccess;
    std::optional<qint64> residentBytes;
    QString version;
    std::optional<std::pair<QDateTime, QString>> lastError;
    qint64 uptimeSeconds = 0;
    // The journal as the operator page shows it, from the last reading.
    std::optional<JournalSummary> journal;
};

// Prometheus text exposition (format 0.0.4): HELP and TYPE for each family, every label
// value of the fixed sets present from the start, no sample for what is not known.
QByteArray metricsText(const KioskSnapshot &snapshot);
// The same for a person.
QJsonObject statusJson(const KioskSnapshot &snapshot);

// The kiosk's live state behind the status endpoint: the screen on show, the last error,
// the visit counts, the printer, the disk and the process. Everything that touches the
// disk, /proc or the print system is read off the UI thread, so a request is answered at
// once from the last reading. (Qt 6.4's HTTP server must answer at once: an answer that
// comes after its client has gone crashes it.)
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
    // The screens a kiosk shows, as the status names them.
    static const QStringList &screens();

    KioskStatus(Config config, std::shared_ptr<const PrinterProbe> probe, QObject *parent = nullptr);
    ~KioskStatus() override;

    void setScreen(const QString &screen) { m_screen = screen; }
    void setLastError(const QString &line);
    const Config &config() const { return m_config; }

    // The counts the journal held at start (history.readable false: unknown, so the
    // counters start from this run), then each visit's end as it happens.
    void setHistory(bool readable, const QMap<QString, qint64> &visits, const QMap<QString, qint64> &failures);
    void visitEnded(const QString &outcome, const QString &stage = {});
    void failed(const QString &stage);
    void setJournalUp(bool up) { m_journalUp = up; }
    // Where the operator page's summary is read from, with each refresh; none: no summary.
    void setJournal(JournalWriter *journal) { m_journal = journal; }

    // A console warning when the photo folder's disk was below the limit at the last
    // reading; true when it was.
    bool warnIfDiskLow() const;

    // Everything the status tells, now, from the last readings; starts new ones.
    KioskSnapshot snapshot();
    // Without starting a reading; for tests.
    KioskSnapshot snapshotNow() const;
    // Reads the printer, the disk and the process tree off the UI thread; readingsDone
    // tells when they are in.
    void refresh();

    struct Readings {
        PrinterState printer;
        std::optional<qint64> diskFreeBytes;
        std::optional<qint64> residentBytes;
    };
    const Readings &readings() const { return m_readings; }

Q_SIGNALS:
    void readingsDone();

private:
    Config m_config;
    std::shared_ptr<const PrinterProbe> m_probe;
    QString m_screen = QStringLiteral("attract");
    std::optional<std::pair<QDateTime, QString>> m_lastError;
    QElapsedTimer m_uptime;
    Readings m_readings;
    bool m_reading = false;
    QTimer m_refresh;
    bool m_historyKnown = false;
    bool m_historyReadable = false;
    QMap<QString, qint64> m_visits;
    QMap<QString, qint64> m_failures;
    bool m_journalUp = false;
    JournalWriter *m_journal = nullptr;
    std::optional<JournalSummary> m_summary;
};
