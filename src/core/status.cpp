/*
 * Turns a KioskSnapshot into Prometheus text or JSON, and keeps the live state those snapshots are
 * taken from. KioskStatus holds the counts and the screen on the UI thread. A timer, and each
 * snapshot call, starts a reading of printer, disk and memory on a thread pool; the result comes
 * back through a QFutureWatcher on this object's thread and replaces m_readings. A snapshot copies
 * whatever the previous reading left, so an HTTP answer never waits on the print system or the
 * disk.
 */
#include "status.h"

#include "platform/console.h"
#include "platform/journal.h"
#include "platform/journal_writer.h"
#include "platform/process_tree.h"
#include "screen_names.h"
#include "visit_names.h"

#include "api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStorageInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {
// Writes the HELP and TYPE lines that head one metric family; every family gets them, even when no
// sample follows.
void family(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

void sample(QByteArray &out, const char *name, const QByteArray &labels, const QByteArray &value)
{
    out += name;
    if (!labels.isEmpty())
        out += '{' + labels + '}';
    out += ' ' + value + '\n';
}

// Backslash is escaped before quote and newline so the backslashes those steps add are not
// doubled; e.g. the value a"b becomes a\"b.
QByteArray label(const char *name, const QString &value)
{
    // Label values come from fixed sets and the build's version; escape all the same.
    QByteArray v = value.toUtf8();
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return QByteArray(name) + "=\"" + v + '"';
}
}

QByteArray metricsText(const KioskSnapshot &s)
{
    QByteArray out;
    // Emits one sample per map entry in key order, as QMap iterates; an unset optional (history
    // not yet known) emits nothing under the family's header.
    auto counts = [&out](const char *name, const char *labelName, const std::optional<QMap<QString, qint64>> &values) {
        if (!values)
            return;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            sample(out, name, label(labelName, it.key()), QByteArray::number(it.value()));
    };
    family(out, "mirror_visits_total", "counter",
           "Visits by how they ended: printed, failed, abandoned (watchdog), left (the visitor went) or interrupted (the kiosk stopped).");
    counts("mirror_visits_total", "outcome", s.visits);
    family(out, "mirror_failures_total", "counter", "Failures by the stage that failed (a failed capture ends no visit).");
    counts("mirror_failures_total", "stage", s.failures);
    family(out, "mirror_journal_up", "gauge", "1 while the visit journal takes writes; 0 when it cannot be opened or written.");
    sample(out, "mirror_journal_up", {}, s.journalUp ? "1" : "0");
    family(out, "mirror_printer_state_known", "gauge", "1 when the print system told the printer's state; else 0 and the printer samples are left out.");
    sample(out, "mirror_printer_state_known", {}, s.printer.known ? "1" : "0");
    family(out, "mirror_printer_ready", "gauge", "1 when the printer queue is idle or printing, takes jobs and reports no problem; else 0.");
    // The ready and queue samples are left out while the printer state is unknown, so no made-up 0
    // reads as a real reading.
    if (s.printer.known)
        sample(out, "mirror_printer_ready", {}, s.printer.ready() ? "1" : "0");
    family(out, "mirror_printer_queued_jobs", "gauge", "Jobs waiting in the printer queue.");
    if (s.printer.known)
        sample(out, "mirror_printer_queued_jobs", {}, QByteArray::number(s.printer.queuedJobs));
    family(out, "mirror_printer_marker_level_percent", "gauge", "Paper, ribbon or ink left, in percent, where the printer reports it.");
    for (const auto &[marker, level] : s.printer.markers)
        sample(out, "mirror_printer_marker_level_percent", label("marker", marker), QByteArray::number(level));
    family(out, "mirror_disk_free_bytes", "gauge", "Free bytes on the file system of the photo folder.");
    if (s.diskFreeBytes)
        sample(out, "mirror_disk_free_bytes", {}, QByteArray::number(*s.diskFreeBytes));
    family(out, "mirror_disk_min_free_bytes", "gauge", "The kiosk's own minimum of free bytes for photos (kiosk/min_free_mb).");
    sample(out, "mirror_disk_min_free_bytes", {}, QByteArray::number(s.diskMinFreeBytes));
    family(out, "mirror_backend_last_success_timestamp_seconds", "gauge", "When the order service last answered with success (0: not since start).");
    // Milliseconds become seconds with three decimals, e.g. 1500 ms gives 1.500; with no success
    // yet the value is 0.
    sample(out, "mirror_backend_last_success_timestamp_seconds", {},
           s.backendLastSuccess ? QByteArray::number(s.backendLastSuccess->toMSecsSinceEpoch() / 1000.0, 'f', 3) : QByteArray("0"));
    family(out, "mirror_resident_memory_bytes", "gauge", "Resident memory of the kiosk and its browser processes.");
    if (s.residentBytes)
        sample(out, "mirror_resident_memory_bytes", {}, QByteArray::number(*s.residentBytes));
    family(out, "mirror_screen", "gauge", "1 for the screen on show, 0 for the others.");
    // One sample per known screen name, 1 only where it equals the snapshot's screen; a screen
    // outside the list leaves them all 0.
    for (const QString &screen : KioskStatus::screens())
        sample(out, "mirror_screen", label("screen", screen), screen == s.screen ? "1" : "0");
    family(out, "mirror_uptime_seconds", "gauge", "Seconds since the kiosk started.");
    sample(out, "mirror_uptime_seconds", {}, QByteArray::number(s.uptimeSeconds));
    family(out, "mirror_build_info", "gauge", "The kiosk's version; always 1.");
    sample(out, "mirror_build_info", label("version", s.version), "1");
    return out;
}

QJsonObject statusJson(const KioskSnapshot &s)
{
    // Unknown counts become JSON null rather than an empty object; counts go in as doubles because
    // JSON numbers are doubles.
    auto counts = [](const std::optional<QMap<QString, qint64>> &values) -> QJsonValue {
        if (!values)
            return QJsonValue();
        QJsonObject out;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            out.insert(it.key(), double(it.value()));
        return out;
    };
    auto known = [](const std::optional<qint64> &v) { return v ? QJsonValue(double(*v)) : QJsonValue(); };
    QJsonObject markers;
    for (const auto &[marker, level] : s.printer.markers)
        markers.insert(marker, level);
    // ready is null, not false, while the printer state is unknown.
    QJsonObject printer{{QStringLiteral("name"), s.printer.name},
                        {QStringLiteral("known"), s.printer.known},
                        {QStringLiteral("ready"), s.printer.known ? QJsonValue(s.printer.ready()) : QJsonValue()},
                        {QStringLiteral("state"), s.printer.state},
                        {QStringLiteral("accepting"), s.printer.accepting},
                        {QStringLiteral("reasons"), QJsonArray::fromStringList(s.printer.reasons)},
                        {QStringLiteral("queued_jobs"), s.printer.queuedJobs},
                        {QStringLiteral("marker_levels_percent"), markers}};
    // The error key appears only when the last reading gave one.
    if (!s.printer.error.isEmpty())
        printer.insert(QStringLiteral("error"), s.printer.error);
    return QJsonObject{
        {QStringLiteral("screen"), s.screen},
        {QStringLiteral("printer"), printer},
        {QStringLiteral("disk_free_bytes"), known(s.diskFreeBytes)},
        {QStringLiteral("disk_min_free_bytes"), double(s.diskMinFreeBytes)},
        {QStringLiteral("disk_low"), s.diskLow},
        {QStringLiteral("visits"), counts(s.visits)},
        {QStringLiteral("failures"), counts(s.failures)},
        {QStringLiteral("journal_up"), s.journalUp},
        {QStringLiteral("last_error"), s.lastError ? QJsonValue(QJsonObject{{QStringLiteral("time"), Journal::timeText(s.lastError->first)},
                                                                            {QStringLiteral("line"), s.lastError->second}})
                                                   : QJsonValue()},
        {QStringLiteral("backend_last_success"), s.backendLastSuccess ? QJsonValue(Journal::timeText(*s.backendLastSuccess)) : QJsonValue()},
        {QStringLiteral("resident_memory_bytes"), known(s.residentBytes)},
        {QStringLiteral("version"), s.version},
        {QStringLiteral("uptime_seconds"), double(s.uptimeSeconds)},
    };
}

const QStringList &KioskStatus::screens()
{
    return Screens::names();
}

KioskStatus::KioskStatus(Config config, std::shared_ptr<const PrinterProbe> probe, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_probe(std::move(probe))
{
    // Seeding every outcome and stage with 0 makes each label present in the metrics before its
    // first event, and the printer error stands until the first reading replaces m_readings. The
    // timer starts and a first reading is launched here, so readings run from construction on.
    m_uptime.start();
    m_readings.printer.name = m_config.printer;
    m_readings.printer.error = QStringLiteral("not read yet");
    for (const QString &outcome : Visit::outcomeNames())
        m_visits.insert(outcome, 0);
    for (const QString &stage : Visit::stageNames())
        m_failures.insert(stage, 0);
    m_refresh.setInterval(m_config.refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &KioskStatus::refresh);
    m_refresh.start();
    refresh();
}

KioskStatus::~KioskStatus() = default;

void KioskStatus::setLastError(const QString &line)
{
    m_lastError = std::make_pair(QDateTime::currentDateTime(), line);
}

void KioskStatus::setHistory(bool readable, const QMap<QString, qint64> &visits, const QMap<QString, qint64> &failures)
{
    // Ends counted before the history came in stay counted on top of it.
    if (readable && !m_historyKnown) {
        // History is added only on the first call that finds it readable; e.g. 2 printed visits
        // counted in this run plus 10 from the journal give 12. A later call adds nothing.
        for (auto it = visits.cbegin(); it != visits.cend(); ++it)
            m_visits[it.key()] += it.value();
        for (auto it = failures.cbegin(); it != failures.cend(); ++it)
            m_failures[it.key()] += it.value();
    }
    // Known even when unreadable, so snapshots then show the counts of this run alone.
    m_historyKnown = true;
    m_historyReadable = readable;
}

void KioskStatus::visitEnded(const QString &outcome, const QString &stage)
{
    // An outcome name outside the fixed list still gets its own key here; a failed visit with a
    // stage also counts a failure for that stage.
    m_visits[outcome] += 1;
    if (outcome == Visit::name(Visit::Outcome::failed) && !stage.isEmpty())
        failed(stage);
}

void KioskStatus::failed(const QString &stage)
{
    m_failures[stage] += 1;
}

bool KioskStatus::warnIfDiskLow() const
{
    const std::optional<qint64> free = m_readings.diskFreeBytes;
    // Unknown free space never warns. The MB figures use integer division, e.g. 419430400 free
    // against 524288000 reads 400 MB below 500 MB.
    if (!free || *free >= m_config.minFreeBytes)
        return false;
    Console::line(QStringLiteral("disk low: %1 MB free for %2, below %3 MB; photos are never deleted by the kiosk")
                      .arg(*free / (1024 * 1024))
                      .arg(m_config.photoDir)
                      .arg(m_config.minFreeBytes / (1024 * 1024)));
    return true;
}

KioskSnapshot KioskStatus::snapshot()
{
    // The refresh started here finishes later, so this snapshot still holds the previous reading;
    // the next request sees the new one.
    refresh();
    return snapshotNow();
}

void KioskStatus::refresh()
{
    // The journal summary is requested on every refresh, even while a reading is running; the
    // callback keeps the last summary when a read yields none.
    if (m_journal)
        m_journal->readSummary(this, [this](const std::optional<JournalSummary> &summary) {
            if (summary)
                m_summary = summary;
        });
    // One reading at a time: a refresh during a running reading starts nothing more.
    if (m_reading)
        return;
    m_reading = true;
    auto *watcher = new QFutureWatcher<Readings>(this);
    // Runs on this object's thread, so m_readings and m_reading are touched only there; the
    // watcher is deleted after this handler returns.
    connect(watcher, &QFutureWatcher<Readings>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_reading = false;
        m_readings = watcher->result();
        Q_EMIT readingsDone();
    });
    // The worker captures copies of the probe pointer, the printer name and the folder, and
    // touches no member of this object.
    watcher->setFuture(QtConcurrent::run([probe = m_probe, printer = m_config.printer, dir = m_config.photoDir] {
        Readings r;
        r.printer = probe->read(printer);
        const QStorageInfo storage(dir);
        // Disk space stays unknown when the folder's file system is not valid or not ready.
        if (storage.isValid() && storage.isReady())
            r.diskFreeBytes = storage.bytesAvailable();
        r.residentBytes = ProcessTree::residentBytes();
        return r;
    }));
}

KioskSnapshot KioskStatus::snapshotNow() const
{
    KioskSnapshot s;
    s.screen = m_screen;
    s.printer = m_readings.printer;
    // The counts stay empty until setHistory has run at least once.
    if (m_historyKnown) {
        s.visits = m_visits;
        s.failures = m_failures;
    }
    s.journalUp = m_journalUp;
    s.backendLastSuccess = ApiHandel::getInstance().lastSuccess();
    // The application version wins; MIRROR_VERSION is used when it is empty.
    s.version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(MIRROR_VERSION) : QCoreApplication::applicationVersion();
    s.lastError = m_lastError;
    s.uptimeSeconds = m_uptime.elapsed() / 1000;
    s.diskFreeBytes = m_readings.diskFreeBytes;
    s.diskMinFreeBytes = m_config.minFreeBytes;
    // diskLow is false, not guessed, when free space is unknown.
    s.diskLow = s.diskFreeBytes && *s.diskFreeBytes < m_config.minFreeBytes;
    s.residentBytes = m_readings.residentBytes;
    s.journal = m_summary;
    return s;
}
