/*
 * Wraps a QSettings INI store in typed getters. Each getter reads one key and falls back to a
 * built-in default that can depend on the platform and on whether InstallLayout reports an
 * installed layout. Integer time and size settings share one table of key, fallback and range:
 * rawInt reads them and bounded clamps them, so problems reports the same clamped value the
 * getters return. One process-wide Settings lives in a function-local unique_ptr that setShared
 * replaces, and a separate static string holds the folder that Assets resolves names against.
 */
#include "settings.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "browser_policy.h"
#include "console.h"
#include "install_layout.h"

namespace {
// A function-local static exists at first use, whatever the order of static initialisation.
// Assigning a new store destroys the previous one.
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
    // An empty path means the default location. A file that does not exist yet passes both checks,
    // and every getter then returns its default.
    const QString file = path.isEmpty() ? defaultConfigPath() : path;
    if (QFileInfo::exists(file) && !QFileInfo(file).isReadable()) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1").arg(file);
        return nullptr;
    }
    auto store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // A malformed INI is reported as a parse failure, and the store is dropped with the early
    // return.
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

QString Settings::value(const QString &key, const QString &fallback) const
{
    const QVariant v = m_store->value(key);
    // A key that is present but empty is still valid, so it returns an empty string rather than
    // the fallback.
    return v.isValid() ? v.toString() : fallback;
}

QStringList Settings::list(const QString &key, const QStringList &fallback) const
{
    const QVariant v = m_store->value(key);
    // A value written without commas comes back as a one-element list.
    return v.isValid() ? v.toStringList() : fallback;
}

QString Settings::languageCode() const
{
    return value(QStringLiteral("language_code"));
}

QString Settings::uiLanguage() const
{
    return value(QStringLiteral("kiosk/ui_language")).trimmed();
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
    const QString fallback = QStringLiteral("C:/mirror/");
#else
    // An installed layout keeps photos under the state folder; otherwise they go under the home
    // folder.
    const QString fallback = InstallLayout::installed() ? InstallLayout::stateDir() + QStringLiteral("/photos/")
                                                        : QDir::homePath() + QStringLiteral("/mirror/");
#endif
    return value(QStringLiteral("kiosk/photo_dir"), fallback);
}

QString Settings::assetsDir() const
{
    const QString fallback = InstallLayout::installed() ? InstallLayout::assetsDir() : programDir() + QStringLiteral("/assets");
    return value(QStringLiteral("kiosk/assets_dir"), fallback);
}

QString Settings::defaultLink() const
{
    return value(QStringLiteral("kiosk/default_link"), QString::fromLatin1(defaultTryOnLink));
}

QString Settings::captureProgram() const
{
#ifdef Q_OS_WIN
    const QString fallback = QStringLiteral("C:/src/nircmd.exe");
#else
    // The parentheses make "/mirror-capture" follow either the helper folder or the program
    // folder.
    const QString fallback = (InstallLayout::installed() ? InstallLayout::helperDir() : programDir()) + QStringLiteral("/mirror-capture");
#endif
    return value(QStringLiteral("capture/program"), fallback);
}

QStringList Settings::captureArguments() const
{
    // The "{path}" element is replaced later, as a whole argument, by substituteArguments.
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
    const QStringList fallback{QStringLiteral("shimgvw.dll,ImageView_PrintTo"), QStringLiteral("/pt"), QStringLiteral("{file}"),
                               QStringLiteral("{printer}"), QStringLiteral("/f"), QStringLiteral("105"), QStringLiteral("148.5")};
#else
    const QStringList fallback{QStringLiteral("-d"), QStringLiteral("{printer}"), QStringLiteral("-o"),
                               QStringLiteral("media=Custom.105x148.5mm"), QStringLiteral("-o"), QStringLiteral("fit-to-page"),
                               QStringLiteral("{file}")};
#endif
    return list(QStringLiteral("print/arguments"), fallback);
}

QString Settings::printer() const
{
    return value(QStringLiteral("print/printer"), QStringLiteral("korvi"));
}

QString Settings::journalPath() const
{
    // The fallback is built from photoDir(), so moving the photo folder also moves the journal
    // unless kiosk/journal is set.
    return value(QStringLiteral("kiosk/journal"), QDir(photoDir()).filePath(QStringLiteral("journal.sqlite")));
}

QString Settings::statusListen() const
{
    return value(QStringLiteral("status/listen"), QStringLiteral("127.0.0.1:9180")).trimmed();
}

QStringList Settings::browserAllowedOrigins() const
{
    return list(QStringLiteral("browser/allowed_origins"), {});
}

int Settings::browserUnresponsiveSeconds() const
{
    return bounded(QStringLiteral("browser/unresponsive_seconds"));
}

qint64 Settings::minFreeBytes() const
{
    // The value is widened to qint64 before multiplying, because the 1'000'000 MB maximum times
    // 1024 * 1024 is about 1.05e12, far past the int range.
    return qint64(bounded(QStringLiteral("kiosk/min_free_mb"))) * 1024 * 1024;
}

const QList<Settings::Bounded> &Settings::boundedKeys()
{
    // Each fallback lies inside its own min..max, so an absent key yields the fallback unchanged.
    // Keys must match the getters' strings exactly, or bounded returns 0.
    static const QList<Bounded> keys{
        {"order/watchdog_seconds", 120, 10, 3600},
        {"order/failure_pause_ms", 3000, 0, 60'000},
        {"backend/timeout_seconds", 30, 1, 600},
        {"backend/deadline_seconds", 60, 1, 3600},
        {"kiosk/idle_seconds", 90, 0, 3600},
        {"capture/timeout_seconds", 20, 1, 600},
        {"print/timeout_seconds", 60, 1, 3600},
        {"kiosk/min_free_mb", 500, 0, 1'000'000},
        {"backend/max_body_mb", 16, 1, 1024},
        {"browser/unresponsive_seconds", 10, 2, 600},
    };
    return keys;
}

std::optional<int> Settings::rawInt(const QString &key) const
{
    bool ok = false;
    // Read wide: a value past the int range is clamped, not turned into a fallback.
    const qlonglong v = value(key).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // For example, "9999999999" becomes INT_MAX here, and then 3600 for order/watchdog_seconds,
    // instead of the fallback of 120.
    return int(std::clamp<qlonglong>(v, INT_MIN, INT_MAX));
}

int Settings::bounded(const QString &key) const
{
    for (const Bounded &b : boundedKeys()) {
        // Linear scan of the ten-entry table. An absent or non-numeric value takes the fallback,
        // and the result is then held to min..max.
        if (key == QLatin1String(b.key))
            return qBound(b.min, rawInt(key).value_or(b.fallback), b.max);
    }
    // A key missing from the table gives 0. Every call shown passes a table key.
    return 0;
}

int Settings::orderWatchdogSeconds() const
{
    return bounded(QStringLiteral("order/watchdog_seconds"));
}

int Settings::failurePauseMs() const
{
    return bounded(QStringLiteral("order/failure_pause_ms"));
}

int Settings::backendTimeoutSeconds() const
{
    return bounded(QStringLiteral("backend/timeout_seconds"));
}

int Settings::idleSeconds() const
{
    return bounded(QStringLiteral("kiosk/idle_seconds"));
}

int Settings::captureTimeoutSeconds() const
{
    return bounded(QStringLiteral("capture/timeout_seconds"));
}

int Settings::backendDeadlineSeconds() const
{
    return bounded(QStringLiteral("backend/deadline_seconds"));
}

int Settings::maxBodyMb() const
{
    return bounded(QStringLiteral("backend/max_body_mb"));
}

int Settings::printTimeoutSeconds() const
{
    return bounded(QStringLiteral("print/timeout_seconds"));
}

namespace {
// A name containing a slash or a backslash is checked as a file path that must be an executable
// file. A bare name is searched for on PATH.
bool programExists(const QString &program)
{
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}
}

QStringList Settings::problems() const
{
    QStringList lines;
    // The policy is built only to learn which listed origins it rejects; its other two inputs stay
    // empty.
    const BrowserPolicy origins({{}, browserAllowedOrigins(), {}});
    for (const QString &ignored : origins.ignoredOrigins())
        lines << QStringLiteral("browser/allowed_origins: \"%1\" is not an origin (scheme://host[:port]) and is left out").arg(Console::visible(ignored));
    for (const Bounded &b : boundedKeys()) {
        const QString key = QLatin1String(b.key);
        const QString written = value(key);
        // For an absent key, value() returns the default-constructed, null QString, so only keys
        // that were actually written are reported.
        if (written.isNull())
            continue;
        const auto raw = rawInt(key);
        if (!raw)
            lines << QStringLiteral("%1: \"%2\" is not a whole number; %3 is used").arg(key, Console::visible(written)).arg(b.fallback);
        else if (*raw < b.min || *raw > b.max)
            lines << QStringLiteral("%1: %2 is outside %3 to %4; %5 is used").arg(key).arg(*raw).arg(b.min).arg(b.max).arg(bounded(key));
    }
    const QString dir = photoDir();
    const QFileInfo dirInfo(dir);
    // The relative-path check comes first, so a relative folder gets only that one line, not also
    // a writability complaint.
    if (!QDir::isAbsolutePath(dir))
        lines << QStringLiteral("kiosk/photo_dir: %1 is not an absolute path").arg(Console::visible(dir));
    else if (!dirInfo.isDir() || !dirInfo.isWritable())
        lines << QStringLiteral("kiosk/photo_dir: %1 is not a writable folder").arg(Console::visible(dir));
    if (!programExists(captureProgram()))
        lines << QStringLiteral("capture/program: %1 is not there").arg(Console::visible(captureProgram()));
    if (!programExists(printProgram()))
        lines << QStringLiteral("print/program: %1 is not there").arg(Console::visible(printProgram()));
    return lines;
}

QString Settings::defaultConfigPath()
{
    if (InstallLayout::installed())
        return InstallLayout::settingsFile();
    // When Qt reports no configuration location, the home folder is used instead.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir + QStringLiteral("/mirror-kiosk.ini");
}

QString Settings::programDir()
{
    // Without a QCoreApplication instance, applicationDirPath is not consulted and the working
    // directory is used.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// Only arguments equal to a placeholder are replaced, and the first matching pair wins. An
// argument such as "-o{file}" is kept exactly as written.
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
// The assets folder is empty until setDir is called.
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

QString Assets::path(const QString &assetName)
{
    QString name = assetName;
    // Strips a leading "assets/", so "assets/home.gif" and "home.gif" both resolve inside the
    // folder. With the folder /opt/a, each gives /opt/a/home.gif.
    if (name.startsWith(QLatin1String("assets/")))
        name.remove(0, 7);
    return assetsDirectory() + QLatin1Char('/') + name;
}

const QStringList &Assets::all()
{
    static const QStringList names{
        QStringLiteral("assets/home.gif"),     QStringLiteral("assets/male.png"),     QStringLiteral("assets/female.png"),
        QStringLiteral("assets/1.png"),        QStringLiteral("assets/2.png"),        QStringLiteral("assets/3.png"),
        QStringLiteral("assets/4.png"),        QStringLiteral("assets/5.png"),        QStringLiteral("assets/6.png"),
        QStringLiteral("assets/links.txt"),    QStringLiteral("assets/loading.json"), QStringLiteral("assets/printing.json"),
        QStringLiteral("assets/done.png"),     QStringLiteral("assets/close.png"),    QStringLiteral("assets/frame.png"),
    };
    return names;
}

QStringList Assets::missing()
{
    QStringList out;
    for (const QString &name : all()) {
        // Only a regular file counts, so a folder with an asset's name is listed as missing.
        if (!QFileInfo(path(name)).isFile())
            out << name;
    }
    return out;
}
