#pragma once

#include "operator/http_engine.h"
#include "operator/journal_summary.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class StatusBoard;

// A read-only HTTP endpoint for the operator: GET / (a page for a person with a phone),
// GET /metrics (Prometheus) and GET /status (JSON); HEAD of each. It is served by
// libmicrohttpd on a thread of its own, from the snapshot the UI thread last published, so
// no request costs the UI thread anything. The booth network is anyone's: every limit a
// phone could wear the kiosk down past is set (see Limits), a request with a body is
// refused before the body is read, and nothing it serves changes the kiosk.
class StatusServer : public QObject
{
    Q_OBJECT
public:
    using Limits = HttpEngine::Limits;
    using SummaryDone = std::function<void(const std::optional<JournalSummary> &)>;
    // Reads the journal's summary, from any thread; done may be called on any thread.
    using SummarySource = std::function<void(SummaryDone)>;

    StatusServer(std::shared_ptr<const StatusBoard> board, SummarySource summaries, Limits limits, QObject *parent = nullptr);
    StatusServer(std::shared_ptr<const StatusBoard> board, SummarySource summaries, QObject *parent = nullptr)
        : StatusServer(std::move(board), std::move(summaries), Limits(), parent)
    {
    }
    ~StatusServer() override;

    // "host:port"; false, with a console line, when the address is malformed (the kiosk
    // then goes on without its endpoint) or cannot be bound now (another program holds
    // the port: tried again every retryMs until it can be).
    bool listen(const QString &address, int retryMs = 30'000);
    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    std::shared_ptr<const StatusBoard> m_board;
    SummarySource m_summaries;
    Limits m_limits;
    std::unique_ptr<HttpEngine> m_engine;
    quint16 m_port = 0;
    QTimer m_retry;
    QHostAddress m_host;
    quint16 m_wanted = 0;
    bool bind();
};
