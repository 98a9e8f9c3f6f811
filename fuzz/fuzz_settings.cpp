// The settings file as an operator may have written it: any text, read through every
// accessor and the start-up check.
#include "platform/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    // A new name for every input: QSettings keeps files it has read in a cache by path.
    static quint64 count = 0;
    const QString path = dir.filePath(QStringLiteral("mirror-kiosk-%1.ini").arg(++count));
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{path};
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString error;
    const std::unique_ptr<Settings> settings = Settings::open(path, &error);
    if (!settings)
        return 0;
    (void)settings->languageCode();
    (void)settings->baseUrl();
    (void)settings->caFile();
    (void)settings->photoDir();
    (void)settings->assetsDir();
    (void)settings->defaultLink();
    (void)settings->captureProgram();
    (void)substituteArguments(settings->captureArguments(), {{QStringLiteral("{path}"), QStringLiteral("/tmp/p.png")}});
    (void)settings->printProgram();
    (void)substituteArguments(settings->printArguments(), {{QStringLiteral("{file}"), QStringLiteral("/tmp/s.png")},
                                                           {QStringLiteral("{printer}"), settings->printer()}});
    (void)settings->journalPath();
    (void)settings->statusListen();
    (void)settings->minFreeBytes();
    (void)settings->orderWatchdogSeconds();
    (void)settings->failurePauseMs();
    (void)settings->backendTimeoutSeconds();
    (void)settings->backendDeadlineSeconds();
    (void)settings->idleSeconds();
    (void)settings->captureTimeoutSeconds();
    (void)settings->printTimeoutSeconds();
    (void)settings->maxBodyMb();
    (void)settings->problems();
    return 0;
}
