/*
 * Starts the kiosk: prepares the runtime, sets up the application with a fixed English (United
 * States) default locale, and loads the settings and the API. It then shows the root widget and
 * runs the event loop.
 */
#include "api.h"
#include "app.h"
#include "models.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/settings.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    Runtime::prepare();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirror-kiosk"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    MyHttpOverrides::install(std::make_unique<MyHttpOverrides>());

    QString error;
    // Either failing step ends start-up with exit code 1 before any folder or window is made.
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

    MyApp root;
    root.show();
    return app.exec();
}
