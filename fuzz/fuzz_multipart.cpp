// An upload to the demo back-end: the first line is the Content-Type header, the rest the body.
#include "multipart.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    const QByteArray contentType = end < 0 ? input : input.left(end);
    const QByteArray body = end < 0 ? QByteArray() : input.mid(end + 1);
    qsizetype total = 0;
    for (const demo::Part &part : demo::readMultipart(contentType, body))
        total += part.data.size();
    // The parts' contents are cut out of the body: together they are never longer than it.
    // (Names are read as UTF-8 and may grow where they are not.)
    if (total > body.size())
        __builtin_trap();
    return 0;
}
