/*
 * Turns a kiosk snapshot into the JSON object the status endpoint serves, one key per field. A
 * value the snapshot does not know becomes JSON null rather than zero, false or an empty string.
 * Examples are an optional left empty, or a printer whose state was never read. A script can then
 * tell "none" from "unknown". Times go out through isoLocalTime, and 64-bit counts and byte
 * figures are converted to double.
 */
#include "operator/status_json.h"

#include "operator/kiosk_snapshot.h"
#include "time_text.h"

#include <QJsonArray>

QJsonObject statusJson(const KioskSnapshot &s)
{
    // A count map that was never read becomes null. A read one, even an empty one, becomes an
    // object of name to count, so {} means zero of everything while null means not known.
    auto counts = [](const std::optional<QMap<QString, qint64>> &values) -> QJsonValue {
        if (!values)
            return QJsonValue();
        QJsonObject out;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            out.insert(it.key(), double(it.value()));
        return out;
    };
    // The same null-for-unknown rule, for single figures such as free disk bytes and resident
    // memory.
    auto known = [](const std::optional<qint64> &v) { return v ? QJsonValue(double(*v)) : QJsonValue(); };
    QJsonObject markers;
    // QJsonObject keeps its keys sorted and replaces a key it already has. Markers therefore come
    // out by name, and a marker listed twice keeps its last level.
    for (const auto &[marker, level] : s.printer.markers)
        markers.insert(marker, level);
    // "ready" is null rather than false when the printer's state is not known, so an unread
    // printer is not reported as merely not ready.
    QJsonObject printer{{QStringLiteral("name"), s.printer.name},
                        {QStringLiteral("known"), s.printer.known},
                        {QStringLiteral("ready"), s.printer.known ? QJsonValue(s.printer.ready()) : QJsonValue()},
                        {QStringLiteral("state"), s.printer.state},
                        {QStringLiteral("accepting"), s.printer.accepting},
                        {QStringLiteral("reasons"), QJsonArray::fromStringList(s.printer.reasons)},
                        {QStringLiteral("queued_jobs"), s.printer.queuedJobs},
                        {QStringLiteral("marker_levels_percent"), markers}};
    // The key is present only when there is error text, never as an empty string.
    if (!s.printer.error.isEmpty())
        printer.insert(QStringLiteral("error"), s.printer.error);
    // last_error carries both the time and the console line, while backend_last_success carries
    // only the time.
    return QJsonObject{
        {QStringLiteral("screen"), s.screen},
        {QStringLiteral("printer"), printer},
        {QStringLiteral("disk_free_bytes"), known(s.diskFreeBytes)},
        {QStringLiteral("disk_min_free_bytes"), double(s.diskMinFreeBytes)},
        {QStringLiteral("disk_low"), s.diskLow},
        {QStringLiteral("photo_dir_writable"), s.photoDirWritable ? QJsonValue(*s.photoDirWritable) : QJsonValue()},
        {QStringLiteral("visits"), counts(s.visits)},
        {QStringLiteral("failures"), counts(s.failures)},
        {QStringLiteral("journal_up"), s.journalUp},
        {QStringLiteral("last_error"), s.lastError ? QJsonValue(QJsonObject{{QStringLiteral("time"), isoLocalTime(s.lastError->first)},
                                                                            {QStringLiteral("line"), s.lastError->second}})
                                                   : QJsonValue()},
        {QStringLiteral("backend_last_success"), s.backendLastSuccess ? QJsonValue(isoLocalTime(*s.backendLastSuccess)) : QJsonValue()},
        {QStringLiteral("resident_memory_bytes"), known(s.residentBytes)},
        {QStringLiteral("version"), s.version},
        {QStringLiteral("uptime_seconds"), double(s.uptimeSeconds)},
    };
}
