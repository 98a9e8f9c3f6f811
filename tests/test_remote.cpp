/*
 * Checks how OrderRemoteDataSource reads the back-end's answers, using an HttpTestServer that
 * gives every request the same status and body held in the status and answer fields. Each test
 * stores those, makes one call through runOrder or runText from remote_helpers, and compares the
 * branch the call ended in (success, broken or failure) and its value or message. The request
 * target is checked too, showing how the query parameters are sent.
 */
#include "remote.h"
#include "support/http_test_server.h"

#include <QTemporaryDir>
#include <QtTest>

#include "support/remote_helpers.h"

class TestRemote : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Passed to each call as its context object; it lives as long as the test object.
    QObject context;
    std::unique_ptr<HttpTestServer> server;
    // Read by the server's handler at each request, so setting them before a call chooses that
    // call's answer.
    QByteArray answer;
    int status = 200;


private Q_SLOTS:
    void initTestCase()
    {
        server = std::make_unique<HttpTestServer>([this](const HttpRequest &) { return HttpReply::json(status, answer); });
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), server->baseUrl()}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));
    }

    // Rows show that data.id must be an integer that fits in 64 bits, while order.id may be an
    // integer, null or absent, the last two shown as null.
    void getOrder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("value");
        QTest::newRow("order with id") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":{"id":42}}})") << "success" << "MirrorOrder(orderId: 42)";
        QTest::newRow("null order id") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":{"id":null}}})") << "success" << "MirrorOrder(orderId: null)";
        QTest::newRow("missing order id") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":{}}})") << "success" << "MirrorOrder(orderId: null)";
        QTest::newRow("id as text") << 200 << QByteArray(R"({"code":200,"data":{"id":"1","order":{"id":2}}})") << "broken" << "order data: \"id\" is not an integer";
        QTest::newRow("id missing") << 200 << QByteArray(R"({"code":200,"data":{"order":{"id":2}}})") << "broken" << "order data: \"id\" is not an integer";
        // 2.2e28 is far above the largest 64-bit integer, about 9.2e18, so it counts as not an
        // integer.
        QTest::newRow("id beyond 64 bits") << 200 << QByteArray(R"({"code":200,"data":{"id":2.2e28,"order":{"id":2}}})") << "broken" << "order data: \"id\" is not an integer";
        // -1e19 is below the smallest 64-bit integer, about -9.2e18, so it fails as neither an
        // integer nor null.
        QTest::newRow("order id beyond 64 bits") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":{"id":-1e19}}})") << "broken" << "order data: \"order\".\"id\" is neither an integer nor null";
        QTest::newRow("order id as text") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":{"id":"2"}}})") << "broken" << "order data: \"order\".\"id\" is neither an integer nor null";
        QTest::newRow("order null") << 200 << QByteArray(R"({"code":200,"data":{"id":1,"order":null}})") << "broken" << "order data: \"order\" is not an object";
        QTest::newRow("data missing") << 200 << QByteArray(R"({"code":200})") << "broken" << "order data is not an object";
        // An HTTP 404 is a failure with "Server Error" even though the body says code 200.
        QTest::newRow("404 with code 200") << 404 << QByteArray(R"({"code":200,"data":{"id":1,"order":{"id":2}}})") << "failure" << "Server Error";
        // For an error answer the failure value is the body's message text.
        QTest::newRow("error answer") << 400 << QByteArray(R"({"message":"no booth"})") << "failure" << "no booth";
    }

    void getOrder()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // this-> is needed because the fetched local has the same name as the member.
        this->status = status;
        answer = body;
        const Ended ended = runOrder([this](OrderRemoteDataSource::Done<MirrorOrder> done) {
            OrderRemoteDataSource::getOrder({{QStringLiteral("id"), 1}}, &context, done);
        });
        QTEST(ended.branch, "branch");
        QTEST(ended.value, "value");
        // The id given in the parameters becomes the query string of the GET to
        // /api/mirror_details.
        QCOMPARE(server->requests().constLast().target, QByteArray("/api/mirror_details?id=1"));
    }

    void uploadAndDetails_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("value");
        QTest::newRow("upload answer") << true << QByteArray("{\"code\":200,\"data\":{\"image\":\"https:\\/\\/cdn.example.com\\/k.png\"}}") << "success" << "https://cdn.example.com/k.png";
        // An upload answer needs data.image as text; a missing key and a number both give the same
        // broken message.
        QTest::newRow("upload without image") << true << QByteArray(R"({"code":200,"data":{"url":"x"}})") << "broken" << "upload data has no \"image\" text";
        QTest::newRow("upload image not text") << true << QByteArray(R"({"code":200,"data":{"image":5}})") << "broken" << "upload data has no \"image\" text";
        QTest::newRow("details text") << false << QByteArray("{\"code\":200,\"data\":\"https:\\/\\/example.com\\/p\\/1\"}") << "success" << "https://example.com/p/1";
        // An empty text is still a success, with an empty value.
        QTest::newRow("details empty text") << false << QByteArray(R"({"code":200,"data":""})") << "success" << "";
        QTest::newRow("details not text") << false << QByteArray(R"({"code":200,"data":{"a":1}})") << "broken" << "order details data is not text";
    }

    void uploadAndDetails()
    {
        QFETCH(bool, upload);
        QFETCH(QByteArray, body);
        status = 200;
        answer = body;
        Ended ended;
        if (upload) {
            ConsoleCapture quiet;
            ended = runText([this](OrderRemoteDataSource::Done<QString> done) {
                OrderRemoteDataSource::uploadImage({{QStringLiteral("order_id"), QStringLiteral("7")}}, &context, done);
            });
        } else {
            ended = runText([this](OrderRemoteDataSource::Done<QString> done) {
                OrderRemoteDataSource::orderDetails({{QStringLiteral("image"), QStringLiteral("k.png")}}, &context, done);
            });
            // Only the details call is checked for its target, a query string carrying the image
            // key.
            QCOMPARE(server->requests().constLast().target, QByteArray("/api/order_details?image=k.png"));
        }
        QTEST(ended.branch, "branch");
        QTEST(ended.value, "value");
    }
};

QTEST_GUILESS_MAIN(TestRemote)
#include "test_remote.moc"
