#include "api.h"
#include "app.h"
#include "models.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/journal_writer.h"
#include "platform/stop_signals.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "status.h"
#include "status_server.h"
#include "visit_tracker.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

int main(int argc, char *argv[])
{
    Runtime::prepare();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirror-kiosk"));
    QApplication::setApplicationVersion(QStringLiteral(MIRROR_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    MyHttpOverrides::install(std::make_unique<MyHttpOverrides>());

    QString error;
    if (!startSharedPref(Runtime::configPath(QApplication::arguments()), &error)) {
        Console::line(QStringLiteral("start-up stopped: ") + error);
        return 1;
    }
    if (!ApiHandel::getInstance().init(&error)) {
        Console::line(QStringLiteral("start-up stopped: ") + error);
        return 1;
    }
    Runtime::prepareFolders(*Settings::shared());
    installModelFactories();

    // What an operator sees: the visit journal and the status endpoint. Neither can stop a
    // visit: each says on the console when it cannot work and the kiosk goes on.
    const Settings &settings = *Settings::shared();
    KioskStatus status({settings.printer(), settings.photoDir(), settings.minFreeBytes()}, PrinterProbe::make());
    JournalWriter journal;
    QObject::connect(&journal, &JournalWriter::opened, &status, [&status](bool ok, const JournalWriter::History &history) {
        status.setHistory(ok && history.readable, history.visits, history.failures);
        if (history.interrupted > 0)
            Console::line(QStringLiteral("journal: %1 visit(s) left open by the last run closed as interrupted").arg(history.interrupted));
    });
    QObject::connect(&journal, &JournalWriter::upChanged, &status, &KioskStatus::setJournalUp);
    journal.open(settings.journalPath());
    status.setJournal(&journal);
    StatusServer statusServer(&status);
    if (!settings.statusListen().isEmpty())
        statusServer.listen(settings.statusListen());

    MyApp root;
    QPointer<VisitTracker> tracker;
    QObject::connect(&root, &MyApp::pageStackReady, &root, [&journal, &status, &tracker](PageStack *stack) {
        tracker = new VisitTracker(stack, &journal, &status, stack);
    });
    // systemd's stop or Ctrl-C: the visit in progress is journalled as interrupted, the
    // journal finishes its writes, and the kiosk exits cleanly.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &app, [&tracker](int number) {
        Console::line(QStringLiteral("signal %1: stopping").arg(number));
        if (tracker)
            tracker->interrupt();
        QCoreApplication::quit();
    });
    root.show();
    return app.exec();
}
