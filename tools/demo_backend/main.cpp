// A demo of the booth's order service for trying the kiosk without one:
//   mirror-demo-backend [--port 8780] [--data DIR] [--assets DIR] [--public-url URL] [--fault MODE]
// It answers the kiosk's three endpoints under /api/, keeps uploaded photos in DATA/uploads,
// serves them back under /photos/ (the address the printed QR code holds), and serves the
// demo try-on page under /tryon/. Each request is logged on one line. Faults for tests:
// status500, text, shape, delay (300 s), hang (never answered) or none, at start or through
// POST /control/fault?mode=M from this machine.
#include "multipart.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QtConcurrent>
#include <cstdio>

namespace {
QString faultMode = QStringLiteral("none");
QString dataDir;
QString assetsDir;
QString publicUrl;

// Request lines carry what clients sent: control characters are written out, so no
// client can forge a line of the log.
void logLine(const QString &line)
{
    QString safe;
    for (const QChar c : line)
        safe += c.unicode() < 0x20 || c.unicode() == 0x7f ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    std::fprintf(stdout, "%s\n", qPrintable(safe));
    std::fflush(stdout);
}

constexpr qint64 maxUpload = 32LL * 1024 * 1024;

bool isPicture(const QByteArray &data)
{
    return data.startsWith("\x89PNG\r\n\x1a\n") || data.startsWith("\xff\xd8\xff");
}

// Served files are taken for what they are said to be, never sniffed into something else.
QHttpServerResponse served(const QByteArray &type, const QByteArray &data)
{
    QHttpServerResponse response(type, data);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QHttpHeaders headers = response.headers();
    headers.append("X-Content-Type-Options", "nosniff");
    response.setHeaders(std::move(headers));
#else
    response.setHeader("X-Content-Type-Options", "nosniff");
#endif
    return response;
}

QHttpServerResponse json(const QJsonObject &body, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    return QHttpServerResponse(QByteArray("application/json"), QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse success(const QJsonValue &data)
{
    return json(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("message"), QStringLiteral("ok")}, {QStringLiteral("data"), data}});
}

// The fault the operator or a test asked for, or nothing.
std::optional<QHttpServerResponse> fault()
{
    if (faultMode == QLatin1String("status500"))
        return json(QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("message"), QStringLiteral("demo fault")}},
                    QHttpServerResponse::StatusCode::InternalServerError);
    if (faultMode == QLatin1String("text"))
        return QHttpServerResponse(QByteArray("text/plain"), QByteArray("demo fault: not JSON"), QHttpServerResponse::StatusCode::Ok);
    if (faultMode == QLatin1String("shape"))
        return success(QJsonValue(QStringLiteral("a shape nobody expects")));
    return std::nullopt;
}

// The "hang" fault holds each request on a worker that never answers: Qt 6.4's HTTP server
// crashes when an answer comes after its client has given up, which is exactly what a
// kiosk with a time limit does. The worker sleeps until the process ends; the pool keeps
// at most its thread count of them, and later hung requests wait in its queue.
[[noreturn]] void neverAnswer()
{
    for (;;)
        QThread::sleep(3600);
}

// A future that already holds its answer, by the name each Qt version has for it.
QFuture<QHttpServerResponse> ready(QHttpServerResponse &&response)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return QtFuture::makeReadyValueFuture(std::move(response));
#else
    return QtFuture::makeReadyFuture(std::move(response));
#endif
}

QFuture<QHttpServerResponse> answer(std::function<QHttpServerResponse()> make)
{
    if (faultMode == QLatin1String("hang")) {
        return QtConcurrent::run([]() -> QHttpServerResponse { neverAnswer(); });
    }
    if (faultMode == QLatin1String("delay")) {
        // A back-end that stalls: the kiosk must get back to its attract screen by itself.
        return QtConcurrent::run([] {
            QThread::sleep(300);
            return success(QJsonValue());
        });
    }
    if (auto f = fault())
        return ready(std::move(*f));
    return ready(make());
}

QString describe(const QHttpServerRequest &request)
{
    return QStringLiteral("%1 %2 lang=%3").arg(request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST") : QStringLiteral("GET"),
                                                request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                                                QString::fromUtf8(request.value("lang")));
}

bool isSafeKey(const QString &key)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+\\.png$"));
    return safe.match(key).hasMatch();
}

QString defaultPublicUrl(quint16 port)
{
    // A phone on the booth's network reaches the demo through the first LAN address.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return QStringLiteral("http://%1:%2").arg(address.toString()).arg(port);
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"), QStringLiteral("8780")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Folder for uploaded photos."), QStringLiteral("dir"), QDir::tempPath() + QStringLiteral("/mirror-demo")});
    parser.addOption({QStringLiteral("assets"), QStringLiteral("The kiosk's assets folder (outfit pictures)."), QStringLiteral("dir"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/assets")});
    parser.addOption({QStringLiteral("public-url"), QStringLiteral("Address phones use to reach this server."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("address"), QStringLiteral("0.0.0.0")});
    parser.addOption({QStringLiteral("fault"), QStringLiteral("none, status500, text, shape, delay or hang."), QStringLiteral("mode"), QStringLiteral("none")});
    parser.process(app);

    const quint16 port = quint16(parser.value(QStringLiteral("port")).toUInt());
    dataDir = parser.value(QStringLiteral("data"));
    assetsDir = parser.value(QStringLiteral("assets"));
    faultMode = parser.value(QStringLiteral("fault"));
    publicUrl = parser.isSet(QStringLiteral("public-url")) ? parser.value(QStringLiteral("public-url")) : defaultPublicUrl(port);
    QDir().mkpath(dataDir + QStringLiteral("/uploads"));
    QThreadPool::globalInstance()->setMaxThreadCount(64);

    QHttpServer server;
    server.route(QStringLiteral("/api/mirror_details"), QHttpServerRequest::Method::Get, [](const QHttpServerRequest &request) {
        logLine(describe(request));
        return answer([] {
            return success(QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("order"), QJsonObject{{QStringLiteral("id"), 101}}}});
        });
    });
    server.route(QStringLiteral("/api/add_order_details"), QHttpServerRequest::Method::Post, [](const QHttpServerRequest &request) {
        if (request.value("content-length").toLongLong() > maxUpload || request.body().size() > maxUpload) {
            logLine(describe(request) + QStringLiteral(" refused: larger than 32 MB"));
            return ready(json(QJsonObject{{QStringLiteral("code"), 413}, {QStringLiteral("message"), QStringLiteral("the photo is larger than 32 MB")}},
                                                  QHttpServerResponse::StatusCode::PayloadTooLarge));
        }
        const QList<demo::Part> parts = demo::readMultipart(request.value("content-type"), request.body());
        QStringList seen;
        QByteArray image;
        for (const demo::Part &part : parts) {
            if (part.fileName.isEmpty())
                seen << QStringLiteral("%1=%2").arg(QString::fromUtf8(part.name), QString::fromUtf8(part.data));
            else
                seen << QStringLiteral("%1=file(%2, %3 bytes, sha256 %4)")
                            .arg(QString::fromUtf8(part.name), QString::fromUtf8(part.fileName))
                            .arg(part.data.size())
                            .arg(QString::fromLatin1(QCryptographicHash::hash(part.data, QCryptographicHash::Sha256).toHex()));
            if (part.name == "image")
                image = part.data;
        }
        logLine(describe(request) + QStringLiteral(" parts: ") + seen.join(QStringLiteral("; ")));
        return answer([image] {
            if (image.isEmpty())
                return json(QJsonObject{{QStringLiteral("code"), 422}, {QStringLiteral("message"), QJsonObject{{QStringLiteral("image"), QJsonArray{QStringLiteral("The image is required.")}}}}},
                            QHttpServerResponse::StatusCode::UnprocessableEntity);
            // Stored files are served to phones: only pictures are kept.
            if (!isPicture(image))
                return json(QJsonObject{{QStringLiteral("code"), 415}, {QStringLiteral("message"), QJsonObject{{QStringLiteral("image"), QJsonArray{QStringLiteral("The image must be a PNG or JPEG picture.")}}}}},
                            QHttpServerResponse::StatusCode::UnsupportedMediaType);
            const QString key = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-')
                + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".png");
            QFile file(dataDir + QStringLiteral("/uploads/") + key);
            if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
                return json(QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("message"), QStringLiteral("cannot store the photo")}},
                            QHttpServerResponse::StatusCode::InternalServerError);
            // The kiosk cuts the key out after ".com/"; the host is a reserved example name.
            return success(QJsonObject{{QStringLiteral("image"), QStringLiteral("https://uploads.example.com/") + key}});
        });
    });
    server.route(QStringLiteral("/api/order_details"), QHttpServerRequest::Method::Get, [](const QHttpServerRequest &request) {
        logLine(describe(request));
        const QString key = request.query().queryItemValue(QStringLiteral("image"), QUrl::FullyDecoded);
        return answer([key] {
            if (!isSafeKey(key) || !QFile::exists(dataDir + QStringLiteral("/uploads/") + key))
                return json(QJsonObject{{QStringLiteral("code"), 404}, {QStringLiteral("message"), QStringLiteral("no such photo")}},
                            QHttpServerResponse::StatusCode::NotFound);
            return success(QJsonValue(publicUrl + QStringLiteral("/photos/") + key));
        });
    });
    server.route(QStringLiteral("/photos/<arg>"), [](const QString &key, const QHttpServerRequest &request) {
        logLine(describe(request));
        QFile file(dataDir + QStringLiteral("/uploads/") + key);
        if (!isSafeKey(key) || !file.open(QIODevice::ReadOnly))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        const QByteArray data = file.readAll();
        return served(data.startsWith("\xff\xd8") ? QByteArray("image/jpeg") : QByteArray("image/png"), data);
    });
    server.route(QStringLiteral("/tryon/"), [](const QHttpServerRequest &request) {
        logLine(describe(request));
        QFile page(QStringLiteral(":/demo/tryon.html"));
        page.open(QIODevice::ReadOnly);
        return served(QByteArray("text/html; charset=utf-8"), page.readAll());
    });
    server.route(QStringLiteral("/tryon/outfits/<arg>"), [](const QString &name, const QHttpServerRequest &request) {
        logLine(describe(request));
        static const QRegularExpression outfit(QStringLiteral("^[1-6]\\.png$"));
        QFile file(assetsDir + QLatin1Char('/') + name);
        if (!outfit.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return served(QByteArray("image/png"), file.readAll());
    });
    // Changes the server's behaviour: a POST, and only from this machine.
    server.route(QStringLiteral("/control/fault"), QHttpServerRequest::Method::Post, [](const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        const QString mode = request.query().queryItemValue(QStringLiteral("mode"));
        static const QStringList modes{QStringLiteral("none"), QStringLiteral("status500"), QStringLiteral("text"), QStringLiteral("shape"),
                                       QStringLiteral("delay"), QStringLiteral("hang")};
        if (!modes.contains(mode))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        faultMode = mode;
        logLine(QStringLiteral("fault mode: ") + mode);
        return QHttpServerResponse(QByteArray("text/plain"), mode.toUtf8());
    });

    // Listening through a QTcpServer of our own is the one way both Qt 6.4 and 6.8 offer.
    auto *tcp = new QTcpServer(&app);
    if (!tcp->listen(QHostAddress(parser.value(QStringLiteral("listen"))), port)) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return 1;
    }
    server.bind(tcp);
    logLine(QStringLiteral("demo back-end on port %1, photos in %2, QR codes point at %3, fault mode %4")
                .arg(port).arg(dataDir, publicUrl, faultMode));
    return app.exec();
}
