#include "api.h"
#include "app.h"
#include "models.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/journal.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "status.h"
#include "status_server.h"
#include "visit_tracker.h"

#include <QApplication>
#include <QLocale>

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
    Journal journal;
    journal.open(settings.journalPath());
    KioskStatus status({settings.printer(), settings.photoDir(), settings.minFreeBytes()}, &journal, PrinterProbe::make());
    StatusServer statusServer(&status);
    if (!settings.statusListen().isEmpty())
        statusServer.listen(settings.statusListen());

    MyApp root;
    QObject::connect(&root, &MyApp::pageStackReady, &root,
                     [&journal, &status](PageStack *stack) { new VisitTracker(stack, &journal, &status, stack); });
    root.show();
    return app.exec();
}
