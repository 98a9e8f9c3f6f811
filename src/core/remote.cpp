/*
 * Builds the three order endpoint calls on ApiHandel and turns their answers into Outcome values.
 * reading wraps a per-endpoint reader in the ApiHandel callback. A back-end failure passes through
 * as a failed Result, a reader that returns a value becomes a success, and a reader that returns
 * nullopt becomes a DataError tagged with the request path. The readers check the JSON shape of
 * "data" step by step and write a message into error at the first rejection.
 */
#include "remote.h"

namespace {
bool isInteger(const QJsonValue &value)
{
    // JSON numbers arrive as doubles, so a string such as "42" fails isDouble and is not an
    // integer.
    return value.isDouble() && isWholeInt64(value.toDouble()); // 2.2e28 was seen by the fuzzer
}

template<typename T, typename Reader>
auto reading(QString path, Reader reader, OrderRemoteDataSource::Done<T> done)
{
    // The path and the reader are held by value and done is moved in, so the callback stays usable
    // after the endpoint function returns.
    return [path = std::move(path), reader, done = std::move(done)](const Result<ApiResponse> &result) {
        result.fold(
            [&](const ApiError &error) { done(Outcome<T>::fromResult(Result<T>::failure(error))); },
            [&](const ApiResponse &response) {
                QString error;
                if (std::optional<T> value = reader(response, &error))
                    done(Outcome<T>::fromResult(Result<T>::success(std::move(*value))));
                else
                    done(Outcome<T>::broken(DataError{path, error}));
            });
    };
}
}

std::optional<MirrorOrder> MirrorOrder::fromJson(const QJsonObject &map, QString *error)
{
    // error must not be null, because it is written on every rejection. The outer "id" is checked
    // but not stored.
    if (!isInteger(map.value(QLatin1String("id")))) {
        *error = QStringLiteral("order data: \"id\" is not an integer");
        return std::nullopt;
    }
    const QJsonValue order = map.value(QLatin1String("order"));
    if (!order.isObject()) {
        *error = QStringLiteral("order data: \"order\" is not an object");
        return std::nullopt;
    }
    const QJsonValue id = order.toObject().value(QLatin1String("id"));
    MirrorOrder result;
    // A missing or null order "id" leaves orderId empty instead of failing. For example,
    // {"id":1,"order":{"id":null}} reads as orderId null.
    if (isInteger(id))
        result.orderId = qint64(id.toDouble());
    else if (!id.isNull() && !id.isUndefined()) {
        *error = QStringLiteral("order data: \"order\".\"id\" is neither an integer nor null");
        return std::nullopt;
    }
    return result;
}

QString MirrorOrder::describe() const
{
    // An empty orderId prints as null, for example "MirrorOrder(orderId: null)".
    return QStringLiteral("MirrorOrder(orderId: %1)").arg(orderId ? QString::number(*orderId) : QStringLiteral("null"));
}

std::optional<MirrorOrder> OrderRemoteDataSource::readOrder(const ApiResponse &response, QString *error)
{
    const QJsonValue data = response.bodyObject().value(QLatin1String("data"));
    if (!data.isObject()) {
        *error = QStringLiteral("order data is not an object");
        return std::nullopt;
    }
    return MirrorOrder::fromJson(data.toObject(), error);
}

std::optional<QString> OrderRemoteDataSource::readUploadedImage(const ApiResponse &response, QString *error)
{
    // Chained toObject calls turn a missing or non-object "data" into an empty object, so every
    // wrong shape ends in the same message.
    const QJsonValue image = response.bodyObject().value(QLatin1String("data")).toObject().value(QLatin1String("image"));
    if (!image.isString()) {
        *error = QStringLiteral("upload data has no \"image\" text");
        return std::nullopt;
    }
    return image.toString();
}

std::optional<QString> OrderRemoteDataSource::readOrderDetails(const ApiResponse &response, QString *error)
{
    const QJsonValue data = response.bodyObject().value(QLatin1String("data"));
    if (!data.isString()) {
        *error = QStringLiteral("order details data is not text");
        return std::nullopt;
    }
    return data.toString();
}

ApiCall OrderRemoteDataSource::getOrder(const QueryMap &query, QObject *context, Done<MirrorOrder> done)
{
    const QString path = QStringLiteral("mirror_details");
    return ApiHandel::getInstance().get(path, query, context, reading<MirrorOrder>(path, &readOrder, std::move(done)));
}

ApiCall OrderRemoteDataSource::uploadImage(const FormMap &form, QObject *context, Done<QString> done)
{
    // The post takes no path. "add_order_details" appears only in a DataError.
    return ApiHandel::getInstance().post(form, context,
                                  reading<QString>(QStringLiteral("add_order_details"), &readUploadedImage, std::move(done)));
}

ApiCall OrderRemoteDataSource::orderDetails(const QueryMap &query, QObject *context, Done<QString> done)
{
    const QString path = QStringLiteral("order_details");
    return ApiHandel::getInstance().get(path, query, context, reading<QString>(path, &readOrderDetails, std::move(done)));
}
