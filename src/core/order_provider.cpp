/*
 * Drives one accepted photo to paper. It fetches the order if none is held, uploads the photo,
 * fetches the order details whose text becomes the sheet's QR text, composes and encodes the
 * sheet, writes it and runs the print program. Each attempt is a shared Run that every
 * asynchronous answer holds and checks. The watchdog, fail(), finish() and the print-failure
 * branch are the only places that set over, and each first checks it is not already set, so a run
 * emits runEnded at most once. The fetched order is kept across runs, and m_currentRun holds the
 * current run weakly so the destructor can abort its call.
 */
#include "order_provider.h"

#include "platform/console.h"
#include "platform/picture_cache.h"
#include "platform/process_runner.h"
#include "platform/settings.h"
#include "screen_metrics.h"
#include "sheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

// One accepted photo's way to paper. Once over (ended, failed or abandoned by the
// watchdog) none of its late answers acts any more.
struct OrderProvider::Run {
    // Single-shot, started when the run begins; it bounds the whole run and is stopped by
    // whichever end comes first.
    QTimer watchdog;
    // Checked first by every callback, so an answer that arrives after the run has ended does
    // nothing.
    bool over = false;
    // The request the run waits for; dropped when the run ends early.
    ApiCall call;
    // Empty until the sheet is written, so runEnded for a run that fails earlier carries no sheet
    // path.
    QString sheet;
    // Where it is, so a run the watchdog ends says what it was waiting for.
    Visit::Stage stage = Visit::Stage::order;
};

OrderProvider::OrderProvider(PrintConfig config, Timing timing, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_timing(timing)
{
}

// Aborts the standalone order fetch and, if a run is still alive, that run's pending call.
OrderProvider::~OrderProvider()
{
    m_orderFetch.abort();
    if (const RunPtr run = m_currentRun.lock())
        run->call.abort();
}

// Gives the text after the first ".com/", up to any second one. An address without ".com/" gives
// no key.
std::optional<QString> OrderProvider::imageKey(const QString &address)
{
    const QStringList pieces = address.split(QStringLiteral(".com/"));
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces.at(1);
}

// Replaces any standalone fetch under way; it runs no after step.
void OrderProvider::getOrder()
{
    m_orderFetch.abort();
    m_orderFetch = fetchOrder({});
}

// A success replaces the held order and emits changed; either kind of error leaves the held order
// as it was. after runs after the fold in all three cases.
ApiCall OrderProvider::fetchOrder(std::function<void()> after)
{
    Console::line(QStringLiteral("tovik_order2"));
    return OrderRemoteDataSource::getOrder({{QStringLiteral("id"), 1}}, this, [this, after](const Outcome<MirrorOrder> &outcome) {
        outcome.fold([](const ApiError &) { Console::line(QStringLiteral("error")); },
                     [this](const MirrorOrder &order) {
                         m_mirrorOrder = order;
                         Console::line(order.describe());
                         Console::line(QStringLiteral("tovik_order"));
                         Q_EMIT changed();
                     },
                     [](const DataError &error) { Console::line(error.message); });
        if (after)
            after();
    });
}

void OrderProvider::uploadImage(const QString &photoPath)
{
    // Asked for before anything can fail, so even a run that fails at once passes through the
    // printing page.
    Q_EMIT printingPageRequested();

    auto run = std::make_shared<Run>();
    run->watchdog.setSingleShot(true);
    // The timer lives inside the Run, so the lambda captures it weakly; a strong capture would
    // keep the run alive through its own timer.
    connect(&run->watchdog, &QTimer::timeout, this, [this, weak = std::weak_ptr<Run>(run)] {
        const RunPtr run = weak.lock();
        if (!run || run->over)
            return;
        run->over = true;
        run->call.abort();
        const QString line = QStringLiteral("print run abandoned: no end after %1 s").arg(m_timing.watchdogMs / 1000.0);
        Console::line(line);
        // The stage says what the run was waiting for when it was abandoned.
        Q_EMIT runEnded(RunEnd{Visit::name(Visit::Outcome::abandoned), Visit::name(run->stage), run->sheet, line});
        Q_EMIT homePageRequested();
    });
    run->watchdog.start(m_timing.watchdogMs);
    m_currentRun = run;

    // With an order held from an earlier fetch, the upload starts at once.
    if (m_mirrorOrder) {
        upload(run, photoPath);
        return;
    }
    // Every order fetch so far failed: try once more before giving up on this photo.
    run->call = fetchOrder([this, run, photoPath] {
        if (run->over)
            return;
        if (!m_mirrorOrder)
            fail(run, Stage::order, QStringLiteral("no order to upload the photo against"));
        else
            upload(run, photoPath);
    });
}

void OrderProvider::upload(const RunPtr &run, const QString &photoPath)
{
    run->stage = Stage::upload;
    const auto file = FilePart::fromPath(photoPath);
    // A photo that cannot be read fails at the capture stage, not at upload.
    if (!file) {
        fail(run, Stage::capture, QStringLiteral("cannot read the photo %1").arg(photoPath));
        return;
    }
    const auto &id = m_mirrorOrder->orderId;
    // With no order id, the field is sent as an empty string.
    const FormMap form{{QStringLiteral("order_id"), id ? QVariant(QString::number(*id)) : QVariant(QString())},
                       {QStringLiteral("image"), *file}};
    run->call = OrderRemoteDataSource::uploadImage(form, this, [this, run, photoPath](const Outcome<QString> &outcome) {
        if (run->over)
            return;
        outcome.fold([&](const ApiError &error) { fail(run, Stage::upload, QStringLiteral("error"), error.describe()); },
                     [&](const QString &address) {
                         // The key taken from the upload's answer address is what the
                         // order-details request asks about.
                         if (const auto key = imageKey(address))
                             printImage(run, photoPath, *key);
                         else
                             fail(run, Stage::upload, QStringLiteral("the upload answer has no \".com/\": %1").arg(address));
                     },
                     [&](const DataError &error) { fail(run, Stage::upload, error.message); });
    });
}

void OrderProvider::printImage(const RunPtr &run, const QString &photoPath, const QString &key)
{
    run->stage = Stage::orderDetails;
    run->call = OrderRemoteDataSource::orderDetails({{QStringLiteral("image"), key}}, this, [this, run, photoPath](const Outcome<QString> &outcome) {
        if (run->over)
            return;
        outcome.fold([&](const ApiError &error) { fail(run, Stage::orderDetails, QStringLiteral("error"), error.describe()); },
                     [&](const QString &text) { printSheet(run, photoPath, text); },
                     [&](const DataError &error) { fail(run, Stage::orderDetails, error.message); });
    });
}

void OrderProvider::printSheet(const RunPtr &run, const QString &photoPath, const QString &qrText)
{
    run->stage = Stage::sheet;
    const auto &metrics = ScreenMetrics::current();
    const double dpr = metrics.devicePixelRatio;
    const Sheet::Layout layout = Sheet::layout(screenW(100), metrics.height, dpr);
    // Composed here on the calling thread; only the PNG encoding is moved off it.
    const QImage sheet = Sheet::compose(PictureCache::get(photoPath), PictureCache::get(m_config.framePath), qrText, layout, dpr);

    // The settle second keeps the pace of a sheet that was laid out on screen. The PNG is
    // encoded during that second, off the UI thread so the printing animation keeps
    // playing; the sheet goes on when both are done.
    struct Pending {
        bool settled = false;
        std::optional<QByteArray> png;
    };
    // Shared by the settle timer and the encoder's watcher. Whichever finishes second finds both
    // flags set and goes on. An empty encode result still counts as done, so writeAndPrint reports
    // it. A run ended meanwhile, for example by the watchdog, stops here.
    auto pending = std::make_shared<Pending>();
    auto goOn = [this, run, pending] {
        if (pending->settled && pending->png && !run->over)
            writeAndPrint(run, *pending->png);
    };
    QTimer::singleShot(m_timing.settleMs, this, [pending, goOn] {
        pending->settled = true;
        goOn();
    });
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [watcher, pending, goOn] {
        watcher->deleteLater();
        pending->png = watcher->result();
        goOn();
    });
    watcher->setFuture(QtConcurrent::run([sheet] { return Sheet::encodePng(sheet); }));
}

void OrderProvider::writeAndPrint(const RunPtr &run, const QByteArray &png)
{
    if (png.isEmpty()) {
        fail(run, Stage::sheet, QStringLiteral("cannot encode the print sheet"));
        return;
    }
    // The file name comes from the current time, and freePath is given the photo folder to place
    // it in.
    const QString path = Sheet::freePath(m_config.photoDir, Sheet::fileName(QDateTime::currentDateTime()));
    if (QString error; !Sheet::write(path, png, &error)) {
        fail(run, Stage::sheet, QStringLiteral("cannot write the print sheet %1: %2").arg(path, error));
        return;
    }
    // From here on, every runEnded for this run carries the sheet's path.
    run->sheet = path;
    run->stage = Stage::print;
    // The {file} and {printer} placeholders in the configured arguments are replaced; the file
    // path uses native separators.
    const QStringList arguments = substituteArguments(
        m_config.arguments, {{QStringLiteral("{file}"), QDir::toNativeSeparators(path)}, {QStringLiteral("{printer}"), m_config.printer}});
    // The printer probe only writes console lines; it neither holds nor fails the run.
    if (m_probe) {
        auto *watcher = new QFutureWatcher<PrinterState>(this);
        connect(watcher, &QFutureWatcher<PrinterState>::finished, this, [watcher] {
            watcher->deleteLater();
            const PrinterState printer = watcher->result();
            if (!printer.known)
                Console::line(QStringLiteral("printer %1: state unknown (%2)").arg(printer.name, printer.error));
            else if (!printer.ready())
                Console::line(QStringLiteral("printer %1 is not ready: %2%3, reasons %4; the job waits in its queue")
                                  .arg(printer.name, printer.state, printer.accepting ? QString() : QStringLiteral(", not accepting jobs"),
                                       printer.reasons.join(QLatin1Char(','))));
        });
        watcher->setFuture(PrinterProbe::readLater(m_probe, m_config.printer));
    }
    const int limitMs = m_timing.printTimeoutMs;
    ProcessRunner::run(
        m_config.program, arguments,
        [this, run, limitMs, guard = QPointer<OrderProvider>(this)](const ProcessExit &exit) {
            if (!guard || run->over)
                return;
            if (!exit.started) {
                fail(run, Stage::print, QStringLiteral("cannot start the print program %1: %2").arg(m_config.program, exit.errorString));
                return;
            }
            const QString error = ProcessRunner::trimmedError(exit);
            if (!error.isEmpty())
                Console::line(QStringLiteral("print program error output: ") + Console::visible(error));
            // Only an exit code of 0 without a timeout counts as printed.
            if (!exit.timedOut && exit.exitCode == 0) {
                Console::line(QStringLiteral("print program exit code 0"));
                finish(run);
                return;
            }
            // A refusing or jammed printer: the visitor goes home at once as after any
            // print, and the journal and the metrics say it failed.
            QString line = exit.timedOut
                               ? QStringLiteral("print program %1 still running after %2 s: ended").arg(m_config.program).arg(limitMs / 1000.0)
                               : QStringLiteral("print program exit code %1").arg(exit.exitCode);
            Console::line(line);
            if (!error.isEmpty())
                line += QStringLiteral(": ") + Console::visible(error);
            // Unlike fail(), this branch asks for home at once rather than after failurePauseMs.
            run->over = true;
            run->watchdog.stop();
            Q_EMIT runEnded(RunEnd{Visit::name(Visit::Outcome::failed), Visit::name(Stage::print), run->sheet, line});
            Q_EMIT homePageRequested();
        },
        limitMs);
}

// why, when given, is appended in parentheses to the journal line, as in "error (details)", while
// the console shows only line. Home is asked for only after failurePauseMs.
void OrderProvider::fail(const RunPtr &run, Stage stage, const QString &line, const QString &why)
{
    Console::line(line);
    run->over = true;
    run->call.abort();
    Q_EMIT runEnded(RunEnd{Visit::name(Visit::Outcome::failed), Visit::name(stage), run->sheet, why.isEmpty() ? line : line + QStringLiteral(" (") + why + QLatin1Char(')')});
    run->watchdog.stop();
    QTimer::singleShot(m_timing.failurePauseMs, this, [this] { Q_EMIT homePageRequested(); });
}

// A printed run reports no stage and no detail line.
void OrderProvider::finish(const RunPtr &run)
{
    run->over = true;
    run->watchdog.stop();
    Q_EMIT runEnded(RunEnd{Visit::name(Visit::Outcome::printed), QString(), run->sheet, QString()});
    Q_EMIT homePageRequested();
}
