#pragma once

#include "api.h"

#include <QJsonObject>
#include <optional>

// The booth's current order; only its id is used, and it is sent with every upload.
struct MirrorOrder {
    std::optional<qint64> orderId;

    // nullopt (with error) when "id" is not an integer or "order" is not an object whose
    // "id" is an integer, null or missing.
    static std::optional<MirrorOrder> fromJson(const QJsonObject &map, QString *error);
    QString describe() const;
};

// A success answer whose "data" has the wrong shape. It is kept apart from the back-end's
// failures so that every caller has to say what ends when the data cannot be read: on a
// kiosk one malformed answer must end one chain, never the process.
struct DataError {
    QString requestPath;
    QString message;
};

template<typename T>
class Outcome
{
public:
    static Outcome fromResult(Result<T> result) { return Outcome(std::move(result)); }
    static Outcome broken(DataError error) { return Outcome(std::move(error)); }

    // All three branches are required: a back-end failure, a value, or unreadable data.
    template<typename OnFailure, typename OnSuccess, typename OnBroken>
    void fold(OnFailure &&onFailure, OnSuccess &&onSuccess, OnBroken &&onBroken) const
    {
        if (const auto *result = std::get_if<Result<T>>(&m_value))
            result->fold([&](const ApiError &e) { onFailure(e); }, [&](const T &v) { onSuccess(v); });
        else
            onBroken(std::get<DataError>(m_value));
    }

private:
    explicit Outcome(Result<T> result) : m_value(std::move(result)) {}
    explicit Outcome(DataError error) : m_value(std::move(error)) {}
    std::variant<Result<T>, DataError> m_value;
};

// The three order endpoints; stateless, each call stands alone.
namespace OrderRemoteDataSource {
template<typename T>
using Done = std::function<void(const Outcome<T> &)>;

ApiCall getOrder(const QueryMap &query, QObject *context, Done<MirrorOrder> done);
ApiCall uploadImage(const FormMap &form, QObject *context, Done<QString> done);
ApiCall orderDetails(const QueryMap &query, QObject *context, Done<QString> done);

// The readers of the success answers, exposed for tests.
std::optional<MirrorOrder> readOrder(const ApiResponse &response, QString *error);
std::optional<QString> readUploadedImage(const ApiResponse &response, QString *error);
std::optional<QString> readOrderDetails(const ApiResponse &response, QString *error);
}
