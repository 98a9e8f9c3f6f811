#include "status.h"

#include "platform/console.h"
#include "platform/journal.h"

#include "api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStorageInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {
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
    family(out, "mirror_visits_total", "counter", "Visits by how they ended: printed, failed, abandoned (watchdog) or left (the visitor went).");
    for (auto it = s.visits.cbegin(); it != s.visits.cend(); ++it)
        sample(out, "mirror_visits_total", label("outcome", it.key()), QByteArray::number(it.value()));
    family(out, "mirror_failures_total", "counter", "Failed visits by the stage that failed.");
    for (auto it = s.failures.cbegin(); it != s.failures.cend(); ++it)
        sample(out, "mirror_failures_total", label("stage", it.key()), QByteArray::number(it.value()));
    family(out, "mirror_printer_ready", "gauge", "1 when the printer queue is idle or printing, takes jobs and reports no problem; else 0.");
    sample(out, "mirror_printer_ready", {}, s.printer.ready() ? "1" : "0");
    family(out, "mirror_printer_queued_jobs", "gauge", "Jobs waiting in the printer queue.");
    sample(out, "mirror_printer_queued_jobs", {}, QByteArray::number(s.printer.queuedJobs));
    family(out, "mirror_disk_free_bytes", "gauge", "Free bytes on the file system of the photo folder.");
    sample(out, "mirror_disk_free_bytes", {}, QByteArray::number(qMax<qint64>(0, s.diskFreeBytes)));
    family(out, "mirror_backend_last_success_timestamp_seconds", "gauge", "When the order service last answered with success (0: not since start).");
    sample(out, "mirror_backend_last_success_timestamp_seconds", {},
           s.backendLastSuccess ? QByteArray::number(s.backendLastSuccess->toMSecsSinceEpoch() / 1000.0, 'f', 3) : QByteArray("0"));
    family(out, "mirror_resident_memory_bytes", "gauge", "Resident memory of the kiosk and its browser processes.");
    sample(out, "mirror_resident_memory_bytes", {}, QByteArray::number(s.residentBytes));
    family(out, "mirror_screen", "gauge", "1 for the screen on show, 0 for the others.");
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
    QJsonObject visits;
    for (auto it = s.visits.cbegin(); it != s.visits.cend(); ++it)
        visits.insert(it.key(), double(it.value()));
    QJsonObject failures;
    for (auto it = s.failures.cbegin(); it != s.failures.cend(); ++it)
        failures.insert(it.key(), double(it.value()));
    QJsonObject printer{{QStringLiteral("name"), s.printer.name},
                        {QStringLiteral("ready"), s.printer.ready()},
                        {QStringLiteral("state"), s.printer.state},
                        {QStringLiteral("accepting"), s.printer.accepting},
                        {QStringLiteral("reasons"), QJsonArray::fromStringList(s.printer.reasons)},
                        {QStringLiteral("queued_jobs"), s.printer.queuedJobs}};
    if (!s.printer.error.isEmpty())
        printer.insert(QStringLiteral("error"), s.printer.error);
    return QJsonObject{
        {QStringLiteral("screen"), s.screen},
        {QStringLiteral("printer"), printer},
        {QStringLiteral("disk_free_bytes"), double(s.diskFreeBytes)},
        {QStringLiteral("disk_low"), s.diskLow},
        {QStringLiteral("visits"), visits},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("last_error"), s.lastError ? QJsonValue(QJsonObject{{QStringLiteral("time"), Journal::timeText(s.lastError->first)},
                                                                            {QStringLiteral("line"), s.lastError->second}})
                                                   : QJsonValue()},
        {QStringLiteral("backend_last_success"), s.backendLastSuccess ? QJsonValue(Journal::timeText(*s.backendLastSuccess)) : QJsonValue()},
        {QStringLiteral("resident_memory_bytes"), double(s.residentBytes)},
        {QStringLiteral("version"), s.version},
        {QStringLiteral("uptime_seconds"), double(s.uptimeSeconds)},
    };
}

const QStringList &KioskStatus::screens()
{
    static const QStringList names{QStringLiteral("attract"), QStringLiteral("gender"),  QStringLiteral("outfit"),
                                   QStringLiteral("tryon"),   QStringLiteral("preview"), QStringLiteral("printing")};
    return names;
}

KioskStatus::KioskStatus(Config config, const Journal *journal, std::shared_ptr<const PrinterProbe> probe, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_journal(journal)
    , m_probe(std::move(probe))
{
    m_uptime.start();
    m_printer.name = m_config.printer;
    m_printer.error = QStringLiteral("not read yet");
    // A fleet scrapes every half minute or so: the state it gets is never older than this.
    m_refresh.setInterval(15'000);
    connect(&m_refresh, &QTimer::timeout, this, &KioskStatus::refreshPrinter);
    m_refresh.start();
    refreshPrinter();
}

KioskStatus::~KioskStatus() = default;

void KioskStatus::setLastError(const QString &line)
{
    m_lastError = std::make_pair(QDateTime::currentDateTime(), line);
}

qint64 KioskStatus::diskFreeBytes() const
{
    const QStorageInfo storage(m_config.photoDir);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool KioskStatus::warnIfDiskLow() const
{
    const qint64 free = diskFreeBytes();
    if (free < 0 || free >= m_config.minFreeBytes)
        return false;
    Console::line(QStringLiteral("disk low: %1 MB free for %2, below %3 MB; photos are never deleted by the kiosk")
                      .arg(free / (1024 * 1024))
                      .arg(m_config.photoDir)
                      .arg(m_config.minFreeBytes / (1024 * 1024)));
    return true;
}

KioskSnapshot KioskStatus::snapshot()
{
    refreshPrinter();
    return snapshotNow();
}

void KioskStatus::refreshPrinter()
{
    if (m_reading)
        return;
    m_reading = true;
    auto *watcher = new QFutureWatcher<PrinterState>(this);
    connect(watcher, &QFutureWatcher<PrinterState>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_reading = false;
        m_printer = watcher->result();
        Q_EMIT printerRead(m_printer);
    });
    watcher->setFuture(PrinterProbe::readLater(m_probe, m_config.printer));
}

KioskSnapshot KioskStatus::snapshotNow() const
{
    KioskSnapshot s;
    s.screen = m_screen;
    s.printer = m_printer;
    if (m_journal) {
        s.visits = m_journal->visitsByOutcome();
        s.failures = m_journal->failuresByStage();
    } else {
        const Journal none;
        s.visits = none.visitsByOutcome();
        s.failures = none.failuresByStage();
    }
    s.backendLastSuccess = ApiHandel::getInstance().lastSuccess();
    s.version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(MIRROR_VERSION) : QCoreApplication::applicationVersion();
    s.lastError = m_lastError;
    s.uptimeSeconds = m_uptime.elapsed() / 1000;
    s.diskFreeBytes = diskFreeBytes();
    s.diskLow = s.diskFreeBytes >= 0 && s.diskFreeBytes < m_config.minFreeBytes;
    s.residentBytes = residentBytesOfTree();
    return s;
}

qint64 KioskStatus::residentBytesOfTree()
{
#ifdef Q_OS_LINUX
    // Parents from /proc/*/stat; the browser's helpers are children of children.
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1)
            children.insert(rest.at(1).toLongLong(), pid);
    }
    const long page = sysconf(_SC_PAGESIZE);
    qint64 total = 0;
    QList<qint64> todo{qint64(getpid())};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (statm.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = statm.readAll().split(' ');
            if (fields.size() > 1)
                total += fields.at(1).toLongLong() * page;
        }
        todo += children.values(pid);
    }
    return total;
#else
    return 0;
#endif
}
