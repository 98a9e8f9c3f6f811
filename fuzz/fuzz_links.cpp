// The outfit catalogue file, read and applied to the catalogue, every link turned into the
// address its try-on page would load.
#include "image_provider.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const LinksFile file = LinksFile::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    static ImgProvider provider(QStringLiteral("/nonexistent"), QStringLiteral("https://example.com/tryon"));
    provider.applyLinks(file);
    for (const QString &gender : {QStringLiteral("male"), QStringLiteral("female")}) {
        provider.goToFilterPage(gender);
        for (const CatalogueEntry &entry : provider.filters())
            (void)tryOnAddress(entry.link).toString();
    }
    return 0;
}
