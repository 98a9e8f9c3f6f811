#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <memory>

class KioskStatus;
class QHttpServer;

// A read-only HTTP endpoint for the operator: GET / (a page for a person with a phone),
// GET /metrics (Prometheus) and GET /status (JSON). Any other path is 404, any other method
// 405, and nothing it serves changes the kiosk.
class StatusServer : public QObject
{
    Q_OBJECT
public:
    explicit StatusServer(KioskStatus *status, QObject *parent = nullptr);
    ~StatusServer() override;

    // "host:port"; false, with a console line, when the address is malformed (the kiosk
    // then goes on without its endpoint) or cannot be bound now (another program holds
    // the port: tried again every retryMs until it can be).
    bool listen(const QString &address, int retryMs = 30'000);
    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    KioskStatus *m_status;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QTimer m_retry;
    QHostAddress m_host;
    quint16 m_wanted = 0;
    bool bind();
};
