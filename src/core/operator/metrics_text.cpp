/*
 * Renders a KioskSnapshot as Prometheus text exposition into one buffer, in a fixed order. Each
 * family gets its HELP and TYPE lines even when no sample follows it. Maps with unknown history
 * (nullopt) and readings not taken give no samples. The screen family lists every name from
 * Screens::names, with 1 only for the screen on show.
 */
#include "operator/metrics_text.h"

#include "operator/kiosk_snapshot.h"
#include "screen_names.h"

namespace {
void family(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

// Braces appear only when there are labels: "mirror_journal_up 1" but
// "mirror_visits_total{outcome="printed"} 3".
void sample(QByteArray &out, const char *name, const QByteArray &labels, const QByteArray &value)
{
    out += name;
    if (!labels.isEmpty())
        out += '{' + labels + '}';
    out += ' ' + value + '\n';
}

// Builds name="value" with the value escaped as the format requires.
QByteArray label(const char *name, const QString &value)
{
    // Label values come from fixed sets and the build's version; escape all the same.
    QByteArray v = value.toUtf8();
    // Backslashes are escaped first; otherwise the backslashes added before quotes and newlines
    // would be doubled. a"b becomes a\"b.
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return QByteArray(name) + "=\"" + v + '"';
}
}

QByteArray metricsText(const KioskSnapshot &s)
{
    QByteArray out;
    // An empty optional gives the family no samples; an empty map also gives none.
    auto counts = [&out](const char *name, const char *labelName, const std::optional<QMap<QString, qint64>> &values) {
        if (!values)
            return;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            sample(out, name, label(labelName, it.key()), QByteArray::number(it.value()));
    };
    family(out, "mirror_visits_total", "counter",
           "Visits by how they ended: printed, failed, abandoned (watchdog), left (the visitor went) or interrupted (the kiosk stopped).");
    // One sample per outcome, all at 0 from the start until visits end.
    counts("mirror_visits_total", "outcome", s.visits);
    family(out, "mirror_failures_total", "counter", "Failures by the stage that failed (a failed capture ends no visit).");
    counts("mirror_failures_total", "stage", s.failures);
    family(out, "mirror_browser_refused_total", "counter",
           "What the kiosk refused the try-on page since start, by kind (navigation, scheme, address, dialogs, permissions ...).");
    for (auto it = s.browserRefusals.cbegin(); it != s.browserRefusals.cend(); ++it)
        sample(out, "mirror_browser_refused_total", label("what", it.key()), QByteArray::number(it.value()));
    family(out, "mirror_journal_up", "gauge", "1 while the visit journal takes writes; 0 when it cannot be opened or written.");
    sample(out, "mirror_journal_up", {}, s.journalUp ? "1" : "0");
    family(out, "mirror_printer_state_known", "gauge", "1 when the print system told the printer's state; else 0 and the printer samples are left out.");
    sample(out, "mirror_printer_state_known", {}, s.printer.known ? "1" : "0");
    family(out, "mirror_printer_ready", "gauge", "1 when the printer queue is idle or printing, takes jobs and reports no problem; else 0.");
    // When the state is unknown, the ready and queue samples are left out rather than reported as
    // 0.
    if (s.printer.known)
        sample(out, "mirror_printer_ready", {}, s.printer.ready() ? "1" : "0");
    family(out, "mirror_printer_queued_jobs", "gauge", "Jobs waiting in the printer queue.");
    if (s.printer.known)
        sample(out, "mirror_printer_queued_jobs", {}, QByteArray::number(s.printer.queuedJobs));
    family(out, "mirror_printer_marker_level_percent", "gauge", "Paper, ribbon or ink left, in percent, where the printer reports it.");
    // One sample per marker the printer reported, labelled by its name.
    for (const auto &[marker, level] : s.printer.markers)
        sample(out, "mirror_printer_marker_level_percent", label("marker", marker), QByteArray::number(level));
    family(out, "mirror_disk_free_bytes", "gauge", "Free bytes on the file system of the photo folder.");
    // Left out when the disk could not be read.
    if (s.diskFreeBytes)
        sample(out, "mirror_disk_free_bytes", {}, QByteArray::number(*s.diskFreeBytes));
    family(out, "mirror_disk_min_free_bytes", "gauge", "The kiosk's own minimum of free bytes for photos (kiosk/min_free_mb).");
    sample(out, "mirror_disk_min_free_bytes", {}, QByteArray::number(s.diskMinFreeBytes));
    family(out, "mirror_backend_last_success_timestamp_seconds", "gauge", "When the order service last answered with success (0: not since start).");
    // Milliseconds divided by 1000 with three decimals: 1700000000123 ms gives 1700000000.123. A
    // plain 0 stands for no success since start.
    sample(out, "mirror_backend_last_success_timestamp_seconds", {},
           s.backendLastSuccess ? QByteArray::number(s.backendLastSuccess->toMSecsSinceEpoch() / 1000.0, 'f', 3) : QByteArray("0"));
    family(out, "mirror_resident_memory_bytes", "gauge", "Resident memory of the kiosk and its browser processes.");
    if (s.residentBytes)
        sample(out, "mirror_resident_memory_bytes", {}, QByteArray::number(*s.residentBytes));
    family(out, "mirror_screen", "gauge", "1 for the screen on show, 0 for the others.");
    for (const QString &screen : Screens::names())
        sample(out, "mirror_screen", label("screen", screen), screen == s.screen ? "1" : "0");
    family(out, "mirror_uptime_seconds", "gauge", "Seconds since the kiosk started.");
    sample(out, "mirror_uptime_seconds", {}, QByteArray::number(s.uptimeSeconds));
    family(out, "mirror_build_info", "gauge", "The kiosk's version; always 1.");
    // The version goes in the label; the value is always 1.
    sample(out, "mirror_build_info", label("version", s.version), "1");
    return out;
}
