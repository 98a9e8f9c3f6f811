/*
 * Builds the operator's HTML page and the list of problems that decides its headline. problems()
 * checks the snapshot against fixed thresholds and the free-space minimum it is given. html()
 * calls problems() with the snapshot's own minimum, then writes the sections in a fixed order,
 * each with an id or data- attributes a script can find. Printer names, states and reasons, marker
 * names, refusal keys, failure lines, the screen and the version all pass through esc() before
 * going into markup. Outcome and stage names from Visit's own lists are written as they are. One
 * colour table keyed by outcome name serves the today table, the chart and its legend.
 */
#include "operator/status_page.h"

#include "operator/kiosk_status.h"
#include "operator/redaction.h"
#include "visit_names.h"

#include <QHash>

namespace {
// toHtmlEscaped handles <, >, & and the double quote. The single quote is added so the text cannot
// end a single-quoted attribute either.
QString esc(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Whole mebibytes, truncated. 1,572,864 bytes shows as "1 MB", and anything under 1,048,576 bytes
// shows as "0 MB".
QString mb(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

// Only the two largest units are shown, each truncated. 90,061 s is "1 d 1 h" with the minute
// dropped, 3,700 s is "1 h 1 min", and 59 s is "0 min".
QString duration(qint64 seconds)
{
    const qint64 days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    if (days > 0)
        return QStringLiteral("%1 d %2 h").arg(days).arg(hours);
    if (hours > 0)
        return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes);
    return QStringLiteral("%1 min").arg(minutes);
}

// The page's colour for each outcome, by the outcome's one list of names.
QString outcomeColour(const QString &outcome)
{
    // Built once, on the first call. The table holds only the outcomes in this list, and the grey
    // start value is what a case missing from the switch would get.
    static const QHash<QString, QString> colours = [] {
        QHash<QString, QString> out;
        for (const Visit::Outcome o : {Visit::Outcome::printed, Visit::Outcome::failed, Visit::Outcome::abandoned,
                                       Visit::Outcome::left, Visit::Outcome::interrupted}) {
            const char *colour = "#9aa3ad";
            switch (o) {
            case Visit::Outcome::printed: colour = "#2e9e4f"; break;
            case Visit::Outcome::failed: colour = "#d93a3a"; break;
            case Visit::Outcome::abandoned: colour = "#e88a1a"; break;
            case Visit::Outcome::left: colour = "#9aa3ad"; break;
            case Visit::Outcome::interrupted: colour = "#8a4fd0"; break;
            }
            // Keyed by Visit::name(o), so callers look a colour up by the outcome's name rather
            // than by its enum value.
            out.insert(Visit::name(o), QLatin1String(colour));
        }
        return out;
    }();
    // A name not in the table gives an empty string, which leaves that swatch or bar's fill empty.
    return colours.value(outcome);
}

// The three stages in which a run waits on the order service. problems() uses them to tell a
// service outage from failures elsewhere in a run.
bool isBackendStage(const QString &stage)
{
    return stage == Visit::name(Visit::Stage::order) || stage == Visit::name(Visit::Stage::upload)
           || stage == Visit::name(Visit::Stage::orderDetails);
}

// Inline, so the page needs no second request. header.ok and header.bad colour the headline, and
// ".meter i.low" turns a marker's bar red.
const char *const style = R"(
*{box-sizing:border-box}
body{margin:0;font:16px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;background:#f3f4f6;color:#1f2933}
main{max-width:760px;margin:0 auto;padding:12px}
header{border-radius:12px;padding:16px 18px;margin-bottom:12px;color:#fff}
header.ok{background:#2e9e4f}header.bad{background:#c62f2f}
h1{margin:0;font-size:28px;line-height:1.2}
header ul{margin:8px 0 0;padding-left:20px;font-size:17px}
section{background:#fff;border-radius:12px;padding:12px 16px;margin-bottom:12px}
h2{margin:0 0 8px;font-size:17px;color:#52606d;text-transform:uppercase;letter-spacing:.04em}
dl{display:grid;grid-template-columns:max-content 1fr;gap:4px 14px;margin:0}
dt{color:#52606d}dd{margin:0;font-weight:600;overflow-wrap:anywhere}
table{border-collapse:collapse;width:100%}td,th{padding:3px 0;text-align:left}td.n{text-align:right;font-weight:600}
.cols{display:grid;grid-template-columns:1fr;gap:8px}
@media(min-width:560px){.cols{grid-template-columns:1fr 1fr}}
.swatch{display:inline-block;width:10px;height:10px;border-radius:2px;margin-right:6px}
.meter{display:inline-block;vertical-align:middle;width:120px;height:10px;background:#e4e7eb;border-radius:5px;overflow:hidden;margin-right:8px}
.meter i{display:block;height:100%;background:#2e9e4f}.meter i.low{background:#c62f2f}
ol{margin:0;padding-left:20px}li{margin:4px 0;overflow-wrap:anywhere}
.muted{color:#7b8794}time{color:#52606d}
svg{width:100%;height:auto;display:block}
.legend span{margin-right:12px;font-size:14px;white-space:nowrap}
)";
}

// Each check adds at most one line, except the marker check, which adds one line per low marker.
QStringList StatusPage::problems(const KioskSnapshot &s, qint64 minFreeBytes)
{
    QStringList out;
    // Named by its setting, not its path, which the page does not show.
    if (s.photoDirWritable && !*s.photoDirWritable)
        out << QStringLiteral("The photo folder (kiosk/photo_dir) is not writable: no photo can be taken");
    // A queue the print system does not have is the usual slip of a new booth's set-up.
    if (s.printer.missing)
        out << QStringLiteral("Printer queue \"%1\" does not exist in the print system").arg(s.printer.name);
    // A printer whose state could not be read is not counted here as not ready. A reason of "none"
    // is left out of the list. For example, state "stopped", not accepting, reasons {"none",
    // "media-empty"} gives "Printer not ready: stopped, not accepting jobs, media-empty".
    if (s.printer.known && !s.printer.ready()) {
        QStringList why{s.printer.state};
        if (!s.printer.accepting)
            why << QStringLiteral("not accepting jobs");
        for (const QString &reason : s.printer.reasons) {
            if (reason != QLatin1String("none"))
                why << reason;
        }
        out << QStringLiteral("Printer not ready: %1").arg(why.join(QLatin1String(", ")));
    }
    for (const auto &[marker, level] : s.printer.markers) {
        // The threshold is strictly below 10, the same one at which the page's meters turn red, so
        // a level of exactly 10 raises nothing.
        if (level < 10)
            out << QStringLiteral("%1 low: %2 %").arg(marker, QString::number(level));
    }
    // Free space that is not known raises no problem; only a known figure below the minimum does.
    if (s.diskFreeBytes && *s.diskFreeBytes < minFreeBytes)
        out << QStringLiteral("Disk low: %1 free, below %2").arg(mb(*s.diskFreeBytes), mb(minFreeBytes));
    // Fewer than runsLooked runs never raise this problem. Otherwise every run listed must be
    // unprinted and have ended at an order-service stage. A single printed run, or a failure at
    // capture, sheet or print, clears it.
    if (s.journal && s.journal->lastRuns.size() >= JournalSummary::runsLooked) {
        bool allBackend = true;
        for (const auto &[outcome, stage] : s.journal->lastRuns)
            allBackend = allBackend && outcome != Visit::name(Visit::Outcome::printed) && isBackendStage(stage);
        if (allBackend)
            out << QStringLiteral("The order service failed the last %1 print runs").arg(JournalSummary::runsLooked);
    }
    // A down journal is a problem in itself, so the headline turns red even when the booth could
    // print.
    if (!s.journalUp)
        out << QStringLiteral("Visit journal down: counts are this run's only");
    return out;
}

QByteArray StatusPage::html(const KioskSnapshot &s, const QDateTime &now)
{
    QString h;
    // The meta refresh reloads the page every 10 s without script. The printer name in the title
    // is escaped like every other printer text.
    h += QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                        "<meta http-equiv=\"refresh\" content=\"10\">"
                        "<title>Mirror kiosk: %1</title><style>%2</style></head><body><main>")
             .arg(esc(s.printer.name), QString::fromLatin1(style));

    // The headline and its list come from the same problems() check, given the minimum the
    // snapshot itself carries.
    const QStringList problems = StatusPage::problems(s, s.diskMinFreeBytes);
    h += QStringLiteral("<header id=\"headline\" class=\"%1\"><h1>%2</h1>")
             .arg(problems.isEmpty() ? QStringLiteral("ok") : QStringLiteral("bad"),
                  problems.isEmpty() ? QStringLiteral("Ready for visitors") : QStringLiteral("Not ready for visitors"));
    if (!problems.isEmpty()) {
        h += QStringLiteral("<ul id=\"problems\">");
        for (const QString &p : problems)
            h += QStringLiteral("<li>%1</li>").arg(esc(p));
        h += QStringLiteral("</ul>");
    }
    h += QStringLiteral("</header>");

    // The printer.
    const PrinterState &p = s.printer;
    h += QStringLiteral("<section id=\"printer\"><h2>Printer</h2><dl>");
    h += QStringLiteral("<dt>Name</dt><dd id=\"printer-name\">%1</dd>").arg(esc(p.name));
    // For an unread printer, "Why" shows the read's error, and accepting, reasons and jobs are
    // left out. The markers below are listed in either case.
    if (!p.known) {
        h += QStringLiteral("<dt>State</dt><dd id=\"printer-state\">unknown</dd><dt>Why</dt><dd>%1</dd>").arg(esc(p.error));
    } else {
        h += QStringLiteral("<dt>State</dt><dd id=\"printer-state\">%1</dd>").arg(esc(p.state));
        h += QStringLiteral("<dt>Accepting jobs</dt><dd id=\"printer-accepting\">%1</dd>").arg(p.accepting ? QStringLiteral("yes") : QStringLiteral("no"));
        h += QStringLiteral("<dt>Reasons</dt><dd id=\"printer-reasons\">%1</dd>").arg(esc(p.reasons.join(QLatin1String(", "))));
        h += QStringLiteral("<dt>Queued jobs</dt><dd id=\"printer-jobs\">%1</dd>").arg(p.queuedJobs);
    }
    for (const auto &[marker, level] : p.markers) {
        // %2 is used three times: in data-level, in the meter's CSS width and in the visible text.
        // A level of 35 therefore draws a bar 35 % wide. %3 adds the class "low" below 10.
        h += QStringLiteral("<dt>%1</dt><dd class=\"marker\" data-marker=\"%1\" data-level=\"%2\"><span class=\"meter\"><i class=\"%3\" style=\"width:%2%\"></i></span>%2 %</dd>")
                 .arg(esc(marker), QString::number(level), level < 10 ? QStringLiteral("low") : QString());
    }
    h += QStringLiteral("</dl></section>");

    // Today, from the journal's rows.
    h += QStringLiteral("<section id=\"today\"><h2>Today</h2>");
    // With no journal summary in the snapshot, the counts are reported as not read rather than
    // shown as zeros.
    if (!s.journal) {
        h += QStringLiteral("<p class=\"muted\">The journal has not been read.</p>");
    } else {
        h += QStringLiteral("<div class=\"cols\"><table id=\"today-visits\"><tr><th colspan=\"2\">Visits</th></tr>");
        // Rows follow Visit's own lists, and value() gives 0 for a name with no count, so every
        // listed outcome and stage has a row even on a quiet day.
        for (const QString &outcome : Visit::outcomeNames())
            h += QStringLiteral("<tr data-outcome=\"%1\"><td><span class=\"swatch\" style=\"background:%2\"></span>%1</td><td class=\"n\">%3</td></tr>")
                     .arg(outcome, outcomeColour(outcome))
                     .arg(s.journal->todayVisits.value(outcome));
        h += QStringLiteral("</table><table id=\"today-failures\"><tr><th colspan=\"2\">Failures by stage</th></tr>");
        for (const QString &stage : Visit::stageNames())
            h += QStringLiteral("<tr data-stage=\"%1\"><td>%1</td><td class=\"n\">%2</td></tr>").arg(stage).arg(s.journal->todayFailures.value(stage));
        h += QStringLiteral("</table></div>");
    }
    h += QStringLiteral("</section>");

    // What the try-on page tried and did not get.
    h += QStringLiteral("<section id=\"refused\"><h2>Refused to the try-on page today</h2>");
    if (s.browserRefusalsToday.isEmpty()) {
        h += QStringLiteral("<p class=\"muted\">Nothing.</p>");
    } else {
        h += QStringLiteral("<table id=\"today-refused\">");
        // Keys are escaped because they name whatever the try-on page asked for; a map with no
        // entries never reaches here.
        for (auto it = s.browserRefusalsToday.cbegin(); it != s.browserRefusalsToday.cend(); ++it)
            h += QStringLiteral("<tr data-what=\"%1\"><td>%1</td><td class=\"n\">%2</td></tr>").arg(esc(it.key())).arg(it.value());
        h += QStringLiteral("</table>");
    }
    h += QStringLiteral("</section>");

    // The last 24 hours, one stacked bar an hour.
    h += QStringLiteral("<section id=\"hours\"><h2>Visits per hour, last 24 hours</h2>");
    if (s.journal) {
        const JournalSummary &j = *s.journal;
        // most starts at 1 so an hourly total of zero never divides by zero; the top-of-scale
        // label then reads 1.
        int most = 1;
        for (const auto &hour : j.hours) {
            int total = 0;
            for (int n : hour)
                total += n;
            most = qMax(most, total);
        }
        // Sizes are in viewBox units. Bars are 16 wide every 20, starting at left + 4 = 32, so a
        // 24th bar ends at 32 + 23 × 20 + 16 = 508, the right end of the baseline.
        const double top = 16, chart = 150, barWidth = 16, step = 20, left = 28;
        h += QStringLiteral("<svg id=\"chart\" viewBox=\"0 0 512 200\" role=\"img\" aria-label=\"Visits per hour\">");
        h += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"508\" y2=\"%2\" stroke=\"#cbd2d9\"/>").arg(left).arg(top + chart);
        h += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"14\" text-anchor=\"end\" fill=\"#52606d\">%3</text>").arg(left - 4).arg(top + 4).arg(most);
        h += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"14\" text-anchor=\"end\" fill=\"#52606d\">0</text>").arg(left - 4).arg(top + chart);
        for (int i = 0; i < j.hours.size(); ++i) {
            const QDateTime hourStart = j.firstHour.addSecs(3600LL * i);
            const double x = left + 4 + step * i;
            h += QStringLiteral("<g class=\"hour\" data-hour=\"%1\">").arg(hourStart.toString(QStringLiteral("yyyy-MM-ddTHH")));
            // Segments stack upward from the baseline at y 166, in outcomeNames() order, and empty
            // ones are skipped. With most = 10, an hour with 4 printed and 1 failed gets a printed
            // rect 60 high at y 106, then a failed one 15 high at y 91.
            double y = top + chart;
            for (const QString &outcome : Visit::outcomeNames()) {
                const int n = j.hours.at(i).value(outcome);
                if (n == 0)
                    continue;
                const double height = chart * n / most;
                y -= height;
                h += QStringLiteral("<rect data-outcome=\"%1\" data-count=\"%2\" x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\" fill=\"%7\">"
                                    "<title>%8 %1: %2</title></rect>")
                         .arg(outcome)
                         .arg(n)
                         .arg(x)
                         .arg(y, 0, 'f', 1)
                         .arg(barWidth)
                         .arg(height, 0, 'f', 1)
                         .arg(outcomeColour(outcome), hourStart.toString(QStringLiteral("HH:00")));
            }
            // A time label sits under the bar's middle only for hours 00, 06, 12 and 18 of the
            // clock.
            if (hourStart.time().hour() % 6 == 0)
                h += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"14\" text-anchor=\"middle\" fill=\"#52606d\">%3</text>")
                         .arg(x + barWidth / 2)
                         .arg(top + chart + 16)
                         .arg(hourStart.toString(QStringLiteral("HH:00")));
            h += QStringLiteral("</g>");
        }
        h += QStringLiteral("</svg><p class=\"legend\">");
        for (const QString &outcome : Visit::outcomeNames())
            h += QStringLiteral("<span><span class=\"swatch\" style=\"background:%1\"></span>%2</span>").arg(outcomeColour(outcome), outcome);
        h += QStringLiteral("</p>");
    } else {
        h += QStringLiteral("<p class=\"muted\">The journal has not been read.</p>");
    }
    h += QStringLiteral("</section>");

    // The last failures, their console lines without paths or addresses.
    h += QStringLiteral("<section id=\"failures\"><h2>Last failures</h2>");
    // A missing journal and an empty failure list both show "None."
    if (!s.journal || s.journal->lastFailures.isEmpty()) {
        h += QStringLiteral("<p class=\"muted\">None.</p>");
    } else {
        h += QStringLiteral("<ol>");
        // A failure from today shows only its time; an older one shows its date and minute.
        for (const auto &f : s.journal->lastFailures)
            h += QStringLiteral("<li class=\"failure\"><time>%1</time> <b class=\"stage\">%2</b> <span class=\"line\">%3</span></li>")
                     .arg(esc(f.at.toString(f.at.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"))),
                          esc(f.stage), esc(f.detail));
        h += QStringLiteral("</ol>");
    }
    h += QStringLiteral("</section>");

    // The kiosk itself.
    h += QStringLiteral("<section id=\"kiosk\"><h2>Kiosk</h2><dl>");
    h += QStringLiteral("<dt>Screen</dt><dd id=\"screen\">%1</dd>").arg(esc(s.screen));
    h += QStringLiteral("<dt>Up for</dt><dd id=\"uptime\">%1</dd>").arg(duration(s.uptimeSeconds));
    // Free space is "unknown" when it was not read, but the minimum is always shown with a known
    // figure.
    h += QStringLiteral("<dt>Free space</dt><dd id=\"disk\">%1</dd>")
             .arg(s.diskFreeBytes ? QStringLiteral("%1 (minimum %2)").arg(mb(*s.diskFreeBytes), mb(s.diskMinFreeBytes)) : QStringLiteral("unknown"));
    h += QStringLiteral("<dt>Journal</dt><dd id=\"journal\">%1</dd>").arg(s.journalUp ? QStringLiteral("up") : QStringLiteral("down"));
    // An order service that has never answered since start shows as "no answer since start"
    // instead of a time.
    h += QStringLiteral("<dt>Order service</dt><dd>%1</dd>")
             .arg(s.backendLastSuccess ? QStringLiteral("last answered %1").arg(esc(s.backendLastSuccess->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
                                       : QStringLiteral("no answer since start"));
    h += QStringLiteral("<dt>Version</dt><dd id=\"version\">%1</dd>").arg(esc(s.version));
    h += QStringLiteral("<dt>Page time</dt><dd>%1</dd>").arg(esc(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    h += QStringLiteral("</dl></section></main></body></html>\n");
    // Encoded as UTF-8, to match the charset the page's meta tag declares.
    return h.toUtf8();
}
