#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

// The one INI file that is both the deployment configuration and the preferences store.
// A missing file or key means the default; unknown keys are ignored.
class Settings
{
public:
    // Opens the store at path, or at mirror-kiosk.ini in the per-user configuration folder
    // when path is empty. Fails (returns nullptr and fills error) when the file exists but
    // cannot be read or parsed.
    static std::unique_ptr<Settings> open(const QString &path, QString *error);

    // The store opened at start, shared by every later user; nullptr before start.
    static Settings *shared();
    static void setShared(std::unique_ptr<Settings> settings);

    explicit Settings(std::unique_ptr<QSettings> store);
    ~Settings();

    // Preference written by the operator; empty when absent.
    QString languageCode() const;
    // The screens' language: empty (absent) for the English texts, a language code, or
    // "auto" to follow language_code.
    QString uiLanguage() const;

    QString baseUrl() const;
    QString caFile() const;
    QString photoDir() const;
    QString assetsDir() const;
    QString defaultLink() const;
    QString captureProgram() const;
    QStringList captureArguments() const;
    QString printProgram() const;
    QStringList printArguments() const;
    QString printer() const;
    // The visit journal's file: journal.sqlite in the photo folder unless moved.
    QString journalPath() const;
    // HOST:PORT of the status endpoint; empty turns it off.
    QString statusListen() const;
    // More origins the try-on page may go to besides the catalogue's ("*": any public one).
    QStringList browserAllowedOrigins() const;
    // A try-on page that has not answered for this long is ended and loaded again.
    int browserUnresponsiveSeconds() const;
    qint64 minFreeBytes() const;
    // Time settings are held to a sane range: a huge value must not overflow into "never".
    int orderWatchdogSeconds() const;
    int failurePauseMs() const;
    int backendTimeoutSeconds() const;
    // A request not answered in full by then ends as a failure, however slowly data moves.
    int backendDeadlineSeconds() const;
    // 0: the kiosk never goes back to the attract screen on its own.
    int idleSeconds() const;
    int captureTimeoutSeconds() const;
    int printTimeoutSeconds() const;
    int maxBodyMb() const;

    // What an operator should fix, one line each naming its key: a time setting out of
    // range, a photo folder that is not absolute or not writable, a helper program that
    // cannot be found. Empty when all is well.
    QStringList problems() const;

    QString value(const QString &key, const QString &fallback = {}) const;
    QStringList list(const QString &key, const QStringList &fallback) const;

    struct Bounded {
        const char *key;
        int fallback;
        int min;
        int max;
    };
    static const QList<Bounded> &boundedKeys();

    static QString defaultConfigPath();
    static QString programDir();

private:
    int bounded(const QString &key) const;
    // The value as written, before it is held to its range; nullopt when absent or not a number.
    std::optional<int> rawInt(const QString &key) const;

    std::unique_ptr<QSettings> m_store;
};

// Replaces each argument that is exactly a placeholder ("{path}", "{file}", "{printer}")
// by its value. Whole arguments only, so nothing is ever parsed by a shell.
QStringList substituteArguments(const QStringList &arguments, const QList<std::pair<QString, QString>> &values);

// Packaged assets are named as "assets/home.gif"; they are looked up in the assets folder
// of the settings (set once at start, or by a test).
namespace Assets {
void setDir(const QString &dir);
QString dir();
QString path(const QString &assetName);
// Every packaged asset the screens and the print sheet draw on, as "assets/..." names.
const QStringList &all();
// The assets of all() that are not in the assets folder.
QStringList missing();
}
