#include "operator/status_server.h"

#include "operator/http_engine.h"
#include "operator/metrics_text.h"
#include "operator/page_headers.h"
#include "operator/redaction.h"
#include "operator/status_board.h"
#include "operator/status_json.h"
#include "operator/status_page.h"
#include "platform/console.h"

#include <QJsonDocument>

#include <memory>
#include <mutex>

namespace {
// One reading of the journal for every page asked for while it is under way: a burst of
// requests costs the journal's thread one read, never a queue of them ahead of the writes.
class SharedReading : public std::enable_shared_from_this<SharedReading>
{
public:
    explicit SharedReading(StatusServer::SummarySource source)
        : m_source(std::move(source))
    {
    }
    void ask(StatusServer::SummaryDone done)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_waiting.append(std::move(done));
            if (m_waiting.size() > 1)
                return;
        }
        // Kept alive by the reading: the endpoint may be gone when the journal answers.
        m_source([self = shared_from_this()](const std::optional<JournalSummary> &summary) {
            QList<StatusServer::SummaryDone> waiting;
            {
                const std::lock_guard<std::mutex> hold(self->m_lock);
                waiting.swap(self->m_waiting);
            }
            for (const auto &d : waiting)
                d(summary);
        });
    }

private:
    StatusServer::SummarySource m_source;
    std::mutex m_lock;
    QList<StatusServer::SummaryDone> m_waiting;
};

HttpEngine::Answer page(QByteArray type, QByteArray body)
{
    return {200, std::move(type), std::move(body), {}};
}
}

StatusServer::StatusServer(std::shared_ptr<const StatusBoard> board, SummarySource summaries, Limits limits, QObject *parent)
    : QObject(parent)
    , m_board(std::move(board))
    , m_summaries(std::move(summaries))
    , m_limits(limits)
{
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(const QString &address, int retryMs)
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
    m_host = bindTo;
    m_wanted = quint16(port);
    if (bind())
        return true;
    // Another program (or the last run, not quite gone) holds the port: said once, then
    // tried quietly until it is free.
    Console::line(QStringLiteral("status/listen: cannot listen on %1; trying again every %2 s").arg(address).arg(retryMs / 1000.0));
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (bind())
            m_retry.stop();
    });
    m_retry.start();
    return false;
}

bool StatusServer::bind()
{
    // Runs on the engine's thread: reads only the board, and the journal through its
    // thread-safe summary read. Every answer is made from a servable snapshot: one
    // redaction for all of them.
    HttpEngine::Routes routes;
    routes.insert(QByteArrayLiteral("/metrics"), [board = m_board](const HttpEngine::Reply &reply) {
        reply(page("text/plain; version=0.0.4; charset=utf-8", metricsText(servable(board->latest()))));
    });
    routes.insert(QByteArrayLiteral("/status"), [board = m_board](const HttpEngine::Reply &reply) {
        reply(page("application/json", QJsonDocument(statusJson(servable(board->latest()))).toJson(QJsonDocument::Indented)));
    });
    // The operator's page, for a person with a phone: the only answer that reads the
    // journal, and a reading under way is shared by everyone who asks meanwhile.
    auto reading = m_summaries ? std::make_shared<SharedReading>(m_summaries) : nullptr;
    routes.insert(QByteArrayLiteral("/"), [board = m_board, reading](const HttpEngine::Reply &reply) {
        auto answer = [board, reply](const std::optional<JournalSummary> &summary) {
            KioskSnapshot s = board->latest();
            s.journal = summary;
            HttpEngine::Answer a = page("text/html; charset=utf-8", StatusPage::html(servable(std::move(s)), QDateTime::currentDateTime()));
            a.headers = pageHeaders();
            reply(a);
        };
        if (reading)
            reading->ask(answer);
        else
            answer(std::nullopt);
    });
    auto engine = std::make_unique<HttpEngine>(std::move(routes), m_limits);
    m_port = engine->start(m_host, m_wanted);
    if (m_port == 0)
        return false;
    m_engine = std::move(engine);
    Console::line(QStringLiteral("status on http://%1:%2/ (the operator page), /status and /metrics").arg(m_host.toString()).arg(m_port));
    return true;
}
