#include "runtime.h"

#include "platform/console.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtWebEngineQuick>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

void Runtime::prepare()
{
#ifdef Q_OS_UNIX
    // Photos, sheets and the journal are visitors' faces: only the kiosk's user reads them,
    // however it was started (the package's launcher, a desktop's autostart, a shell). The
    // capture helper and the print command inherit it.
    umask(077);
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The try-on browser lives in Qt Quick; its engine must be set up before the
    // application object.
    QtWebEngineQuick::initialize();
#ifdef Q_OS_LINUX
    // Without a GPU the OpenGL path leaves translucent layers over the browser off the real
    // screen; the software scene graph composites them correctly.
    // KIOSK_GPU=1 or 0 says whether to take the OpenGL path whatever /dev/dri says (a
    // software OpenGL under a virtual screen, for testing that path).
    const QByteArray force = qgetenv("KIOSK_GPU");
    const bool gpu = force == "1" || (force != "0" && QFileInfo::exists(QStringLiteral("/dev/dri")));
    if (!gpu && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const char *flag) {
        if (!flags.contains(flag))
            flags += QByteArray(flags.isEmpty() ? "" : " ") + flag;
    };
    if (!gpu)
        add("--disable-gpu");
    // Chromium's sandbox refuses to run as root; elsewhere it stays on.
    if (geteuid() == 0)
        add("--no-sandbox");
    if (!flags.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // The try-on pages are other people's code shown to the public: the operator must be
    // able to see whether their render processes are confined.
    if (flags.contains("--no-sandbox") || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        Console::line(geteuid() == 0 ? QStringLiteral("browser sandbox: off (the kiosk runs as root); run it as its own user to keep it")
                                     : QStringLiteral("browser sandbox: off (switched off by the environment)"));
    else
        Console::line(QStringLiteral("browser sandbox: on (the try-on pages' render processes are confined)"));
#endif
}

QString Runtime::configPath(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(QLatin1String("--config=")))
            return a.mid(9);
    }
    return {};
}

void Runtime::prepareFolders(const Settings &settings)
{
    Assets::setDir(settings.assetsDir());
    const QString photoDir = settings.photoDir();
    if (!QDir().mkpath(photoDir))
        Console::line(QStringLiteral("cannot create the photo folder %1").arg(photoDir));
    // Said once at start, so the operator's first look at the log shows what to fix.
    for (const QString &line : settings.problems())
        Console::line(line);
    for (const QString &asset : Assets::missing())
        Console::line(QStringLiteral("missing asset %1 (looked for %2)").arg(asset, Assets::path(asset)));
}
