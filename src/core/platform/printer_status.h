#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>

// What the print system says of the kiosk's printer queue.
struct PrinterState {
    QString name;
    bool known = false;         // the print system answered for this queue
    bool missing = false;       // the print system answered that it has no such queue
    QString state = QStringLiteral("unknown"); // idle, processing, stopped or unknown
    bool accepting = false;
    QStringList reasons;        // printer-state-reasons: media-empty, media-jam, paused, ...
    int queuedJobs = 0;
    // marker-names with marker-levels, in percent: paper, ribbon or ink remaining, where
    // the printer's driver reports it (levels it calls unknown are left out).
    QList<std::pair<QString, int>> markers;
    QString error;              // why it is not known

    // Idle or printing, taking jobs, and no reason beyond a warning.
    bool ready() const;
};

// Reads the printer's state from the local print system. One small interface with a
// fallback that knows nothing, as on Windows for now.
class PrinterProbe
{
public:
    virtual ~PrinterProbe() = default;
    // Blocks on the local scheduler (a few milliseconds, at most its time limit): call it
    // through readLater from the UI thread.
    virtual PrinterState read(const QString &name) const = 0;
    // The answer, delivered as a future; the reading runs off the UI thread and keeps the
    // probe alive until it is done.
    static QFuture<PrinterState> readLater(std::shared_ptr<const PrinterProbe> probe, const QString &name);

    // CUPS where the kiosk was built with it, else the fallback.
    static std::unique_ptr<PrinterProbe> make();
};
