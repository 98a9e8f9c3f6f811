#pragma once

#include "platform/printer_status.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QtConcurrent>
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

    // What the UI thread knows now; then, off the UI thread, what takes the print system,
    // the disk and /proc to tell. Rendered there as well, the whole answer is one future.
    KioskSnapshot snapshotNow() const;
    void completeOutside(KioskSnapshot &snapshot) const;
    template<typename Render>
    auto answerLater(Render render) const
    {
        return QtConcurrent::run([this, s = snapshotNow(), probe = m_probe, render]() mutable {
            s.printer = probe->read(m_config.printer);
            completeOutside(s);
            return render(s);
        });
    }
    KioskSnapshot snapshotWith(const PrinterState &printer) const;

    // Resident memory of this process and every process it started (the browser's).
    static qint64 residentBytesOfTree();

private:
    Config m_config;
    const Journal *m_journal;
    std::shared_ptr<const PrinterProbe> m_probe;
    QString m_screen = QStringLiteral("attract");
    std::optional<std::pair<QDateTime, QString>> m_lastError;
    QElapsedTimer m_uptime;
};
