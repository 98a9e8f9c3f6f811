/*
 * Test support for networked code. An in-process HTTP/1.1 server, plain or TLS, listens on a
 * loopback port the system picks. It parses each request from a per-connection buffer, records it
 * and writes the handler's reply, which may hang up, stay silent or trickle its body. Alongside it
 * are a console capture that lasts for an object's lifetime, a multipart/form-data splitter, and a
 * helper that writes a temporary INI file and opens it with Settings::open.
 */
#pragma once

// A real HTTP/1.1 server on 127.0.0.1 for back-end tests: each request is parsed, recorded
// and answered by a handler the test states in a few lines. Keep-alive is honoured.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslServer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QUrl url;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QString path() const { return url.path(); }
    QString query(const QString &key) const { return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded); }
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> extraHeaders;
    bool hangUp = false; // close the connection without answering
    bool silent = false; // keep the connection open and never answer
    int trickleMs = 0;   // send the body one byte at a time, this far apart

    // These factories leave extraHeaders empty and trickleMs at 0.
    static HttpReply json(int status, const QByteArray &body) { return HttpReply{status, "application/json", body, {}, false, false}; }
    static HttpReply text(int status, const QByteArray &body) { return HttpReply{status, "text/plain; charset=utf-8", body, {}, false, false}; }
};

class HttpTestServer : public QObject
{
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit HttpTestServer(Handler handler, std::optional<QSslConfiguration> tls = std::nullopt)
        : m_handler(std::move(handler))
    {
        if (tls) {
            auto *server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
            connect(server, &QSslServer::pendingConnectionAvailable, this, &HttpTestServer::accept);
        } else {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::accept);
        }
        // Port 0 asks the system for a free port, which port() reads back.
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server->serverPort(); }
    QString baseUrl(const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/api/").arg(scheme).arg(port());
    }
    const QList<HttpRequest> &requests() const { return m_requests; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Each connection gets one buffer, kept by its readyRead handler. Bytes of a request
            // split across reads are joined there, and several requests are served in order.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                serve(socket, *buffer);
            });
            // The socket deletes itself once the peer disconnects.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QTcpSocket *socket, QByteArray &buffer)
    {
        for (;;) {
            // Loops while the buffer holds a complete request, so several requests arriving in one
            // read each get an answer.
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            HttpRequest request;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            // The target is joined to a fixed loopback origin, so its path and query can be read
            // as a URL.
            request.url = QUrl(QString::fromLatin1("http://127.0.0.1") + QString::fromLatin1(request.target));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines with no colon, or one at the start, are skipped. The trailing carriage
                // return is trimmed, and a repeated name keeps its last value.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing or unparseable length gives 0, which means an empty body.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // Waits for the whole body. For example, a header end at 100 with length 20 needs 124
            // bytes.
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            // The consumed bytes are dropped, so the next pass starts at the following request.
            buffer.remove(0, headerEnd + 4 + length);
            m_requests << request;
            const HttpReply reply = m_handler(request);
            // A silent reply records the request and writes nothing, then goes on to any later
            // request in the buffer.
            if (reply.silent)
                continue;
            if (reply.hangUp) {
                // abort drops the connection at once, together with any requests still buffered.
                socket->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Test\r\n";
            out += "Content-Type: " + reply.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            for (const auto &[name, value] : reply.extraHeaders)
                out += name + ": " + value + "\r\n";
            if (reply.trickleMs > 0) {
                // The headers are sent at once. A timer parented to the socket then sends one body
                // byte per tick and goes when the socket goes.
                socket->write(out + "\r\n");
                auto *timer = new QTimer(socket);
                // sent lives in the mutable lambda, so it counts across ticks. The timer stops
                // once the whole body has gone.
                connect(timer, &QTimer::timeout, socket, [socket, timer, body = reply.body, sent = qsizetype(0)]() mutable {
                    if (sent >= body.size()) {
                        timer->stop();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
                timer->start(reply.trickleMs);
                continue;
            }
            out += "\r\n" + reply.body;
            socket->write(out);
        }
    }

    Handler m_handler;
    QTcpServer *m_server;
    QList<HttpRequest> m_requests;
};

// Collects console lines for the lifetime of the object.
#include "platform/console.h"
struct ConsoleCapture {
    QStringList lines;
    Console::Sink previous;
    ConsoleCapture()
    {
        // Swaps in a sink that appends each line and keeps the old sink, which the destructor
        // restores.
        previous = Console::setSink([this](const QString &line) { lines << line; });
    }
    ~ConsoleCapture() { Console::setSink(previous); }
};

struct MultipartPart {
    QHash<QByteArray, QByteArray> headers;
    QByteArray data;
};

// Splits a multipart/form-data body at its boundary, keeping the parts' order.
inline QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    // Takes what follows boundary= and strips surrounding quotes. For example, boundary="abc"
    // gives the delimiter --abc.
    QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    QList<MultipartPart> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // A delimiter followed by -- is the closing one, so parsing ends there.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        // A part ends at the CRLF before the next delimiter. Without one, parsing stops and that
        // part is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        const qsizetype split = raw.indexOf("\r\n\r\n");
        MultipartPart part;
        for (const QByteArray &line : raw.left(split).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // The part's headers end at its first blank line, and everything after that line is the
        // data, as raw bytes.
        part.data = raw.mid(split + 4);
        parts << part;
        pos = next + 2;
    }
    return parts;
}

#include "platform/settings.h"
#include <QSettings>
#include <QTemporaryDir>

// A settings file in a temporary folder, opened as the kiosk opens its own.
inline std::unique_ptr<Settings> settingsWith(const QTemporaryDir &dir, const QList<std::pair<QString, QVariant>> &values)
{
    // The name comes from the address of values, and any earlier file with that name is removed,
    // so each call starts from an empty file.
    const QString path = dir.filePath(QStringLiteral("kiosk-%1.ini").arg(quintptr(&values)));
    QFile::remove(path);
    {
        // The inner scope destroys QSettings before opening, which writes the values to disk.
        QSettings ini(path, QSettings::IniFormat);
        for (const auto &[key, value] : values)
            ini.setValue(key, value);
    }
    QString error;
    return Settings::open(path, &error);
}
