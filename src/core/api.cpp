/*
 * Talks to the kiosk's back-end. ApiHandel builds GET and multipart POST requests against a base
 * URL taken from settings, and handleReply turns each QNetworkReply into a Result<ApiResponse>
 * that is handed to a callback on the caller's context object. Each request has three limits: a
 * stall timeout, an overall deadline and a body-size cap. When a limit is hit, the reply is marked
 * with a property before it is aborted, so the finished handler can tell these failures apart.
 * MyHttpOverrides is a process-wide holder that creates the network client and adds any extra CA
 * certificates to each request. Error bodies are flattened into message text, and a SAX reader
 * over the raw bytes recovers the member order that QJsonObject loses. init must succeed before
 * get or post; until then both fail through a queued callback.
 */
#include "api.h"

#include "platform/console.h"
#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringConverter>
#include <QUrl>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace {
// Serves as the fallback message and also as the marker toApiError compares against to pick kind
// unknown over badResponse; it always fills ApiError's error field there.
const QString serverError = QStringLiteral("Server Error");
// The only path post sends to. It is appended to the base URL as it stands and is also written to
// the console.
const QString uploadPath = QStringLiteral("add_order_details");

// Renders one JSON value as a line of message text. Strings come out without quotes, whole numbers
// without a fraction (3.0 gives "3"), and arrays and objects as compact JSON on one line.
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The range check in isWholeInt64 guards the cast. For example, 1e20 lies outside the
        // range, so it goes through QString::number(d) and comes out in exponent form.
        return isWholeInt64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Gives one line per item. A nested list becomes a single compact JSON line rather than several
// lines.
QString joinLines(const QJsonArray &items)
{
    QStringList lines;
    for (const QJsonValue &item : items)
        lines << jsonText(item);
    return lines.join(QLatin1Char('\n'));
}

// Any transport error not listed below, such as a refused connection or an unknown host, becomes
// connectionError.
ApiErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return ApiErrorKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return ApiErrorKind::connectionTimeout;
    case QNetworkReply::OperationCanceledError:
        return ApiErrorKind::cancel;
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolFailure:
        return ApiErrorKind::unknown;
    default:
        return ApiErrorKind::connectionError;
    }
}

// Reads the names of the members of one object, in the order they are written, with
// nlohmann's event parser: no tree is built (an error map of 60,000 members stays linear),
// nothing recurses, and nesting deeper than a back-end ever writes ends the reading.
class MemberOrderReader : public nlohmann::json::json_sax_t
{
public:
    // Once nesting passes this depth, start_object and start_array return false. That stops
    // sax_parse, so jsonMemberOrder returns an empty list.
    static constexpr std::size_t maxDepth = 64;

    explicit MemberOrderReader(std::string member)
        : m_member(std::move(member))
    {
    }

    // Filled in first-seen order; m_seen drops repeated names.
    QStringList order;

    // Every scalar clears m_atMember, so a target member that holds a scalar never counts as the
    // target object.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    // Trace for {"message":{"a":1,"b":2}}: the outer object sets m_topIsObject and raises depth to
    // 1. The key "message" at depth 1 sets m_atMember. The inner object then sets m_inTarget and
    // raises depth to 2, and the keys a and b are recorded at depth 2.
    bool start_object(std::size_t) override
    {
        if (m_depth == 0)
            m_topIsObject = true;
        if (m_depth == 1 && m_atMember)
            m_inTarget = true;
        // Cleared so that only the value directly after the matched key can become the target.
        m_atMember = false;
        return ++m_depth <= maxDepth;
    }
    // At depth 1 a key decides whether the next value is the target. At depth 2 keys are recorded
    // only inside the target, and keys deeper down are ignored. If "message" appears twice at the
    // top level, both objects' keys are merged in first-seen order.
    bool key(string_t &name) override
    {
        if (m_depth == 1)
            m_atMember = m_topIsObject && name == m_member;
        else if (m_depth == 2 && m_inTarget) {
            const QString key = QString::fromStdString(name);
            if (!m_seen.contains(key)) {
                m_seen.insert(key);
                order << key;
            }
        }
        return true;
    }
    // Closing the target object brings depth back to 1, which ends recording, so later top-level
    // members are never read.
    bool end_object() override
    {
        if (--m_depth == 1)
            m_inTarget = false;
        return true;
    }
    // A list directly after the key is not the target, and objects inside lists sit too deep to be
    // recorded.
    bool start_array(std::size_t) override
    {
        m_atMember = false;
        return ++m_depth <= maxDepth;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    // Returning false stops the parse, so sax_parse reports failure.
    bool parse_error(std::size_t, const std::string &, const nlohmann::json::exception &) override { return false; }

private:
    bool value()
    {
        m_atMember = false;
        return true;
    }

    std::string m_member;
    std::size_t m_depth = 0;
    bool m_topIsObject = false;
    bool m_atMember = false;
    bool m_inTarget = false;
    QSet<QString> m_seen;
};

// A generic failure with no response attached, of kind unknown.
ApiError serverErrorFor(const QString &path)
{
    return ApiError{path, serverError, ApiErrorKind::unknown, std::nullopt, std::nullopt};
}
}

QString apiErrorKindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::unknown: return QStringLiteral("unknown");
    case ApiErrorKind::badResponse: return QStringLiteral("badResponse");
    case ApiErrorKind::connectionError: return QStringLiteral("connectionError");
    case ApiErrorKind::badCertificate: return QStringLiteral("badCertificate");
    case ApiErrorKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case ApiErrorKind::cancel: return QStringLiteral("cancel");
    case ApiErrorKind::malformedBody: return QStringLiteral("malformedBody");
    }
    return QStringLiteral("unknown");
}

bool ApiResponse::bodyIsObject() const
{
    const auto *json = std::get_if<QJsonValue>(&body);
    return json && json->isObject();
}

QJsonObject ApiResponse::bodyObject() const
{
    const auto *json = std::get_if<QJsonValue>(&body);
    return json ? json->toObject() : QJsonObject{};
}

// For example, path "items", kind connectionTimeout and message "no data moved for 30 s" give
// "items connectionTimeout: no data moved for 30 s". The status is appended only when a response
// with a status code is attached.
QString ApiError::describe() const
{
    QString text = QStringLiteral("%1 %2: %3").arg(requestPath, apiErrorKindName(kind), message.value_or(QString()));
    if (response && response->statusCode)
        text += QStringLiteral(" (status %1)").arg(*response->statusCode);
    return text;
}

std::optional<FilePart> FilePart::fromPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    FilePart part;
    part.path = path;
    part.fileName = info.fileName();
    part.length = info.size();
    return part;
}

// Used only for the console. A file appears by name and byte length, never by content, e.g. {size:
// 3, photo: MultipartFile(a.jpg, 1200 bytes)}.
QString formMapToString(const FormMap &form)
{
    QStringList entries;
    for (const auto &[key, value] : form) {
        if (const auto *file = std::get_if<FilePart>(&value))
            entries << QStringLiteral("%1: MultipartFile(%2, %3 bytes)").arg(key, file->fileName).arg(file->length);
        else
            entries << QStringLiteral("%1: %2").arg(key, std::get<QVariant>(value).toString());
    }
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QStringList jsonMemberOrder(const QByteArray &json, const QString &member)
{
    MemberOrderReader reader(member.toStdString());
    bool complete = false;
    try {
        // Strict mode makes trailing bytes after the value a parse error. Any incomplete reading
        // yields an empty list, so convertMapToString falls back to the map's sorted keys.
        complete = nlohmann::json::sax_parse(json.cbegin(), json.cend(), &reader, nlohmann::json::input_format_t::json, true);
    } catch (const nlohmann::json::exception &) {
        complete = false; // the reader's own errors return false; this is for the library's
    }
    return complete ? reader.order : QStringList();
}

// --- MyHttpOverrides ------------------------------------------------------------------

namespace {
std::unique_ptr<MyHttpOverrides> &installedOverrides()
{
    // Empty until install or current fills it.
    static std::unique_ptr<MyHttpOverrides> overrides;
    return overrides;
}
}

void MyHttpOverrides::install(std::unique_ptr<MyHttpOverrides> overrides)
{
    installedOverrides() = std::move(overrides);
}

// Creates a default instance on first use. init adds its CA certificates to whichever instance is
// current, so an install after init replaces an instance that holds them.
MyHttpOverrides &MyHttpOverrides::current()
{
    auto &overrides = installedOverrides();
    if (!overrides)
        overrides = std::make_unique<MyHttpOverrides>();
    return *overrides;
}

QNetworkAccessManager *MyHttpOverrides::createClient(QObject *parent)
{
    auto *client = new QNetworkAccessManager(parent);
    // The limit is set on each request (a transfer limit, so a slow upload that still moves
    // is never cut short).
    client->setTransferTimeout(0);
    // Redirects are not followed: a 3xx answer arrives with its own status and body and is handled
    // as an error answer.
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return client;
}

void MyHttpOverrides::addTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCertificates += certificates;
}

// Starts from the default configuration so the system's CAs stay trusted alongside the extra ones.
// With no extras, the request keeps its default configuration.
void MyHttpOverrides::applyTo(QNetworkRequest &request) const
{
    if (m_extraCertificates.isEmpty())
        return;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(m_extraCertificates);
    request.setSslConfiguration(ssl);
}

// --- preferences store -----------------------------------------------------------------

bool startSharedPref(const QString &configPath, QString *error)
{
    // On failure the shared store is left as it was.
    auto settings = Settings::open(configPath, error);
    if (!settings)
        return false;
    Settings::setShared(std::move(settings));
    return true;
}

// --- ApiHandel -------------------------------------------------------------------------

ApiHandel &ApiHandel::getInstance()
{
    static ApiHandel *instance = new ApiHandel; // lives for the whole run, like the process
    return *instance;
}

bool ApiHandel::init(QString *error)
{
    // Fails when startSharedPref has not run or did not succeed.
    if (!Settings::shared()) {
        if (error)
            *error = QStringLiteral("the preferences store is not open");
        return false;
    }
    return init(*Settings::shared(), error);
}

// Every check that can fail runs before any member is changed, so a failed init leaves the
// previous configuration in place.
bool ApiHandel::init(const Settings &settings, QString *error)
{
    const QString base = settings.baseUrl();
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) {
        if (error)
            *error = QStringLiteral("backend/base_url is not an http(s) address: %1").arg(base);
        return false;
    }
    const QString caFile = settings.caFile();
    if (!caFile.isEmpty()) {
        // Reads every PEM certificate in the file. A missing file or one with no PEM block gives
        // an empty list.
        const auto certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (certificates.isEmpty()) {
            if (error)
                *error = QStringLiteral("backend/ca_file holds no readable certificate: %1").arg(caFile);
            return false;
        }
        // Certificates accumulate: running init twice with the same file adds them twice.
        MyHttpOverrides::current().addTrustedCertificates(certificates);
    }
    const QString lang = settings.languageCode();
    if (!lang.isEmpty() && !isHeaderSafe(lang)) {
        // It goes out as a header value: a line break would add headers of its own.
        Console::line(QStringLiteral("language_code \"%1\" cannot be sent as a header value; \"en\" is used").arg(Console::visible(lang)));
        m_lang = std::nullopt;
    } else {
        // An empty code is stored as nullopt, so lang() sends "en".
        m_lang = lang.isEmpty() ? std::nullopt : std::optional<QString>(lang);
    }
    // Seconds become milliseconds, e.g. 30 becomes 30000. configure reads this value for each new
    // request.
    m_timeoutMs = settings.backendTimeoutSeconds() * 1000;
    m_deadlineMs = settings.backendDeadlineSeconds() * 1000;
    // The cast to qint64 comes before the multiplication, so a cap of 4096 MB, which is 2^32
    // bytes, does not overflow int.
    m_maxBodyBytes = qint64(settings.maxBodyMb()) * 1024 * 1024;
    m_baseUrl = base;
    delete m_client;
    m_client = MyHttpOverrides::current().createClient(this);
    return true;
}

// Each request gets the language header, no redirects, HTTP/1.1 only and the stall limit, where 0
// means no limit. Requests already sent keep the values they were given.
void ApiHandel::configure(QNetworkRequest &request) const
{
    request.setRawHeader("lang", lang().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_timeoutMs);
    MyHttpOverrides::current().applyTo(request);
}

// For example, "en-US" passes. " en" fails on its leading blank, a tab fails as a control
// character, and "é" fails as non-ASCII.
bool ApiHandel::isHeaderSafe(const QString &value)
{
    if (value.isEmpty() || value.front() == QLatin1Char(' ') || value.back() == QLatin1Char(' '))
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// --- ApiCall -----------------------------------------------------------------------------

namespace {
// These properties are set on the reply before it is aborted, so the finished handler knows which
// of the three reasons ended it; dropped is checked first.
const char *const droppedProperty = "mirrorDropped";
const char *const tooLargeProperty = "mirrorTooLarge";
const char *const deadlineProperty = "mirrorDeadline";
}

// The handle is a QPointer, so once the reply is deleted after finishing, isOpen is false and
// abort does nothing.
ApiCall::ApiCall(QNetworkReply *reply)
    : m_reply(reply)
{
}

bool ApiCall::isOpen() const
{
    auto *reply = qobject_cast<QNetworkReply *>(m_reply.data());
    return reply && reply->isRunning();
}

void ApiCall::abort()
{
    auto *reply = qobject_cast<QNetworkReply *>(m_reply.data());
    // Cleared first, so a second abort through this handle does nothing.
    m_reply = nullptr;
    if (!reply || !reply->isRunning())
        return;
    // Set before abort so that the finished handler, whenever it runs, sees it and skips the
    // callback.
    reply->setProperty(droppedProperty, true);
    reply->abort();
}

namespace {
// Calling the client before init is the caller's error; it still ends in a failure, not a crash.
bool refuseUnconfigured(QNetworkAccessManager *client, const QString &path, QObject *context, const ApiHandel::Callback &done)
{
    if (client)
        return false;
    Console::line(QStringLiteral("the API client is used before init"));
    // Queued so that done never runs inside the caller's own call, just as with a real answer. If
    // context is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(context, [done, path] { done(Result<ApiResponse>::failure(serverErrorFor(path))); }, Qt::QueuedConnection);
    return true;
}
}

ApiCall ApiHandel::get(const QString &path, const QueryMap &query, QObject *context, Callback done)
{
    if (refuseUnconfigured(m_client, path, context, done))
        return {};
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        QUrlQuery q;
        // Keys and values are percent-encoded before being added; for example, the value "a b&c"
        // goes out as "a%20b%26c", so "&" and "=" cannot split items.
        for (const auto &[key, value] : query)
            q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)), QString::fromUtf8(QUrl::toPercentEncoding(value.toString())));
        url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    configure(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return handleReply(m_client->get(request), path, false, context, std::move(done));
}

ApiCall ApiHandel::post(const FormMap &form, QObject *context, Callback done)
{
    Console::line(uploadPath);
    // Logged before the readiness check, so an early failure is still traced.
    Console::line(formMapToString(form));
    if (refuseUnconfigured(m_client, uploadPath, context, done))
        return {};

    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    // Plain fields are written first and file parts after, whatever their order in the form.
    for (const auto &[key, value] : form) {
        if (const auto *plain = std::get_if<QVariant>(&value)) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(key));
            part.setBody(plain->toString().toUtf8());
            multiPart->append(part);
        }
    }
    for (const auto &[key, value] : form) {
        const auto *file = std::get_if<FilePart>(&value);
        if (!file)
            continue;
        // Parented to the multipart. On an open failure, the unique_ptr frees the multipart
        // together with any files already opened, and the callback gets a queued server error.
        auto *device = new QFile(file->path, multiPart.get());
        if (!device->open(QIODevice::ReadOnly)) {
            const QString text = QStringLiteral("cannot read %1: %2").arg(file->path, device->errorString());
            Console::line(text);
            QMetaObject::invokeMethod(context, [done] { done(Result<ApiResponse>::failure(serverErrorFor(uploadPath))); }, Qt::QueuedConnection);
            return {};
        }
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(key, file->fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file->contentType);
        part.setBodyDevice(device);
        multiPart->append(part);
    }

    QNetworkRequest request(QUrl(m_baseUrl + uploadPath));
    configure(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=") + multiPart->boundary());
    QNetworkReply *reply = m_client->post(request, multiPart.get());
    // Ownership moves from the unique_ptr to the reply, so the body stays alive while it streams
    // and is deleted together with the reply.
    multiPart.release()->setParent(reply);
    return handleReply(reply, uploadPath, true, context, std::move(done));
}

ApiBody ApiHandel::decodeBody(const QByteArray &bytes, const QString &contentType, QString *parseError)
{
    // For example, "Application/JSON; charset=utf-8" gives "application/json", and
    // "application/problem+json" also counts as JSON. A missing Content-Type decodes as text.
    const QString mediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const QString subtype = mediaType.section(QLatin1Char('/'), 1);
    const bool isJson = mediaType == QLatin1String("application/json") || mediaType == QLatin1String("text/json")
        || subtype.endsWith(QLatin1String("+json"));
    if (!isJson) {
        // Malformed sequences become replacement characters rather than failing the call.
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        return QString(decoder(bytes));
    }
    // An empty or blank JSON body is nothing, not a parse error.
    if (bytes.trimmed().isEmpty())
        return std::monostate{};
    QJsonParseError error;
    // Wrapping lets scalars ("text", 3, null) parse as well as objects and lists.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        if (parseError)
            *parseError = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not one JSON value");
        return std::monostate{};
    }
    return doc.array().first();
}

ApiCall ApiHandel::handleReply(QNetworkReply *reply, const QString &path, bool isPost, QObject *context, Callback done)
{
    // deleteLater is deferred to the event loop, so the callback connected below can still read
    // the reply.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // A back-end that sends more than any answer of its holds could fill the kiosk's memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit = m_maxBodyBytes](qint64 received, qint64 total) {
        if ((received > limit || total > limit) && !reply->property(tooLargeProperty).toBool()) {
            reply->setProperty(tooLargeProperty, true);
            reply->abort();
        }
    });
    // A back-end that trickles a byte every few seconds never trips the stall limit; the
    // whole answer has a limit of its own.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning()) {
            reply->setProperty(deadlineProperty, true);
            reply->abort();
        }
    });
    deadline->start(m_deadlineMs);
    // Connected with context, so the handler is skipped when context is gone. The limits are
    // captured at request time, so later setters do not change this request's messages.
    connect(reply, &QNetworkReply::finished, context, [this, reply, path, isPost, timeoutMs = m_timeoutMs, deadlineMs = m_deadlineMs,
                                                       limit = m_maxBodyBytes, done = std::move(done)] {
        if (reply->property(droppedProperty).toBool())
            return; // its holder let it go and waits for nothing
        if (reply->property(tooLargeProperty).toBool()) {
            // The cap in whole MB, e.g. 16777216 bytes gives "16".
            const QString message = QStringLiteral("the answer is larger than %1 MB").arg(limit / (1024 * 1024));
            Console::line(QStringLiteral("%1: %2; dropped").arg(path, message));
            done(Result<ApiResponse>::failure(ApiError{path, message, ApiErrorKind::unknown, std::nullopt, message}));
            return;
        }
        if (reply->property(deadlineProperty).toBool()) {
            const QString message = QStringLiteral("no complete answer after %1 s").arg(deadlineMs / 1000.0);
            if (isPost)
                Console::line(QStringLiteral(" ON add_order_details"));
            done(Result<ApiResponse>::failure(ApiError{path, message, ApiErrorKind::connectionTimeout, std::nullopt, message}));
            return;
        }
        // No HTTP status means no answer was received: a transport failure, including the stall
        // limit.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (isPost)
                Console::line(QStringLiteral(" ON add_order_details"));
            // Nobody else cancels a request: a cancelled one ran into the transfer limit.
            const bool timedOut = reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::OperationCanceledError;
            // For example, 30000 ms gives "no data moved for 30 s".
            const QString message = timedOut ? QStringLiteral("no data moved for %1 s").arg(timeoutMs / 1000.0) : reply->errorString();
            done(Result<ApiResponse>::failure(ApiError{path, message, timedOut ? ApiErrorKind::connectionTimeout : kindOf(reply->error()),
                                                       std::nullopt, reply->errorString()}));
            return;
        }
        QString parseError;
        const QByteArray raw = reply->readAll();
        // The raw bytes are kept so that toApiError can recover the order of the message members.
        ApiResponse response{status.toInt(), decodeBody(raw, reply->header(QNetworkRequest::ContentTypeHeader).toString(), &parseError),
                             path, raw};
        if (!parseError.isEmpty()) {
            if (isPost)
                Console::line(QStringLiteral(" ON add_order_details"));
            done(Result<ApiResponse>::failure(ApiError{path, parseError, ApiErrorKind::malformedBody, std::nullopt, parseError}));
            return;
        }
        // Success needs both HTTP 200 and a numeric "code" of 200 in an object body.
        // {"code":"200"} as a string falls through to toApiError.
        if (response.statusCode == 200) {
            if (!response.bodyIsObject()) {
                if (isPost)
                    Console::line(QStringLiteral("the answer of %1 is not a JSON object").arg(path));
                done(Result<ApiResponse>::failure(serverErrorFor(path)));
                return;
            }
            const QJsonValue code = response.bodyObject().value(QLatin1String("code"));
            if (code.isDouble() && code.toDouble() == 200) {
                // Updated only on full success.
                m_lastSuccess = QDateTime::currentDateTime();
                done(Result<ApiResponse>::success(std::move(response)));
                return;
            }
        }
        // toApiError returns nullopt only for an object body without a usable message, which ends
        // in the generic error below.
        if (auto error = toApiError(response)) {
            done(Result<ApiResponse>::failure(std::move(*error)));
            return;
        }
        if (isPost)
            Console::line(QStringLiteral("the error answer of %1 has no usable message").arg(path));
        done(Result<ApiResponse>::failure(serverErrorFor(path)));
    });
    return ApiCall(reply);
}

// An object "message" becomes lines in the back-end's order, a list one line per item, and a
// string stays as it is. A number, null or missing message gives nullopt. Bodies that are not
// objects keep "Server Error".
std::optional<ApiError> ApiHandel::toApiError(const ApiResponse &response)
{
    QString message = serverError;
    if (response.bodyIsObject()) {
        const QJsonValue m = response.bodyObject().value(QLatin1String("message"));
        if (m.isObject())
            message = convertMapToString(m.toObject(), jsonMemberOrder(response.rawBody, QStringLiteral("message")));
        else if (m.isArray())
            message = joinLines(m.toArray());
        else if (m.isString())
            message = m.toString();
        else
            return std::nullopt;
    }
    // A back-end message that is literally "Server Error" is also classed unknown.
    const ApiErrorKind kind = message == serverError ? ApiErrorKind::unknown : ApiErrorKind::badResponse;
    return ApiError{response.requestPath, message, kind, response, serverError};
}

// For example, {"email":["taken"],"name":"too short"} gives "taken\ntoo short". Numbers, null and
// nested objects are skipped.
QString ApiHandel::convertMapToString(const QJsonObject &map, const QStringList &order)
{
    QString text;
    // QJsonObject keeps its keys sorted; the back-end's own order comes from the raw body.
    const QStringList keys = order.size() == map.size() ? order : map.keys();
    for (const QString &key : keys) {
        const QJsonValue value = map.value(key);
        if (value.isArray()) {
            text += joinLines(value.toArray());
            text += QLatin1Char('\n');
        } else if (value.isString()) {
            text += value.toString();
            text += QLatin1Char('\n');
        }
    }
    // Only the newline after the last entry is removed; an empty list still leaves its empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// -2^63 is included and 2^63 excluded, because qint64 can hold the first but not the second. So
// 3.0 is whole, 3.5 is not, and NaN fails every comparison and counts as not whole.
bool isWholeInt64(double d)
{
    // The range first: converting a double outside it is undefined.
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == double(qint64(d));
}
