#pragma once

#include "platform/printer_status.h"
#include "remote.h"
#include "visit_names.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Where the print job puts its sheet and how it prints it.
struct PrintConfig {
    QString photoDir;
    QString framePath;
    QString program;
    QStringList arguments; // "{file}" and "{printer}" are replaced whole
    QString printer;
};

// The booth's current order and the chain that turns an accepted photo into a printed
// sheet: upload, order details, sheet, print, and back to a fresh home screen.
class OrderProvider : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int watchdogMs = 120'000; // a back-end that never answers must not hold the kiosk
        int failurePauseMs = 3'000;
        int settleMs = 1'000;
        int printTimeoutMs = 60'000; // a print program still running then is ended
    };

    OrderProvider(PrintConfig config, Timing timing, QObject *parent = nullptr);
    ~OrderProvider() override;

    const std::optional<MirrorOrder> &mirrorOrder() const { return m_mirrorOrder; }

    void getOrder();
    void uploadImage(const QString &photoPath);
    // Asked before each print; a printer that is not ready gets a console line with its
    // reasons (the print still goes: the queue keeps the job).
    void setPrinterProbe(std::shared_ptr<const PrinterProbe> probe) { m_probe = std::move(probe); }

    // How a print run ended, for the visit journal: outcome "printed", "failed" or
    // "abandoned"; the stage it failed at or was waiting in; the sheet written; the
    // console line.
    struct RunEnd {
        QString outcome;
        QString stage;
        QString sheet;
        QString detail;
    };
    using Stage = Visit::Stage;

    // The text after the first ".com/" up to the next one; nullopt when there is none.
    static std::optional<QString> imageKey(const QString &address);

Q_SIGNALS:
    void changed();
    // The printing screen is to be pushed now, before anything can fail.
    void printingPageRequested();
    // A print run has ended, printed or not: a fresh home screen replaces the page stack.
    void homePageRequested();
    // Raised before homePageRequested (a failed run: at once, before its pause).
    void runEnded(const OrderProvider::RunEnd &end);

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;

    ApiCall fetchOrder(std::function<void()> after);
    void upload(const RunPtr &run, const QString &photoPath);
    void printImage(const RunPtr &run, const QString &photoPath, const QString &key);
    void printSheet(const RunPtr &run, const QString &photoPath, const QString &qrText);
    void writeAndPrint(const RunPtr &run, const QByteArray &png);
    // Writes line, ends the run; why (the back-end's error) goes to the journal only.
    void fail(const RunPtr &run, Stage stage, const QString &line, const QString &why = {});
    void finish(const RunPtr &run);

    PrintConfig m_config;
    Timing m_timing;
    std::optional<MirrorOrder> m_mirrorOrder;
    // The attract screen's fetch: a newer one replaces it, so hung fetches never pile up.
    ApiCall m_orderFetch;
    std::weak_ptr<Run> m_currentRun;
    std::shared_ptr<const PrinterProbe> m_probe;
};
