/*
 * Serves the kiosk's state over HTTP. The constructor registers GET routes for the operator page,
 * /status and /metrics, each built from a fresh KioskStatus snapshot. listen parses the address
 * and binds, falling back to a retry timer. bind serves both the first attempt and every retry,
 * and it is the only place m_port is set.
 */
#include "status_server.h"

#include "platform/console.h"
#include "status.h"
#include "status_page.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>

StatusServer::StatusServer(KioskStatus *status, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_server(std::make_unique<QHttpServer>())
{
    using Method = QHttpServerRequest::Method;
    // Every route answers only GET; any other method gets 405 with an Allow header naming GET.
    auto readOnly = [](const QHttpServerRequest &request) { return request.method() == Method::Get; };
    auto notAllowed = [] {
        QHttpServerResponse response(QByteArray("text/plain"), QByteArray("only GET\n"), QHttpServerResponse::StatusCode::MethodNotAllowed);
        response.setHeader("Allow", "GET");
        return response;
    };
    // Answered at once, from what the kiosk knows now (see KioskStatus::snapshot).
    m_server->route(QStringLiteral("/metrics"), [this, readOnly, notAllowed](const QHttpServerRequest &request) {
        if (!readOnly(request))
            return notAllowed();
        // The version=0.0.4 content type matches the text format metricsText writes.
        return QHttpServerResponse(QByteArray("text/plain; version=0.0.4; charset=utf-8"), metricsText(m_status->snapshot()));
    });
    m_server->route(QStringLiteral("/status"), [this, readOnly, notAllowed](const QHttpServerRequest &request) {
        if (!readOnly(request))
            return notAllowed();
        return QHttpServerResponse(QByteArray("application/json"), QJsonDocument(statusJson(m_status->snapshot())).toJson(QJsonDocument::Indented));
    });
    // The operator's page, for a person with a phone.
    m_server->route(QStringLiteral("/"), [this, readOnly, notAllowed](const QHttpServerRequest &request) {
        if (!readOnly(request))
            return notAllowed();
        QHttpServerResponse response(QByteArray("text/html; charset=utf-8"), StatusPage::html(m_status->snapshot(), QDateTime::currentDateTime()));
        for (const auto &[name, value] : StatusPage::headers())
            response.setHeader(name, value);
        return response;
    });
    // Paths with no route get a plain 404.
    m_server->setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        responder.write(QByteArray("not found\n"), QByteArray("text/plain"), QHttpServerResponder::StatusCode::NotFound);
    });
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(const QString &address, int retryMs)
{
    // The last colon splits host from port, so an IPv6 address keeps its colons; e.g. [::1]:9100
    // gives host ::1 and port 9100 once the brackets are stripped.
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? address.mid(colon + 1).toUInt(&ok) : 0;
    QString host = colon > 0 ? address.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress bindTo(host);
    // A missing or empty host makes the address null and fails here, e.g. :9100; so does a port
    // that is not a number or is above 65535.
    if (!ok || port > 65535 || bindTo.isNull()) {
        Console::line(QStringLiteral("status/listen: \"%1\" is not HOST:PORT; the kiosk goes on without its status endpoint").arg(Console::visible(address)));
        return false;
    }
    m_host = bindTo;
    m_wanted = quint16(port);
    if (bind())
        return true;
    // Another program (or the last run, not quite gone) holds the port: said once, then
    // tried quietly until it is free.
    Console::line(QStringLiteral("status/listen: cannot listen on %1; trying again every %2 s").arg(address).arg(retryMs / 1000.0));
    m_retry.setInterval(retryMs);
    // Each tick tries again and stops the timer on the first success.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (bind())
            m_retry.stop();
    });
    m_retry.start();
    return false;
}

bool StatusServer::bind()
{
    // listen returns the bound port, or 0 when binding fails; isListening relies on that 0.
    m_port = m_server->listen(m_host, m_wanted);
    if (m_port == 0)
        return false;
    Console::line(QStringLiteral("status on http://%1:%2/ (the operator page), /status and /metrics").arg(m_host.toString()).arg(m_port));
    return true;
}
