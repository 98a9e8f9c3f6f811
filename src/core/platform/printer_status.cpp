/*
 * Reads one print queue's state from the local print system and judges whether it can take a job.
 * On CUPS builds, the probe sends a Get-Printer-Attributes request to the local scheduler and maps
 * the answer into a PrinterState. On other builds, the probe fills in only the name and an error.
 * readLater runs read on a QtConcurrent pool thread.
 */
#include "printer_status.h"

#include <QtConcurrent>
#include <iterator>

#ifdef MIRROR_WITH_CUPS
#include <cups/cups.h>
#endif

bool PrinterState::ready() const
{
    // Every reason must be "none" or end in "-warning": {"media-low-warning"} passes, while
    // {"media-empty-error"} or {"paused"} fails. An empty list passes, and "processing" counts as
    // ready.
    if (!known || state == QLatin1String("stopped") || !accepting)
        return false;
    for (const QString &reason : reasons) {
        if (reason != QLatin1String("none") && !reason.endsWith(QLatin1String("-warning")))
            return false;
    }
    return true;
}

QFuture<PrinterState> PrinterProbe::readLater(std::shared_ptr<const PrinterProbe> probe, const QString &name)
{
    // The lambda holds its own copy of the shared pointer, so the probe stays alive until read
    // returns even if the caller lets go.
    return QtConcurrent::run([probe = std::move(probe), name] { return probe->read(name); });
}

namespace {
class UnknownPrinterProbe : public PrinterProbe
{
public:
    PrinterState read(const QString &name) const override
    {
        PrinterState state;
        state.name = name;
        state.error = QStringLiteral("printer state is not read on this platform");
        return state;
    }
};

#ifdef MIRROR_WITH_CUPS
// Asks the local scheduler with an IPP Get-Printer-Attributes request.
class CupsPrinterProbe : public PrinterProbe
{
public:
    PrinterState read(const QString &name) const override
    {
        PrinterState result;
        result.name = name;
        // Blocking connection to the configured scheduler with a 3000 ms connect limit; no
        // connection gives an error and known stays false.
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
        if (!http) {
            result.error = QStringLiteral("no answer from the print system");
            return result;
        }
        // Each later read or write on the connection is limited to 3 seconds, which bounds how
        // long read can block.
        httpSetTimeout(http, 3.0, nullptr, nullptr);
        char uri[HTTP_MAX_URI];
        // The queue name goes into the path of an ipp URI on localhost.
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s", name.toUtf8().constData());
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs", "queued-job-count",
                                             "marker-names", "marker-levels"};
        // Only these six attributes are asked for.
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
        ipp_t *response = cupsDoRequest(http, request, "/"); // takes the request
        // Statuses up to OK_CONFLICTING count as success. A not-found answer sets missing, so an
        // absent queue can be told apart from an unreachable print system.
        if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
            result.error = QString::fromUtf8(cupsLastErrorString());
            result.missing = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        } else {
            result.known = true;
            if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
                // Any other enum value leaves state as "unknown".
                switch (ippGetInteger(a, 0)) {
                case IPP_PSTATE_IDLE: result.state = QStringLiteral("idle"); break;
                case IPP_PSTATE_PROCESSING: result.state = QStringLiteral("processing"); break;
                case IPP_PSTATE_STOPPED: result.state = QStringLiteral("stopped"); break;
                default: break;
                }
            }
            if (ipp_attribute_t *a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
                result.accepting = ippGetBoolean(a, 0);
            if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
                for (int i = 0; i < ippGetCount(a); ++i)
                    result.reasons << QString::fromUtf8(ippGetString(a, i, nullptr));
            }
            if (ipp_attribute_t *a = ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
                result.queuedJobs = ippGetInteger(a, 0);
            // IPP_TAG_ZERO finds the names whatever value tag they carry.
            ipp_attribute_t *names = ippFindAttribute(response, "marker-names", IPP_TAG_ZERO);
            ipp_attribute_t *levels = ippFindAttribute(response, "marker-levels", IPP_TAG_INTEGER);
            if (names && levels) {
                // Names and levels pair by index up to the shorter list. For example, names
                // {ribbon, paper} with levels {80, -3} add only ribbon at 80.
                for (int i = 0; i < ippGetCount(names) && i < ippGetCount(levels); ++i) {
                    // -1 unavailable, -2 unknown, -3 "some left": no number to report.
                    const int level = ippGetInteger(levels, i);
                    if (level >= 0 && level <= 100)
                        result.markers.append({QString::fromUtf8(ippGetString(names, i, nullptr)), level});
                }
            }
        }
        // Freed on both the error and the success branch before returning.
        ippDelete(response);
        httpClose(http);
        return result;
    }
};
#endif
}

// The choice is fixed at build time.
std::unique_ptr<PrinterProbe> PrinterProbe::make()
{
#ifdef MIRROR_WITH_CUPS
    return std::make_unique<CupsPrinterProbe>();
#else
    return std::make_unique<UnknownPrinterProbe>();
#endif
}
