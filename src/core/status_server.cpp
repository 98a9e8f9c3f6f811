#include "status_server.h"

#include "platform/console.h"
#include "status.h"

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
        return QHttpServerResponse(QByteArray("text/plain; version=0.0.4; charset=utf-8"), metricsText(m_status->snapshot()));
    });
    m_server->route(QStringLiteral("/status"), [this, readOnly, notAllowed](const QHttpServerRequest &request) {
        if (!readOnly(request))
            return notAllowed();
        return QHttpServerResponse(QByteArray("application/json"), QJsonDocument(statusJson(m_status->snapshot())).toJson(QJsonDocument::Indented));
    });
    m_server->setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        responder.write(QByteArray("not found\n"), QByteArray("text/plain"), QHttpServerResponder::StatusCode::NotFound);
    });
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(const QString &address)
{
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? address.mid(colon + 1).toUInt(&ok) : 0;
    QString host = colon > 0 ? address.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress bindTo(host);
    if (!ok || port > 65535 || bindTo.isNull()) {
        Console::line(QStringLiteral("status/listen: \"%1\" is not HOST:PORT; the kiosk goes on without its status endpoint").arg(Console::visible(address)));
        return false;
    }
    m_port = m_server->listen(bindTo, quint16(port));
    if (m_port == 0) {
        Console::line(QStringLiteral("status/listen: cannot listen on %1; the kiosk goes on without its status endpoint").arg(address));
        return false;
    }
    Console::line(QStringLiteral("status on http://%1:%2/status and /metrics").arg(host).arg(m_port));
    return true;
}
