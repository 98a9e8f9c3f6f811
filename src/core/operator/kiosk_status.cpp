/*
 * Gathers the kiosk's state and publishes snapshots of it to a StatusBoard that the status
 * endpoint reads. Event calls (screen, last error, visit ends, failures, journal up) change
 * members on the owning thread and publish at once. Slow readings of the printer, disk and memory
 * run on a pool thread through refresh and are stored when their future finishes. A one-second
 * timer publishes again, so the uptime, the order service's last success and the refusal counts,
 * which publish nothing themselves, stay current. Visit and failure counts are served only once
 * the journal's history has come in.
 */
#include "operator/kiosk_status.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "operator/journal_writer.h"
#include "platform/console.h"
#include "platform/process_tree.h"
#include "visit_names.h"

#include "api.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QStorageInfo>
#include <QtConcurrent>

KioskStatus::KioskStatus(Config config, std::shared_ptr<const PrinterProbe> probe, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_probe(std::move(probe))
{
    m_uptime.start();
    m_readings.printer.name = m_config.printer;
    m_readings.printer.error = QStringLiteral("not read yet");
    // Every known outcome and stage starts at 0, so its series exists before anything happens.
    for (const QString &outcome : Visit::outcomeNames())
        m_visits.insert(outcome, 0);
    for (const QString &stage : Visit::stageNames())
        m_failures.insert(stage, 0);
    m_refresh.setInterval(m_config.refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &KioskStatus::refresh);
    m_refresh.start();
    // The uptime and the order service's last answer change without telling.
    m_publish.setInterval(1000);
    connect(&m_publish, &QTimer::timeout, this, &KioskStatus::publish);
    m_publish.start();
    // The first reading and snapshot come at once, not after refreshMs.
    refresh();
    publish();
}

KioskStatus::~KioskStatus() = default;

void KioskStatus::setScreen(const QString &screen)
{
    m_screen = screen;
    publish();
    Q_EMIT screenChanged(screen);
}

void KioskStatus::setLastError(const QString &line)
{
    m_lastError = std::make_pair(QDateTime::currentDateTime(), line);
    publish();
}

void KioskStatus::follow(JournalWriter *journal)
{
    connect(journal, &JournalWriter::opened, this, [this](bool ok, const JournalHistory &history) {
        // An unreadable history still marks the history known; the counters then start from this
        // run alone.
        setHistory(ok && history.readable, history.visits, history.failures);
        if (history.interrupted > 0)
            Console::line(QStringLiteral("journal: %1 visit(s) left open by the last run closed as interrupted").arg(history.interrupted));
    });
    connect(journal, &JournalWriter::upChanged, this, &KioskStatus::setJournalUp);
}

void KioskStatus::setHistory(bool readable, const QMap<QString, qint64> &visits, const QMap<QString, qint64> &failures)
{
    // Ends counted before the history came in stay counted on top of it.
    if (readable && !m_historyKnown) {
        for (auto it = visits.cbegin(); it != visits.cend(); ++it)
            m_visits[it.key()] += it.value();
        for (auto it = failures.cbegin(); it != failures.cend(); ++it)
            m_failures[it.key()] += it.value();
    }
    m_historyKnown = true;
    publish();
}

void KioskStatus::visitEnded(const QString &outcome, const QString &stage)
{
    m_visits[outcome] += 1;
    // A failed end with a stage also counts that stage. failed() counts a stage without ending a
    // visit.
    if (outcome == Visit::name(Visit::Outcome::failed) && !stage.isEmpty())
        m_failures[stage] += 1;
    publish();
}

void KioskStatus::failed(const QString &stage)
{
    m_failures[stage] += 1;
    publish();
}

void KioskStatus::browserRefused(const QString &what)
{
    const QDate today = QDate::currentDate();
    // The first refusal on a new local day empties today's counts; snapshot also hides a stale
    // day's map.
    if (today != m_refusalsDay) {
        m_refusalsDay = today;
        m_refusalsToday.clear();
    }
    m_refusals[what] += 1;
    m_refusalsToday[what] += 1;
    // Published at the board's next beat, not at each: a page can ask thousands of times a second.
}

void KioskStatus::setJournalUp(bool up)
{
    m_journalUp = up;
    publish();
}

bool KioskStatus::warnIfDiskLow() const
{
    const std::optional<qint64> free = m_readings.diskFreeBytes;
    // Nothing to warn about when the free space could not be read.
    if (!free || *free >= m_config.minFreeBytes)
        return false;
    // Whole megabytes, rounded down: 300,000,000 bytes free shows as 286 MB.
    Console::line(QStringLiteral("disk low: %1 MB free for %2, below %3 MB; photos are never deleted by the kiosk")
                      .arg(*free / (1024 * 1024))
                      .arg(m_config.photoDir)
                      .arg(m_config.minFreeBytes / (1024 * 1024)));
    return true;
}

void KioskStatus::refresh()
{
    // Only one reading at a time; a tick that comes while one is running is skipped.
    if (m_reading)
        return;
    m_reading = true;
    auto *watcher = new QFutureWatcher<Readings>(this);
    connect(watcher, &QFutureWatcher<Readings>::finished, this, [this, watcher] {
        // Deleted later because it is still emitting this signal.
        watcher->deleteLater();
        m_reading = false;
        // All four readings are replaced together, including any that came back empty this time.
        m_readings = watcher->result();
        tellPrinterTrouble();
        publish();
        Q_EMIT readingsDone();
    });
    // The disk and /proc are read on the pool thread that read the printer.
    watcher->setFuture(PrinterProbe::readLater(m_probe, m_config.printer).then([dir = m_config.photoDir](const PrinterState &printer) {
        Readings r;
        r.printer = printer;
        const QStorageInfo storage(dir);
        // An unmounted or invalid location leaves the free space unknown rather than 0.
        if (storage.isValid() && storage.isReady())
            r.diskFreeBytes = storage.bytesAvailable();
        // access() and not the permission bits: a folder on a read-only mount has them all.
        r.photoDirWritable = QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
        r.residentBytes = ProcessTree::residentBytes();
        return r;
    }));
}

void KioskStatus::tellPrinterTrouble()
{
    // Once per change, so the console names a missing or unreachable queue at start without
    // repeating it every few seconds.
    const QString &error = m_readings.printer.error;
    // Only a change is told, including the change back to no error.
    if (error == m_printerTrouble)
        return;
    if (!error.isEmpty())
        Console::line(QStringLiteral("printer \"%1\": %2").arg(m_config.printer, error));
    else if (!m_printerTrouble.isEmpty())
        Console::line(QStringLiteral("printer \"%1\": the print system answers for it again").arg(m_config.printer));
    m_printerTrouble = error;
}

void KioskStatus::publish()
{
    m_board->publish(snapshot());
}

KioskSnapshot KioskStatus::snapshot() const
{
    KioskSnapshot s;
    s.screen = m_screen;
    s.printer = m_readings.printer;
    if (m_historyKnown) {
        s.visits = m_visits;
        s.failures = m_failures;
    }
    s.journalUp = m_journalUp;
    s.backendLastSuccess = ApiHandel::getInstance().lastSuccess();
    // Falls back to the build's version when the application sets none.
    s.version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(MIRROR_VERSION) : QCoreApplication::applicationVersion();
    s.lastError = m_lastError;
    // Milliseconds to whole seconds, rounded down.
    s.uptimeSeconds = m_uptime.elapsed() / 1000;
    s.diskFreeBytes = m_readings.diskFreeBytes;
    s.diskMinFreeBytes = m_config.minFreeBytes;
    // An unknown free space never counts as low.
    s.diskLow = s.diskFreeBytes && *s.diskFreeBytes < m_config.minFreeBytes;
    s.photoDirWritable = m_readings.photoDirWritable;
    s.residentBytes = m_readings.residentBytes;
    s.browserRefusals = m_refusals;
    // Today's refusals are left out once the local day has moved on with no new refusal.
    if (m_refusalsDay == QDate::currentDate())
        s.browserRefusalsToday = m_refusalsToday;
    return s;
}
