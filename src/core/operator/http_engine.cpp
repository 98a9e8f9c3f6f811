/*
 * Serves GET and HEAD through libmicrohttpd, whose loop runs on one engine thread, so every
 * callback and sweep touches m_sockets from that thread. A route is found by exact path and gets a
 * callback that may answer from any thread. Until the route answers, the connection is suspended.
 * It is resumed by the answer, or by sweep after replyMs, in which case it gets 503. Each socket
 * also has headMs to deliver its request head, or it is shut.
 */
#include "operator/http_engine.h"

#include <QElapsedTimer>

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

// One request's answer as it comes in from a route, maybe on another thread.
struct HttpEngine::Request {
    MHD_Connection *connection = nullptr;
    std::mutex lock;
    // Set once: the first of a route's answer or a timeout wins, and later ones are dropped.
    std::optional<Answer> answer;
    bool suspended = false;
    // Keeps MHD_resume_connection to a single call per suspension.
    bool resumed = false;
    QElapsedTimer since;
};

// One connection, for the head's deadline.
struct HttpEngine::Socket {
    int fd = -1;
    QElapsedTimer since; // the connection's start, or the end of its last request
    // Set when the head arrives and cleared when a request completes; sweep only times sockets
    // still waiting for a head.
    bool headIn = false;
    bool shut = false;
};

namespace {
MHD_Result queue(MHD_Connection *connection, const HttpEngine::Answer &answer, bool close)
{
    // MUST_COPY lets the answer's buffer go as soon as this returns. Destroying the response after
    // queueing only drops this reference.
    MHD_Response *response = MHD_create_response_from_buffer(std::size_t(answer.body.size()), const_cast<char *>(answer.body.constData()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!answer.type.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.type.constData());
    for (const auto &[name, value] : answer.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result r = MHD_queue_response(connection, unsigned(answer.status), response);
    MHD_destroy_response(response);
    return r;
}

HttpEngine::Answer text(int status, const char *body)
{
    return {status, QByteArrayLiteral("text/plain"), QByteArray(body), {}};
}
}

// libmicrohttpd's callbacks, with its own signatures.
struct HttpEngineCallbacks {
    static MHD_Result access(void *cls, MHD_Connection *connection, const char *url, const char *method, const char *version,
                             const char *uploadData, std::size_t *uploadSize, void **requestContext);
    static void completed(void *cls, MHD_Connection *connection, void **requestContext, MHD_RequestTerminationCode why);
    static void notify(void *cls, MHD_Connection *connection, void **socketContext, MHD_ConnectionNotificationCode what);
};

HttpEngine::HttpEngine(Routes routes, Limits limits)
    : m_routes(std::move(routes))
    , m_limits(limits)
{
}

HttpEngine::~HttpEngine()
{
    if (!m_daemon)
        return;
    m_stop = true;
    m_thread.join();
    // Suspended connections must be let go before the daemon stops; no new one is taken,
    // and a head that comes in meanwhile is answered at once (see serve).
    const MHD_socket listening = MHD_quiesce_daemon(m_daemon);
    // With the engine thread joined, the waiting connections are resumed here, and the single run
    // that follows answers them before the daemon stops.
    answerWaiting(true);
    MHD_run(m_daemon);
    MHD_stop_daemon(m_daemon);
    if (listening != MHD_INVALID_SOCKET)
        ::close(listening); // quiesced, it is the caller's to close

    for (auto &[connection, socket] : m_sockets)
        delete socket;
}

quint16 HttpEngine::start(const QHostAddress &host, quint16 port)
{
    sockaddr_in v4 = {};
    sockaddr_in6 v6 = {};
    sockaddr *address = nullptr;
    // Suspension is used for route answers; resuming comes from other threads.
    unsigned flags = MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const Q_IPV6ADDR a = host.toIPv6Address();
        memcpy(&v6.sin6_addr, &a, sizeof(a));
        address = reinterpret_cast<sockaddr *>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(host.toIPv4Address());
        address = reinterpret_cast<sockaddr *>(&v4);
    }
    m_daemon = MHD_start_daemon(flags, port, nullptr, nullptr, &HttpEngineCallbacks::access, this,
                                MHD_OPTION_SOCK_ADDR, address,
                                MHD_OPTION_CONNECTION_LIMIT, m_limits.connections,
                                MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_limits.perClient,
                                MHD_OPTION_CONNECTION_TIMEOUT, m_limits.idleSeconds,
                                MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_limits.memoryBytes,
                                MHD_OPTION_NOTIFY_COMPLETED, &HttpEngineCallbacks::completed, this,
                                MHD_OPTION_NOTIFY_CONNECTION, &HttpEngineCallbacks::notify, this,
                                MHD_OPTION_END);
    if (!m_daemon)
        return 0;
    const MHD_DaemonInfo *info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    // Asking for port 0 lets the system pick one, so the real port is read back.
    const quint16 bound = info ? info->port : port;
    m_thread = std::thread([this] { loop(); });
    return bound;
}

void HttpEngine::loop()
{
    while (!m_stop) {
        // The 200 ms wait bounds how late m_stop, headMs and replyMs are noticed.
        MHD_run_wait(m_daemon, 200);
        sweep();
    }
}


MHD_Result HttpEngineCallbacks::access(void *cls, MHD_Connection *connection, const char *url, const char *method, const char *,
                                       const char *, std::size_t *uploadSize, void **requestContext)
{
    using Request = HttpEngine::Request;
    using Answer = HttpEngine::Answer;
    auto *engine = static_cast<HttpEngine *>(cls);
    if (*requestContext == nullptr)
        return engine->serve(connection, url, method, requestContext) ? MHD_YES : MHD_NO;
    // Called again: after a route's answer came (or its time ran out).
    auto &request = *static_cast<std::shared_ptr<Request> *>(*requestContext);
    // A body that still arrives is discarded in full each call.
    if (*uploadSize != 0) {
        *uploadSize = 0; // bodies were refused at the head; nothing is kept
        return MHD_YES;
    }
    std::optional<Answer> answer;
    {
        const std::lock_guard<std::mutex> hold(request->lock);
        answer = request->answer;
    }
    // With no answer the time ran out: 503 "busy", and the connection is closed.
    return queue(connection, answer.value_or(text(503, "busy\n")), !answer);
}

bool HttpEngine::serve(MHD_Connection *connection, const char *url, const char *method, void **requestContext)
{
    // The head is in.
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT); info && info->socket_context)
        static_cast<Socket *>(info->socket_context)->headIn = true;
    auto request = std::make_shared<Request>();
    request->connection = connection;
    *requestContext = new std::shared_ptr<Request>(request);

    const QByteArray verb(method);
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
        Answer a = text(405, "only GET and HEAD\n");
        a.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
        return queue(connection, a, true) == MHD_YES;
    }
    const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char *encoding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    if (encoding || (length && QByteArray(length).trimmed() != "0"))
        return queue(connection, text(413, "no body is taken\n"), true) == MHD_YES;
    // Lookup is by the exact path, so "/status/" does not match "/status".
    const auto route = m_routes.constFind(QByteArray(url));
    if (route == m_routes.cend())
        return queue(connection, text(404, "not found\n"), false) == MHD_YES;
    // On the way out a request is answered at once: one suspended now would never be let go,
    // and libmicrohttpd aborts the process when it is stopped with one.
    if (m_stop)
        return queue(connection, text(503, "stopping\n"), true) == MHD_YES;

    std::weak_ptr<Request> weak = request;
    (*route)([weak](const Answer &answer) {
        const std::shared_ptr<Request> r = weak.lock();
        if (!r)
            return;
        const std::lock_guard<std::mutex> hold(r->lock);
        if (r->answer || r->resumed)
            return;
        r->answer = answer;
        if (r->suspended) {
            r->resumed = true;
            MHD_resume_connection(r->connection);
        }
    });
    // Holding the request's lock until it is suspended and queued means a route answering from
    // another thread now either sees the answer before this check or sees suspended set and
    // resumes.
    const std::lock_guard<std::mutex> hold(request->lock);
    if (request->answer)
        return queue(connection, *request->answer, false) == MHD_YES;
    // To be answered from another thread: the connection waits, its buffer and nothing else.
    request->suspended = true;
    request->since.start();
    MHD_suspend_connection(connection);
    const std::lock_guard<std::mutex> holdWaiting(m_waitingLock);
    m_waiting.insert(request);
    return true;
}

void HttpEngineCallbacks::completed(void *cls, MHD_Connection *connection, void **requestContext, MHD_RequestTerminationCode)
{
    using Request = HttpEngine::Request;
    auto *engine = static_cast<HttpEngine *>(cls);
    if (auto *holder = static_cast<std::shared_ptr<Request> *>(*requestContext)) {
        {
            const std::lock_guard<std::mutex> hold(engine->m_waitingLock);
            engine->m_waiting.erase(*holder);
        }
        // The request ends when this holder and its m_waiting entry are gone.
        delete holder;
        *requestContext = nullptr;
    }
    // A kept-alive connection has headMs again for its next head.
    if (const auto it = engine->m_sockets.find(connection); it != engine->m_sockets.end()) {
        it->second->headIn = false;
        it->second->since.start();
    }
}

void HttpEngineCallbacks::notify(void *cls, MHD_Connection *connection, void **socketContext, MHD_ConnectionNotificationCode what)
{
    using Socket = HttpEngine::Socket;
    auto *engine = static_cast<HttpEngine *>(cls);
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
        auto *socket = new Socket;
        if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            socket->fd = info->connect_fd;
        socket->since.start();
        *socketContext = socket;
        engine->m_sockets.emplace(connection, socket);
    } else if (what == MHD_CONNECTION_NOTIFY_CLOSED) {
        engine->m_sockets.erase(connection);
        delete static_cast<Socket *>(*socketContext);
        *socketContext = nullptr;
    }
}

void HttpEngine::sweep()
{
    // A head that has not come whole in time: the socket is shut (not closed, so its number
    // cannot be taken by another file before the library closes it), and the library sees
    // the end at its next turn.
    for (auto &[connection, socket] : m_sockets) {
        // Example: with headMs 5000, a socket that has sent no complete head 5 s after opening, or
        // after its last request ended, is shut.
        if (!socket->headIn && !socket->shut && socket->fd >= 0 && socket->since.elapsed() >= m_limits.headMs) {
            ::shutdown(socket->fd, SHUT_RDWR);
            socket->shut = true;
        }
    }
    answerWaiting(false);
}

void HttpEngine::answerWaiting(bool all)
{
    const std::lock_guard<std::mutex> hold(m_waitingLock);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const std::shared_ptr<Request> &r = *it;
        const std::lock_guard<std::mutex> holdRequest(r->lock);
        // Every waiting request is resumed when all is set. Otherwise only those past replyMs are,
        // and access then answers them 503.
        if (!r->resumed && (all || r->since.elapsed() >= m_limits.replyMs)) {
            r->resumed = true; // answered 503 when called again
            MHD_resume_connection(r->connection);
        }
        if (r->resumed)
            it = m_waiting.erase(it);
        else
            ++it;
    }
}
