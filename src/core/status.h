#pragma once

#include "platform/printer_status.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class Journal;

// What the kiosk knows of itself at one moment, for an operator or a fleet's monitoring.
struct KioskSnapshot {
    QString screen;
    PrinterState printer;
    qint64 diskFreeBytes = -1;
    bool diskLow = false;
    QMap<QString, qint64> visits;   // by outcome
    QMap<QString, qint64> failures; // by stage
    std::optional<QDateTime> backendLastSuccess;
    qint64 residentBytes = 0;
    QString version;
    std::optional<std::pair<QDateTime, QString>> lastError;
    qint64 uptimeSeconds = 0;
};

// Prometheus text exposition (format 0.0.4): HELP and TYPE for each family, every label
// value of the fixed sets present from the start.
QByteArray metricsText(const KioskSnapshot &snapshot);
// The same for a person.
QJsonObject statusJson(const KioskSnapshot &snapshot);

// The kiosk's live state behind the status endpoint: the screen on show, the last error,
// the journal's counts, the printer, the disk and the process.
class KioskStatus : public QObject
{
    Q_OBJECT
public:
    struct Config {
        QString printer;
        QString photoDir;
        qint64 minFreeBytes = 500LL * 1024 * 1024;
    };
    // The screens a kiosk shows, as the status names them.
    static const QStringList &screens();

    KioskStatus(Config config, const Journal *journal, std::shared_ptr<const PrinterProbe> probe, QObject *parent = nullptr);
    ~KioskStatus() override;

    void setScreen(const QString &screen) { m_screen = screen; }
    void setLastError(const QString &line);
    const PrinterProbe &probe() const { return *m_probe; }
    const Config &config() const { return m_config; }

    // Free bytes on the photo folder's file system; -1 when unknown.
    qint64 diskFreeBytes() const;
    // A console warning when the photo folder's disk is below the limit; true when it is.
    bool warnIfDiskLow() const;

    // Everything the status tells, now. The printer's part is the last state read: each
    // call starts a new reading off the UI thread (as does a timer), so a status request
    // never waits on the print system and is answered at once. (Qt 6.4's HTTP server must
    // answer at once: an answer that comes after its client has gone crashes it.)
    KioskSnapshot snapshot();
    // Without starting a reading; for tests and the journal-only parts.
    KioskSnapshot snapshotNow() const;
    void refreshPrinter();
    const PrinterState &printer() const { return m_printer; }

Q_SIGNALS:
    void printerRead(const PrinterState &state);

public:
    // Resident memory of this process and every process it started (the browser's).
    static qint64 residentBytesOfTree();

private:
    Config m_config;
    const Journal *m_journal;
    std::shared_ptr<const PrinterProbe> m_probe;
    QString m_screen = QStringLiteral("attract");
    std::optional<std::pair<QDateTime, QString>> m_lastError;
    QElapsedTimer m_uptime;
    PrinterState m_printer;
    bool m_reading = false;
    QTimer m_refresh;
};
