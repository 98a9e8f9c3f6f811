#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct MHD_Connection;
struct MHD_Daemon;

// A small GET-only HTTP server on libmicrohttpd, run on a thread of its own, for clients
// that may be hostile: connections are capped in all and per address (more are closed at
// once), a request head must arrive whole within headMs, an idle connection is closed, a
// head may not pass the connection's buffer, and a request with a body or another method
// is refused before its body is read. The HTTP itself is libmicrohttpd's.
class HttpEngine
{
public:
    struct Limits {
        unsigned connections = 64;   // open at once, in all; more are closed at once
        unsigned perClient = 8;      // open at once from one address
        int headMs = 5000;           // to send a whole request head
        unsigned idleSeconds = 10;   // a connection with nothing to say
        std::size_t memoryBytes = 16 * 1024; // each connection's buffer: the longest head
        int replyMs = 3000;          // a route that has not answered by then: 503
    };
    struct Answer {
        int status = 200;
        QByteArray type;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    // Given once to a route; callable from any thread, once.
    using Reply = std::function<void(const Answer &)>;
    using Route = std::function<void(const Reply &)>;
    using Routes = QHash<QByteArray, Route>; // by exact path

    HttpEngine(Routes routes, Limits limits);
    ~HttpEngine();
    HttpEngine(const HttpEngine &) = delete;
    HttpEngine &operator=(const HttpEngine &) = delete;

    // Binds and starts serving; the port bound, 0 when it cannot be bound.
    quint16 start(const QHostAddress &host, quint16 port);

    struct Request;
    struct Socket;

private:
    friend struct HttpEngineCallbacks;
    bool serve(MHD_Connection *connection, const char *url, const char *method, void **requestContext);
    void loop();
    void sweep();
    void answerWaiting(bool all);

    Routes m_routes;
    Limits m_limits;
    MHD_Daemon *m_daemon = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::unordered_map<MHD_Connection *, Socket *> m_sockets; // the engine's thread only
    std::mutex m_waitingLock;
    std::unordered_set<std::shared_ptr<Request>> m_waiting; // suspended for a route's answer
};
