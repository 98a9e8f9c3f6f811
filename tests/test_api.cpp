/*
 * Drives the ApiHandel singleton against a local HttpTestServer or a raw QTcpServer,
 * re-initialising it from a settings file in a temporary directory before each scenario. await
 * turns the callback API into a blocking wait on the event loop, and failureOf pulls the ApiError
 * out of a result. Table-driven tests map status, content type and body onto success or an error
 * kind and message. Other tests check request shape, multipart field order, certificate trust,
 * stall and overall time limits, answer size limits, aborted calls, language header values, and
 * the member-order scanner on very large or deeply nested JSON.
 */
#include "api.h"
#include "support/http_test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

// Registers ApiErrorKind as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ApiErrorKind)

namespace {
// The callback stores the result in out while qWaitFor processes events for up to 10000 ms. A
// nullopt means no callback arrived in that time, so callers check the optional before using it.
template<typename Call>
std::optional<Result<ApiResponse>> await(Call call, QObject *context)
{
    std::optional<Result<ApiResponse>> out;
    call(context, [&out](const Result<ApiResponse> &r) { out = r; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
        return std::nullopt;
    return out;
}

ApiError failureOf(const Result<ApiResponse> &result)
{
    // A success yields a default ApiError, so callers check isSuccess before reading the fields.
    return result.fold([](const ApiError &e) { return e; }, [](const ApiResponse &) { return ApiError{}; });
}
}

class TestApi : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Receiver object handed to every call as its context. It lives as long as the test object.
    QObject context;

    // Writes base_url plus any extra keys into a settings file and re-inits the singleton. Tests
    // call it again mid-test to change the language, limits or CA file.
    void initClient(const QString &baseUrl, const QList<std::pair<QString, QVariant>> &extra = {})
    {
        QList<std::pair<QString, QVariant>> values{{QStringLiteral("backend/base_url"), baseUrl}};
        values += extra;
        const auto settings = settingsWith(dir, values);
        QVERIFY(settings);
        QString error;
        QVERIFY2(ApiHandel::getInstance().init(*settings, &error), qPrintable(error));
    }

    std::optional<Result<ApiResponse>> get(const QString &path, const QueryMap &query = {})
    {
        // Capturing path and query by reference is fine because await does not return until the
        // call has ended or timed out.
        return await([&](QObject *c, ApiHandel::Callback done) { ApiHandel::getInstance().get(path, query, c, done); }, &context);
    }

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<ApiErrorKind>("kind");
        // withResponse says whether the error carries the server's response. When it does,
        // outcomes() also checks its status code.
        QTest::addColumn<bool>("withResponse");

        const auto json = QByteArray("application/json");
        const auto text = QByteArray("text/plain");
        const auto unknown = ApiErrorKind::unknown;
        const auto bad = ApiErrorKind::badResponse;
        // Rows follow the shown cases: success needs HTTP 200, JSON content and the number 200 in
        // code. A 201 or a 404 with code 200 still fails, and so does code given as the text
        // "200".
        QTest::newRow("200 code 200 with message") << 200 << json << QByteArray(R"({"code":200,"message":"ok","data":1})") << true << QString() << unknown << false;
        // A +json subtype counts as JSON, so this body is read and succeeds.
        QTest::newRow("+json subtype") << 200 << QByteArray("application/problem+json") << QByteArray(R"({"code":200})") << true << QString() << unknown << false;
        QTest::newRow("201 code 200, no message") << 201 << json << QByteArray(R"({"code":200})") << false << "Server Error" << unknown << false;
        // The text "200" is no number, so this fails as badResponse with the body's own message
        // "m" and keeps the response.
        QTest::newRow("200 code as text") << 200 << json << QByteArray(R"({"code":"200","message":"m"})") << false << "m" << bad << true;
        QTest::newRow("200 plain text") << 200 << text << QByteArray("ok") << false << "Server Error" << unknown << false;
        QTest::newRow("200 JSON list") << 200 << json << QByteArray("[1,2]") << false << "Server Error" << unknown << false;
        QTest::newRow("200 empty JSON body") << 200 << json << QByteArray() << false << "Server Error" << unknown << false;
        QTest::newRow("500 plain text") << 500 << text << QByteArray("boom") << false << "Server Error" << unknown << true;
        QTest::newRow("400 text message") << 400 << json << QByteArray(R"({"message":"bad"})") << false << "bad" << bad << true;
        // text/json is also read as JSON, and each list item becomes one line, numbers included.
        QTest::newRow("400 list message") << 400 << QByteArray("text/json") << QByteArray(R"({"message":["a",2]})") << false << "a\n2" << bad << true;
        // 9007199254740993 is above 2^53, where a double holds only even integers, so it comes
        // back as 9007199254740992. 1e30 prints as "1e+30".
        QTest::newRow("list with huge numbers") << 400 << json << QByteArray(R"({"message":[1e30,-2.5,9007199254740993]})") << false << "1e+30\n-2.5\n9007199254740992" << bad << true;
        QTest::newRow("422 map message") << 422 << json << QByteArray(R"({"message":{"email":["A","B"],"name":"C"}})") << false << "A\nB\nC" << bad << true;
        // Members come out in the order they appear in the body, not sorted. The nested object
        // under "n" adds no line, so the result is C, A, B.
        QTest::newRow("map message in wire order") << 422 << json << QByteArray("{\"code\":422, \"message\" : {\"zip\":\"C\", \"a\\\"b\":[\"A\",\"B\"], \"n\":{\"x\":[1]}}}") << false << "C\nA\nB" << bad << true;
        QTest::newRow("400 message Server Error") << 400 << json << QByteArray(R"({"message":"Server Error"})") << false << "Server Error" << unknown << true;
        // A number as message is no usable text, so the default "Server Error" is used and no
        // response is attached.
        QTest::newRow("400 number message") << 400 << json << QByteArray(R"({"message":42})") << false << "Server Error" << unknown << false;
        QTest::newRow("404 with code 200") << 404 << json << QByteArray(R"({"code":200,"data":{}})") << false << "Server Error" << unknown << false;
        // Undecodable bytes in a plain-text 503 still give the default message, and the response
        // is kept.
        QTest::newRow("invalid UTF-8 text") << 503 << text << QByteArray("\xff\xfe") << false << "Server Error" << unknown << true;
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(ApiErrorKind, kind);
        QFETCH(bool, withResponse);

        // The server answers every request with the row's status, content type and body. The
        // remaining reply fields are left empty or false.
        HttpTestServer server([&](const HttpRequest &) { return HttpReply{status, contentType, body, {}, false, false}; });
        initClient(server.baseUrl());
        const auto result = get(QStringLiteral("mirror_details"));
        QVERIFY(result);
        QCOMPARE(result->isSuccess(), success);
        if (success)
            return;
        const ApiError error = failureOf(*result);
        QCOMPARE(error.message.value_or(QString()), message);
        QCOMPARE(error.kind, kind);
        // requestPath holds the relative path given to get, not the full URL.
        QCOMPARE(error.requestPath, QStringLiteral("mirror_details"));
        QCOMPARE(error.response.has_value(), withResponse);
        if (withResponse) {
            QCOMPARE(error.response->statusCode.value_or(0), status);
            // error.error stays "Server Error" even when message carries the body's own text.
            QCOMPARE(error.error.value_or(QString()), QStringLiteral("Server Error"));
        }
    }

    void textBodiesAreDecodedWithReplacement()
    {
        QString error;
        // A text content type is decoded as UTF-8, with each invalid byte replaced by U+FFFD and
        // no error reported.
        const ApiBody body = ApiHandel::decodeBody("a\xffz", QStringLiteral("text/html"), &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(std::get<QString>(body), QStringLiteral("a\uFFFDz"));
    }

    void malformedJsonIsTheClientsOwnError()
    {
        // The JSON is cut off after the comma, so parsing fails.
        HttpTestServer server([](const HttpRequest &) { return HttpReply::json(200, "{\"code\": 200,"); });
        initClient(server.baseUrl());
        const auto result = get(QStringLiteral("mirror_details"));
        QVERIFY(result && !result->isSuccess());
        const ApiError error = failureOf(*result);
        QCOMPARE(error.kind, ApiErrorKind::malformedBody);
        // Unlike badResponse failures, a malformed body attaches no response.
        QVERIFY(!error.response);
    }

    void redirectIsNotFollowed()
    {
        HttpTestServer server([](const HttpRequest &request) {
            if (request.path().endsWith(QLatin1String("elsewhere")))
                return HttpReply::json(200, R"({"code":200})");
            HttpReply reply = HttpReply::text(302, "moved");
            // The 302 points at a path that would succeed, so a followed redirect would turn this
            // into a success.
            reply.extraHeaders << std::pair<QByteArray, QByteArray>("Location", "/api/elsewhere");
            return reply;
        });
        initClient(server.baseUrl());
        const auto result = get(QStringLiteral("mirror_details"));
        QVERIFY(result && !result->isSuccess());
        QCOMPARE(failureOf(*result).response->statusCode.value_or(0), 302);
        // Only the first request reached the server, so the 302 itself is the result.
        QCOMPARE(server.requests().size(), 1);
    }

    void unreachablePortIsATransportFailure()
    {
        quint16 port;
        {
            // Listening on port 0 makes the system pick a free port. The probe closes when the
            // block ends, so nothing listens there afterwards.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        initClient(QStringLiteral("http://127.0.0.1:%1/api/").arg(port));
        ConsoleCapture console;
        const auto result = await([](QObject *c, ApiHandel::Callback done) {
            // post() takes no path. The console lines below show it goes to add_order_details.
            ApiHandel::getInstance().post({{QStringLiteral("order_id"), QStringLiteral("1")}}, c, done);
        }, &context);
        QVERIFY(result && !result->isSuccess());
        const ApiError error = failureOf(*result);
        QCOMPARE(error.kind, ApiErrorKind::connectionError);
        QVERIFY(!error.response);
        // The console gets the path, the form rendered as a map, then a line naming the failed
        // path.
        QCOMPARE(console.lines, (QStringList{QStringLiteral("add_order_details"), QStringLiteral("{order_id: 1}"),
                                             QStringLiteral(" ON add_order_details")}));
    }

    void getRequestShape()
    {
        HttpTestServer server([](const HttpRequest &) { return HttpReply::json(200, R"({"code":200})"); });
        initClient(server.baseUrl());
        // The image value mixes a space, slash, ?, &, =, a non-ASCII letter and +. It must come
        // back unchanged once the server decodes the query.
        QVERIFY(get(QStringLiteral("order_details"), {{QStringLiteral("image"), QStringLiteral("a b/c?&=é+")}, {QStringLiteral("id"), 1}}));
        const HttpRequest &r = server.requests().constLast();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path(), QStringLiteral("/api/order_details"));
        QCOMPARE(r.query(QStringLiteral("image")), QStringLiteral("a b/c?&=é+"));
        QCOMPARE(r.query(QStringLiteral("id")), QStringLiteral("1"));
        QVERIFY(r.target.startsWith("/api/order_details?image="));
        // The target starts with image and ends with id, so query parameters keep the order they
        // were given in.
        QVERIFY(r.target.endsWith("&id=1"));
        QCOMPARE(r.headers.value("lang"), QByteArray("en"));
        // Even a GET carries a JSON content type, and lang defaults to "en".
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));

        // language_code from settings replaces the default lang header value.
        initClient(server.baseUrl(), {{QStringLiteral("language_code"), QStringLiteral("ka")}});
        QVERIFY(get(QStringLiteral("mirror_details")));
        QCOMPARE(server.requests().constLast().headers.value("lang"), QByteArray("ka"));
    }

    void postIsAMultipartFormWithFieldsFirst()
    {
        QTemporaryDir files;
        const QString photo = files.filePath(QStringLiteral("20240501T134512345678.png"));
        QByteArray bytes;
        // 70000 changing bytes make any cut, shift or re-encoding of the file part show up in the
        // comparison.
        for (int i = 0; i < 70000; ++i)
            bytes += char(i * 7);
        {
            QFile f(photo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        HttpTestServer server([](const HttpRequest &) { return HttpReply::json(200, R"({"code":200,"data":{"image":"x"}})"); });
        initClient(server.baseUrl());
        ConsoleCapture console;
        // The file comes first in the map; on the wire the text field still leads.
        const FormMap form{{QStringLiteral("image"), *FilePart::fromPath(photo)}, {QStringLiteral("order_id"), QString()}};
        const auto result = await([&](QObject *c, ApiHandel::Callback done) { ApiHandel::getInstance().post(form, c, done); }, &context);
        QVERIFY(result && result->isSuccess());
        QCOMPARE(console.lines.value(0), QStringLiteral("add_order_details"));
        // A file field is logged as its name and byte count, not its contents.
        QCOMPARE(console.lines.value(1), QStringLiteral("{image: MultipartFile(20240501T134512345678.png, 70000 bytes), order_id: }"));

        const HttpRequest &r = server.requests().constLast();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/add_order_details"));
        QCOMPARE(r.headers.value("lang"), QByteArray("en"));
        QVERIFY(r.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        // The declared length must match the bytes the server actually received.
        QCOMPARE(r.headers.value("content-length").toLongLong(), r.body.size());
        const auto parts = parseMultipart(r.headers.value("content-type"), r.body);
        QCOMPARE(parts.size(), 2);
        // Although the form lists image first, the text field goes first on the wire.
        QCOMPARE(parts[0].headers.value("content-disposition"), QByteArray("form-data; name=\"order_id\""));
        QCOMPARE(parts[0].data, QByteArray());
        QCOMPARE(parts[1].headers.value("content-disposition"),
                 QByteArray("form-data; name=\"image\"; filename=\"20240501T134512345678.png\""));
        // The file part is sent as application/octet-stream whatever its extension.
        QCOMPARE(parts[1].headers.value("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(parts[1].data, bytes);
    }

    void convertMapToString_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty map") << QByteArray("{}") << QString();
        // An empty list on its own adds nothing.
        QTest::newRow("only an empty list") << QByteArray(R"({"a":[]})") << QString();
        // An empty list followed by text still leaves an empty line before it, giving "\nC".
        QTest::newRow("empty list then text") << QByteArray(R"({"a":[],"b":"C"})") << QStringLiteral("\nC");
        QTest::newRow("lists and text") << QByteArray(R"({"a":["A","B"],"b":"C"})") << QStringLiteral("A\nB\nC");
        // Numbers and null are skipped, and only strings and lists of strings produce lines.
        QTest::newRow("other values are skipped") << QByteArray(R"({"a":1,"b":null,"c":"C"})") << QStringLiteral("C");
        QTest::newRow("wire order") << QByteArray(R"({"b":"B","a":["A1","A2"]})") << QStringLiteral("B\nA1\nA2");
    }

    void convertMapToString()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, text);
        // QJsonObject keeps its keys sorted, so the wire order is read separately by wrapping the
        // map under "m" and scanning the raw text.
        const QStringList order = jsonMemberOrder("{\"m\":" + map + "}", QStringLiteral("m"));
        QCOMPARE(ApiHandel::convertMapToString(QJsonDocument::fromJson(map).object(), order), text);
    }

    void httpsWithSelfSignedCertificate()
    {
        QTemporaryDir certs;
        const QString key = certs.filePath(QStringLiteral("key.pem"));
        const QString cert = certs.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // Key generation can be slow, so the wait is up to 60 s.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);

        QFile keyFile(key), certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The key type must match the rsa:2048 key made above.
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // The server asks the client for no certificate of its own.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        HttpTestServer server([](const HttpRequest &) { return HttpReply::json(200, R"({"code":200})"); }, tls);

        MyHttpOverrides::install(std::make_unique<MyHttpOverrides>());
        initClient(server.baseUrl(QStringLiteral("https")));
        auto result = get(QStringLiteral("mirror_details"));
        // Without a CA file the self-signed certificate is refused, giving badCertificate.
        QVERIFY(result && !result->isSuccess());
        QCOMPARE(failureOf(*result).kind, ApiErrorKind::badCertificate);

        // Naming the same certificate as ca_file makes the client accept it, so the same request
        // now succeeds.
        initClient(server.baseUrl(QStringLiteral("https")), {{QStringLiteral("backend/ca_file"), cert}});
        result = get(QStringLiteral("mirror_details"));
        QVERIFY(result);
        // On failure the test prints describe() so the reason shows in the log.
        QVERIFY2(result->isSuccess(), qPrintable(failureOf(*result).describe()));
        MyHttpOverrides::install(std::make_unique<MyHttpOverrides>());
    }

    // A back-end that trickles a byte now and then never trips the stall limit; the
    // overall limit ends the request all the same.
    void tricklingBackEndEndsAtTheDeadline()
    {
        HttpTestServer server([](const HttpRequest &) {
            HttpReply r = HttpReply::json(200, R"({"code":200,"data":{"id":1,"order":{"id":7}}})");
            // A byte every 300 ms stays under the 1 s stall limit, so only the 2 s deadline can
            // end the request.
            r.trickleMs = 300;
            return r;
        });
        // timeout_seconds is the stall limit and deadline_seconds the overall one. Both are read
        // in seconds and kept in milliseconds, so 2 becomes 2000.
        initClient(server.baseUrl(), {{QStringLiteral("backend/timeout_seconds"), 1}, {QStringLiteral("backend/deadline_seconds"), 2}});
        QCOMPARE(ApiHandel::getInstance().deadlineMs(), 2000);
        const auto got = get(QStringLiteral("mirror_details"));
        QVERIFY(got && !got->isSuccess());
        QCOMPARE(failureOf(*got).kind, ApiErrorKind::connectionTimeout);
        QCOMPARE(failureOf(*got).message.value_or(QString()), QStringLiteral("no complete answer after 2 s"));
    }

    void hungBackEndEndsInATimeout()
    {
        // Accepts the connection, reads the request and never answers.
        HttpTestServer server([](const HttpRequest &) { HttpReply r; r.silent = true; return r; });
        initClient(server.baseUrl(), {{QStringLiteral("backend/timeout_seconds"), 1}});
        // timeout_seconds 1 becomes 1000 ms.
        QCOMPARE(ApiHandel::getInstance().timeoutMs(), 1000);
        const auto got = get(QStringLiteral("mirror_details"));
        QVERIFY(got && !got->isSuccess());
        QCOMPARE(failureOf(*got).kind, ApiErrorKind::connectionTimeout);

        QTemporaryFile photo;
        QVERIFY(photo.open());
        photo.write("png");
        photo.close();
        // A multipart post to the same silent server must end the same way as the GET.
        const auto posted = await([&](QObject *c, ApiHandel::Callback done) {
            ApiHandel::getInstance().post({{QStringLiteral("image"), *FilePart::fromPath(photo.fileName())}}, c, done);
        }, &context);
        QVERIFY(posted && !posted->isSuccess());
        QCOMPARE(failureOf(*posted).kind, ApiErrorKind::connectionTimeout);
    }

    void answerLargerThanTheLimitIsDropped_data()
    {
        QTest::addColumn<bool>("announced"); // Content-Length says it, or only the bytes do
        QTest::newRow("with its length") << true;
        QTest::newRow("chunked") << false;
    }

    void answerLargerThanTheLimitIsDropped()
    {
        QFETCH(bool, announced);
        // The body is 2097152 'x' bytes plus 22 bytes of JSON around them, 2097174 in all, which
        // is about twice the 1 MB limit set below.
        const QByteArray body = "{\"code\":200,\"data\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}";
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
        connect(&raw, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = raw.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, body, announced] {
                socket->readAll();
                if (announced) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                } else {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
                    // 65536-byte chunks give 32 full chunks and a last one of 22 bytes, each
                    // preceded by its size in hex.
                    for (qsizetype at = 0; at < body.size(); at += 65536) {
                        const QByteArray chunk = body.mid(at, 65536);
                        socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
                    }
                    socket->write("0\r\n\r\n");
                }
            });
        });
        // max_body_mb 1 gives 1024 * 1024 = 1048576 bytes.
        initClient(QStringLiteral("http://127.0.0.1:%1/api/").arg(raw.serverPort()), {{QStringLiteral("backend/max_body_mb"), 1}});
        QCOMPARE(ApiHandel::getInstance().maxBodyBytes(), 1024 * 1024);
        ConsoleCapture console;
        const auto got = get(QStringLiteral("order_details"));
        QVERIFY(got && !got->isSuccess());
        QCOMPARE(failureOf(*got).message.value_or(QString()), QStringLiteral("the answer is larger than 1 MB"));
        // The dropped answer is logged once, with the path and the reason.
        QCOMPARE(console.lines, QStringList{QStringLiteral("order_details: the answer is larger than 1 MB; dropped")});
        // Without max_body_mb the limit goes back to 16 MB, so the same 2 MB answer is now
        // accepted.
        initClient(QStringLiteral("http://127.0.0.1:%1/api/").arg(raw.serverPort()));
        QCOMPARE(ApiHandel::getInstance().maxBodyBytes(), 16 * 1024 * 1024);
        QVERIFY(get(QStringLiteral("order_details"))->isSuccess());
    }

    void droppedCallsFreeTheirConnections()
    {
        // Qt keeps six connections a host: hung requests that were never dropped would keep
        // every later request from being sent at all.
        bool answer = false;
        HttpTestServer server([&answer](const HttpRequest &) {
            HttpReply r = HttpReply::json(200, R"({"code":200})");
            r.silent = !answer;
            return r;
        });
        // A 600 s stall limit means no hung request ends by timing out during the test. Only abort
        // can free it.
        initClient(server.baseUrl(), {{QStringLiteral("backend/timeout_seconds"), 600}});
        int called = 0;
        for (int i = 0; i < 8; ++i) {
            ApiCall call = ApiHandel::getInstance().get(QStringLiteral("mirror_details"), {}, &context, [&called](const Result<ApiResponse> &) { ++called; });
            // Waiting until the server has seen this request makes sure it is in flight, holding a
            // connection, before it is aborted.
            QTRY_COMPARE(server.requests().size(), i + 1);
            QVERIFY(call.isOpen());
            call.abort();
            QVERIFY(!call.isOpen());
        }
        // The ninth request is answered. It can only reach the server if the eight aborted ones
        // gave up their connections.
        answer = true;
        const auto got = get(QStringLiteral("mirror_details"));
        QVERIFY2(got, "a request after eight dropped ones was never answered");
        QVERIFY(got->isSuccess());
        QCOMPARE(called, 0); // a dropped call's callback never runs
    }

    void languageCodeThatIsNoHeaderValue_data()
    {
        QTest::addColumn<QString>("code");
        // Each row holds a value that cannot go into an HTTP header: CR or LF, a non-ASCII letter,
        // a control character, or a leading blank.
        QTest::newRow("CR LF and a header") << QStringLiteral("de\r\nX-Injected: 1");
        QTest::newRow("LF") << QStringLiteral("de\nX-Injected: 1");
        QTest::newRow("not ASCII") << QStringLiteral("d\u00e9");
        QTest::newRow("control") << QStringLiteral("de\x01");
        QTest::newRow("blank around") << QStringLiteral(" de");
    }

    void languageCodeThatIsNoHeaderValue()
    {
        QFETCH(QString, code);
        HttpTestServer server([](const HttpRequest &) { return HttpReply::json(200, R"({"code":200})"); });
        ConsoleCapture console;
        initClient(server.baseUrl(), {{QStringLiteral("language_code"), code}});
        // A refused code falls back to "en" instead of being sent.
        QCOMPARE(ApiHandel::getInstance().lang(), QStringLiteral("en"));
        QVERIFY(get(QStringLiteral("mirror_details")));
        const HttpRequest &r = server.requests().constLast();
        QCOMPARE(r.headers.value("lang"), QByteArray("en"));
        QVERIFY(!r.headers.contains("x-injected"));
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QLatin1String("language_code \"")));
        // The single warning line quotes the code without raw CR or LF, so the log keeps one line
        // per message.
        QVERIFY(!console.lines[0].contains(QLatin1Char('\n')) && !console.lines[0].contains(QLatin1Char('\r')));
    }

    // Hostile error bodies: a huge map keeps its order, a deep nesting is refused without
    // running out of stack.
    void memberOrderOfHostileBodies()
    {
        QByteArray big = R"({"code":422,"message":{)";
        for (int i = 0; i < 60000; ++i)
            big += (i ? "," : "") + QByteArray("\"k") + QByteArray::number(59999 - i) + "\":[\"x\"]";
        big += "}}";
        const QStringList order = jsonMemberOrder(big, QStringLiteral("message"));
        QCOMPARE(order.size(), 60000);
        QCOMPARE(order.first(), QStringLiteral("k59999"));
        QCOMPARE(order.last(), QStringLiteral("k0"));

        // 200000 nested arrays under message return an empty list instead of recursing that deep.
        const QByteArray deep = R"({"message":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}";
        QCOMPARE(jsonMemberOrder(deep, QStringLiteral("message")), QStringList());
        // 200000 unclosed braces inside message also return an empty list.
        const QByteArray deepInside = R"({"message":{"a":)" + QByteArray(200000, '{') + "}";
        QCOMPARE(jsonMemberOrder(deepInside, QStringLiteral("message")), QStringList());
        // A repeated key is listed once, at the place it first appears.
        QCOMPARE(jsonMemberOrder(R"({"message":{"b":1,"a":2,"b":3}})", QStringLiteral("message")), (QStringList{"b", "a"}));
        // Only a message member of a top-level object is scanned. One inside an array or under
        // another key gives an empty list.
        QCOMPARE(jsonMemberOrder(R"([{"message":{"a":1}}])", QStringLiteral("message")), QStringList());
        QCOMPARE(jsonMemberOrder(R"({"x":{"message":{"a":1}}})", QStringLiteral("message")), QStringList());
    }

    void unusableSettingsStopInit_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("caFile");
        // The rows cover a value that is no URL, a scheme other than http or https, and a CA file
        // that does not exist.
        QTest::newRow("not an address") << QStringLiteral("booth") << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://booth.example.com/api/") << QString();
        QTest::newRow("missing CA file") << QStringLiteral("https://booth.example.com/api/") << QStringLiteral("/nonexistent/ca.pem");
    }

    void unusableSettingsStopInit()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, caFile);
        QList<std::pair<QString, QVariant>> values{{QStringLiteral("backend/base_url"), baseUrl}};
        if (!caFile.isEmpty())
            values << std::pair<QString, QVariant>(QStringLiteral("backend/ca_file"), caFile);
        const auto settings = settingsWith(dir, values);
        QString error;
        // A failed init must report why through error.
        QVERIFY(!ApiHandel::getInstance().init(*settings, &error));
        QVERIFY(!error.isEmpty());
    }
};

// No widgets are needed, but the event loop still runs for the network calls and timers. The moc
// include below is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
