// Feeds arbitrary bytes to the label-file reader (as the object clipboard
// does) and writes back whatever loads: neither may crash, hang or leak.

#include "document/EtkFile.h"
#include "fuzz_application.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    marvolect::EtkDocument document;
    QString error;
    if (marvolect::decodeEtk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), document, error)) {
        QByteArray bytes;
        marvolect::encodeEtk(document, bytes, error);
    }
    return 0;
}
