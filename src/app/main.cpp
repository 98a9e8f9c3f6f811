#include "api.h"
#include "app.h"
#include "models.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "operator/journal_writer.h"
#include "platform/stop_signals.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "platform/ui_language.h"
#include "platform/install_layout.h"
#include "platform/upgrade_watch.h"
#include "screen_names.h"
#include "operator/kiosk_status.h"
#include "operator/status_server.h"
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
    UiLanguage::install(Settings::shared()->uiLanguage(), Settings::shared()->languageCode());
    installModelFactories();

    // What an operator sees: the visit journal and the status endpoint. Neither can stop a
    // visit: each says on the console when it cannot work and the kiosk goes on.
    const Settings &settings = *Settings::shared();
    KioskStatus status({settings.printer(), settings.photoDir(), settings.minFreeBytes()}, PrinterProbe::make());
    JournalWriter journal;
    status.follow(&journal);
    journal.open(settings.journalPath());
    StatusServer statusServer(status.board(), [&journal](StatusServer::SummaryDone done) { journal.readSummary(std::move(done)); });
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
    // A newer package asks for a restart; it happens on the attract screen, never mid-visit.
    UpgradeWatch upgrade(InstallLayout::installed() ? InstallLayout::stateDir() + QStringLiteral("/restart-wanted") : QString());
    auto restartIfIdle = [&upgrade, &status] {
        if (!upgrade.pending() || status.screen() != Screens::name(Screen::attract))
            return;
        Console::line(QStringLiteral("upgrade: restarting into the version installed, on the attract screen"));
        QCoreApplication::quit();
    };
    QObject::connect(&upgrade, &UpgradeWatch::requested, &app, [restartIfIdle](const QString &version) {
        Console::line(QStringLiteral("upgrade: version %1 is installed; the kiosk restarts into it at the next attract screen")
                          .arg(Console::visible(version)));
        restartIfIdle();
    });
    QObject::connect(&status, &KioskStatus::screenChanged, &app, restartIfIdle);
    root.show();
    return app.exec();
}
