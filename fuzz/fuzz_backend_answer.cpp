// A back-end answer as the client reads it: the body decoded by its content type, then
// either each endpoint's reader (down to the image key of an upload) or the error readers
// down to the console line.
#include "api.h"
#include "order_provider.h"
#include "remote.h"

#include <array>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::array<const char *, 4> types{"application/json", "application/json; charset=utf-8", "text/html", ""};
    static const std::array<int, 8> codes{200, 200, 201, 400, 404, 422, 500, 502};
    const QString contentType = QString::fromLatin1(types[data[0] % types.size()]);
    const int status = codes[data[1] % codes.size()];
    const QByteArray raw(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QString parseError;
    const ApiResponse response{status, ApiHandel::decodeBody(raw, contentType, &parseError), QStringLiteral("mirror_details"), raw};
    if (!parseError.isEmpty())
        return 0;
    QString error;
    if (const auto order = OrderRemoteDataSource::readOrder(response, &error))
        (void)order->describe();
    if (const auto image = OrderRemoteDataSource::readUploadedImage(response, &error))
        (void)OrderProvider::imageKey(*image);
    (void)OrderRemoteDataSource::readOrderDetails(response, &error);
    if (const auto apiError = ApiHandel::toApiError(response))
        (void)apiError->describe();
    (void)jsonMemberOrder(raw, QStringLiteral("message"));
    return 0;
}
