#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class Settings;

enum class ApiErrorKind {
    unknown,
    badResponse,
    // The HTTP client's own classes of transport failure.
    connectionError,
    badCertificate,
    connectionTimeout,
    cancel,
    malformedBody,
};

QString apiErrorKindName(ApiErrorKind kind);

// A JSON number that is a whole number within the 64-bit range (back-ends send any number).
bool isWholeInt64(double d);

// Body as the client delivers it: nothing (an empty JSON body), a parsed JSON value, or text.
using ApiBody = std::variant<std::monostate, QJsonValue, QString>;

struct ApiResponse {
    std::optional<int> statusCode;
    ApiBody body;
    QString requestPath;
    // The bytes as they came: JSON objects lose their members' order once parsed.
    QByteArray rawBody;

    bool bodyIsObject() const;
    QJsonObject bodyObject() const;
};

struct ApiError {
    QString requestPath;
    std::optional<QString> message;
    ApiErrorKind kind = ApiErrorKind::unknown;
    std::optional<ApiResponse> response;
    std::optional<QString> error;

    // One readable line for the console.
    QString describe() const;
};

// Outcome of a back-end call: a failure carrying an ApiError or a success carrying a T.
template<typename T>
class Result
{
public:
    static Result success(T value) { return Result(std::in_place_index<1>, std::move(value)); }
    static Result failure(ApiError error) { return Result(std::in_place_index<0>, std::move(error)); }

    bool isSuccess() const { return m_value.index() == 1; }

    template<typename OnFailure, typename OnSuccess>
    auto fold(OnFailure &&onFailure, OnSuccess &&onSuccess) const
    {
        if (m_value.index() == 0)
            return onFailure(std::get<0>(m_value));
        return onSuccess(std::get<1>(m_value));
    }

private:
    template<std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V &&value)
        : m_value(index, std::forward<V>(value))
    {
    }
    std::variant<ApiError, T> m_value;
};

// A file part of a multipart form: its bytes are read from disk when the request is sent.
struct FilePart {
    QString path;
    QString fileName;
    qint64 length = 0;
    QString contentType = QStringLiteral("application/octet-stream");

    // Reads the file's length now; nullopt when the file cannot be read.
    static std::optional<FilePart> fromPath(const QString &path);
};

using FormValue = std::variant<QVariant, FilePart>;
// Ordered maps: the wire order of query parameters and form fields follows insertion order.
using QueryMap = QList<std::pair<QString, QVariant>>;
using FormMap = QList<std::pair<QString, FormValue>>;

QString formMapToString(const FormMap &form);

// The names of the members of the JSON object under the top-level member `member` of json,
// in the order they are written; empty when there is no such object or json is malformed.
QStringList jsonMemberOrder(const QByteArray &json, const QString &member);

// Makes every HTTP client of the process, so that certificate trust is set in one place.
class MyHttpOverrides
{
public:
    virtual ~MyHttpOverrides() = default;

    static void install(std::unique_ptr<MyHttpOverrides> overrides);
    static MyHttpOverrides &current();

    virtual QNetworkAccessManager *createClient(QObject *parent);
    // Certificates trusted in addition to the system's (deployments with their own CA).
    void addTrustedCertificates(const QList<QSslCertificate> &certificates);
    void applyTo(QNetworkRequest &request) const;

private:
    QList<QSslCertificate> m_extraCertificates;
};

// A request in flight. Whoever holds it may drop it: the connection is closed and the
// request's callback never runs, so an abandoned run cannot hold one of the few
// connections the client keeps to a host.
class ApiCall
{
public:
    ApiCall() = default;
    explicit ApiCall(QNetworkReply *reply);

    bool isOpen() const;
    void abort();

private:
    QPointer<QObject> m_reply;
};

// Opens the preferences store (the settings file) and shares it for the whole run.
bool startSharedPref(const QString &configPath, QString *error);

class ApiHandel : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const Result<ApiResponse> &)>;

    static ApiHandel &getInstance();

    // Configures the client from the shared preferences store. False (with error) when the
    // base URL or the trusted-certificate file is unusable.
    bool init(QString *error);
    bool init(const Settings &settings, QString *error);
    bool isReady() const { return m_client != nullptr; }

    QString lang() const { return m_lang.value_or(QStringLiteral("en")); }
    QString baseUrl() const { return m_baseUrl; }
    // The longest a request may go without any data moving; 0 means no limit.
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    // An answer larger than this is dropped as it comes in and ends as a failure.
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    // When the back-end last answered with success; nullopt before the first.
    std::optional<QDateTime> lastSuccess() const { return m_lastSuccess; }

    // A language code is sent as a header value: only visible ASCII and inner blanks.
    static bool isHeaderSafe(const QString &value);

    // The callback runs on the UI thread once the answer or the error has arrived, unless
    // context is destroyed first.
    ApiCall get(const QString &path, const QueryMap &query, QObject *context, Callback done);
    ApiCall post(const FormMap &form, QObject *context, Callback done);

    // nullopt when the body is a JSON object without a usable "message".
    static std::optional<ApiError> toApiError(const ApiResponse &response);
    // Flattens the map's texts and lists of texts into lines, in order (the map's members in
    // the order the back-end wrote them; the map's own order when order is empty).
    static QString convertMapToString(const QJsonObject &map, const QStringList &order = {});
    static ApiBody decodeBody(const QByteArray &bytes, const QString &contentType, QString *parseError);

private:
    ApiHandel() = default;
    void configure(QNetworkRequest &request) const;
    ApiCall handleReply(QNetworkReply *reply, const QString &path, bool isPost, QObject *context, Callback done);

    QNetworkAccessManager *m_client = nullptr;
    std::optional<QString> m_lang;
    QString m_baseUrl;
    int m_timeoutMs = 30'000;
    int m_deadlineMs = 60'000;
    qint64 m_maxBodyBytes = 16LL * 1024 * 1024;
    std::optional<QDateTime> m_lastSuccess;
};
