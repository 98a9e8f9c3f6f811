#pragma once

#include "operator/journal_summary.h"
#include "platform/printer_status.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

// What the kiosk knows of itself at one moment, for an operator or a fleet's monitoring.
// What it does not know is left empty, never made up.
struct KioskSnapshot {
    QString screen;
    PrinterState printer;
    std::optional<qint64> diskFreeBytes;
    qint64 diskMinFreeBytes = 0;
    bool diskLow = false;
    // Whether the kiosk can write its photo folder (a read-only place, as a unit's
    // ProtectSystem makes of a folder it was not given): every capture fails when not.
    std::optional<bool> photoDirWritable;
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
    // What the kiosk refused the try-on page, by kind: since start, and today (local time).
    QMap<QString, qint64> browserRefusals;
    QMap<QString, qint64> browserRefusalsToday;
    // The journal as the operator page shows it, from the last reading.
    std::optional<JournalSummary> journal;
};
