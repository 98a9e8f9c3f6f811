/*
 * Wraps an INI file in a Settings object whose getters each return a built-in fallback when their
 * key is absent. One shared instance is installed with setShared and read with shared, which is
 * null until then. The file also holds the whole-argument placeholder substitution used for
 * program argument lists, and a process-wide assets folder from which asset paths are built.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
// The shared Settings is owned here. setShared destroys the previous one, so a pointer obtained
// from shared() must not be kept across a later setShared.
std::unique_ptr<Settings> &sharedStore()
{
    static std::unique_ptr<Settings> store;
    return store;
}

constexpr auto defaultBaseUrl = "https://booth.example.com/api/";
constexpr auto defaultTryOnLink = "http://127.0.0.1:8780/tryon/?outfit=1";
}

std::unique_ptr<Settings> Settings::open(const QString &path, QString *error)
{
    // An empty path selects the per-user default file.
    const QString file = path.isEmpty() ? defaultConfigPath() : path;
    // A missing file is not an error: QSettings opens it empty and every getter falls back. Only a
    // file that exists but cannot be read is refused.
    if (QFileInfo::exists(file) && !QFileInfo(file).isReadable()) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1").arg(file);
        return nullptr;
    }
    auto store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // A file QSettings cannot parse as INI is refused, and error is left untouched when the caller
    // passes null.
    if (store->status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot parse settings file %1").arg(file);
        return nullptr;
    }
    return std::make_unique<Settings>(std::move(store));
}

Settings *Settings::shared()
{
    return sharedStore().get();
}

void Settings::setShared(std::unique_ptr<Settings> settings)
{
    sharedStore() = std::move(settings);
}

Settings::Settings(std::unique_ptr<QSettings> store)
    : m_store(std::move(store))
{
}

Settings::~Settings() = default;

// Only an absent key yields the fallback. A key that is present but empty gives an empty string.
QString Settings::value(const QString &key, const QString &fallback) const
{
    const QVariant v = m_store->value(key);
    return v.isValid() ? v.toString() : fallback;
}

QStringList Settings::list(const QString &key, const QStringList &fallback) const
{
    const QVariant v = m_store->value(key);
    // A single INI value becomes a one-item list, and a comma-separated value becomes several
    // items.
    return v.isValid() ? v.toStringList() : fallback;
}

QString Settings::languageCode() const
{
    // There is no fallback, so this is empty when the key is unset.
    return value(QStringLiteral("language_code"));
}

QString Settings::baseUrl() const
{
    return value(QStringLiteral("backend/base_url"), QString::fromLatin1(defaultBaseUrl));
}

QString Settings::caFile() const
{
    return value(QStringLiteral("backend/ca_file"));
}

QString Settings::photoDir() const
{
#ifdef Q_OS_WIN
    const QString fallback = QStringLiteral("C:\\mirror\\");
#else
    const QString fallback = QDir::homePath() + QStringLiteral("/mirror/");
#endif
    return value(QStringLiteral("kiosk/photo_dir"), fallback);
}

QString Settings::assetsDir() const
{
    // The default is an "assets" folder next to the executable, as programDir reports it.
    return value(QStringLiteral("kiosk/assets_dir"), programDir() + QStringLiteral("/assets"));
}

QString Settings::defaultLink() const
{
    return value(QStringLiteral("kiosk/default_link"), QString::fromLatin1(defaultTryOnLink));
}

QString Settings::captureProgram() const
{
#ifdef Q_OS_WIN
    const QString fallback = QStringLiteral("C:\\src\\nircmd.exe");
#else
    const QString fallback = programDir() + QStringLiteral("/mirror-capture");
#endif
    return value(QStringLiteral("capture/program"), fallback);
}

QStringList Settings::captureArguments() const
{
    // "{path}" is a placeholder that the caller replaces through substituteArguments with the file
    // to write.
    return list(QStringLiteral("capture/arguments"), {QStringLiteral("savescreenshot"), QStringLiteral("{path}")});
}

QString Settings::printProgram() const
{
#ifdef Q_OS_WIN
    return value(QStringLiteral("print/program"), QStringLiteral("rundll32"));
#else
    return value(QStringLiteral("print/program"), QStringLiteral("lp"));
#endif
}

QStringList Settings::printArguments() const
{
#ifdef Q_OS_WIN
    // "{file}" and "{printer}" are placeholders replaced by the caller. The other items are passed
    // to the program exactly as they stand.
    const QStringList fallback{QStringLiteral("shimgvw.dll,ImageView_PrintTo"), QStringLiteral("/pt"), QStringLiteral("{file}"),
                               QStringLiteral("{printer}"), QStringLiteral("/f"), QStringLiteral("105"), QStringLiteral("148.5")};
#else
    const QStringList fallback{QStringLiteral("-d"), QStringLiteral("{printer}"), QStringLiteral("-o"),
                               QStringLiteral("media=Custom.105x148.5mm"), QStringLiteral("-o"), QStringLiteral("fit-to-page"),
                               QStringLiteral("{file}")};
#endif
    // A configured list replaces the whole default list; it is not merged with it.
    return list(QStringLiteral("print/arguments"), fallback);
}

QString Settings::printer() const
{
    return value(QStringLiteral("print/printer"), QStringLiteral("korvi"));
}

int Settings::orderWatchdogSeconds() const
{
    bool ok = false;
    // A missing or non-numeric value fails toInt. Zero and negative values are refused too: "30"
    // gives 30, while "0", "-5" or "abc" give 120.
    const int seconds = value(QStringLiteral("order/watchdog_seconds")).toInt(&ok);
    return ok && seconds > 0 ? seconds : 120;
}

int Settings::failurePauseMs() const
{
    bool ok = false;
    const int ms = value(QStringLiteral("order/failure_pause_ms")).toInt(&ok);
    // Unlike the watchdog, zero is accepted here: "0" gives 0, while "-1" or an unset key give
    // 3000.
    return ok && ms >= 0 ? ms : 3000;
}

QString Settings::defaultConfigPath()
{
    // The standard location can come back empty on some systems; the home folder is used then.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir + QStringLiteral("/mirror-kiosk.ini");
}

QString Settings::programDir()
{
    // applicationDirPath needs a QCoreApplication. Without one, for example before it is created,
    // the current directory is used.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// Replaces only arguments that equal a placeholder exactly, keeping the order and the count. With
// {"{path}", "/p/a.png"}, the list ["-o", "{path}"] becomes ["-o", "/p/a.png"], but "--out={path}"
// stays unchanged. When two pairs share a placeholder, the first one wins.
QStringList substituteArguments(const QStringList &arguments, const QList<std::pair<QString, QString>> &values)
{
    QStringList out;
    out.reserve(arguments.size());
    for (const QString &argument : arguments) {
        QString replaced = argument;
        for (const auto &[placeholder, value] : values) {
            if (argument == placeholder) {
                replaced = value;
                break;
            }
        }
        out << replaced;
    }
    return out;
}

namespace {
// Holds the folder set by setDir; it is empty until setDir is called.
QString &assetsDirectory()
{
    static QString dir;
    return dir;
}
}

void Assets::setDir(const QString &dir)
{
    assetsDirectory() = dir;
}

QString Assets::dir()
{
    return assetsDirectory();
}

// Accepts a name with or without a leading "assets/". With the folder "/k/assets", both
// "assets/frame.png" and "frame.png" give "/k/assets/frame.png".
QString Assets::path(const QString &assetName)
{
    QString name = assetName;
    if (name.startsWith(QLatin1String("assets/")))
        name.remove(0, 7);
    return assetsDirectory() + QLatin1Char('/') + name;
}
