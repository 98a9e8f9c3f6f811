#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the try-on page may do on the network. The page is a third party's program on a
// public screen: it may go only where the operator's catalogue points, never hand an
// address to the operating system, and never reach the booth's own machine or network.
class BrowserPolicy
{
public:
    struct Config {
        // The catalogue's links and the default link: their origins are allowed, and a
        // link on file: lets the page load files.
        QStringList links;
        // browser/allowed_origins: more origins ("scheme://host[:port]"), or "*" for any
        // origin on the public network.
        QStringList allowedOrigins;
        // The kiosk's own endpoints (status/listen), never reachable whatever is allowed.
        QStringList ownEndpoints;
    };

    enum class Verdict {
        allowed,
        refusedScheme,  // a scheme the page may not use (mailto:, qrc:, a custom one)
        refusedOrigin,  // a navigation to an origin that is not allowed
        refusedAddress, // the booth's own machine or network
    };

    BrowserPolicy() = default;
    explicit BrowserPolicy(const Config &config);

    // A top-level or frame navigation, redirects included.
    Verdict navigation(const QUrl &url) const;
    // Any request of the page (scripts, pictures, fetches, frames).
    Verdict request(const QUrl &url) const;

    // "scheme://host[:port]" with the scheme's default port left out; "file://" for files;
    // empty when the address has no origin.
    static QString originOf(const QUrl &url);
    // Loopback, link-local, private and unique-local addresses (IPv4, IPv6, IPv4 inside
    // IPv6), the unspecified address, and names that only a local network resolves
    // (localhost, *.localhost, *.local, names without a dot).
    static bool isLocalHost(const QString &host);

    bool everyOrigin() const { return m_everyOrigin; }
    bool filesAllowed() const { return m_files; }
    const QSet<QString> &allowedOrigins() const { return m_origins; }
    // Setting values that are no origin, for a console line at start.
    const QStringList &ignoredOrigins() const { return m_ignored; }

private:
    bool isOwnEndpoint(const QUrl &url) const;
    Verdict webScheme(const QUrl &url, bool navigation) const;

    QSet<QString> m_origins;
    QStringList m_ignored;
    QList<int> m_ownPorts;
    bool m_everyOrigin = false;
    bool m_files = false;
};

// The names of what the kiosk refuses the try-on page, as the console, /metrics and the
// operator's page say them.
namespace BrowserRefusal {
inline constexpr const char *navigation = "navigation";
inline constexpr const char *scheme = "scheme";
inline constexpr const char *address = "address";
inline constexpr const char *javascriptDialog = "javascript_dialog";
inline constexpr const char *fileChooser = "file_chooser";
inline constexpr const char *authentication = "authentication";
inline constexpr const char *clientCertificate = "client_certificate";
inline constexpr const char *certificateError = "certificate_error";
inline constexpr const char *colourPicker = "colour_picker";
inline constexpr const char *contextMenu = "context_menu";
inline constexpr const char *fullscreen = "fullscreen";
inline constexpr const char *pointerLock = "pointer_lock";
inline constexpr const char *screenCapture = "screen_capture";
inline constexpr const char *print = "print";
inline constexpr const char *download = "download";
inline constexpr const char *protocolHandler = "protocol_handler";
inline constexpr const char *popUp = "pop_up";
inline constexpr const char *windowClose = "window_close";
inline constexpr const char *fileSystem = "file_system";
inline constexpr const char *permission = "permission";
inline constexpr const char *unresponsive = "unresponsive";
}
