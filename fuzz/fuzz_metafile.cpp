// Feeds arbitrary bytes to the metafile player and draws whatever plays:
// embedded EMF and WMF pictures come from label files.

#include "document/MetafilePicture.h"
#include "fuzz_application.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto picture = marvolect::readMetafile(bytes))
        marvolect::rasterizeMetafile(*picture, QSize(64, 48));
    return 0;
}
