// Feeds arbitrary bytes through what an export does with a label file:
// reading, variable resolution, preparation (barcode encoding, image
// decoding, text fitting) and painting a small preview. None of it may
// crash, hang or leak.

#include "document/EtkFile.h"
#include "render/LabelRenderer.h"
#include "values/LabelVariables.h"
#include "fuzz_application.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    marvolect::EtkDocument document;
    QString error;
    if (!marvolect::decodeEtk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), document, error))
        return 0;
    // No variable folder and no database record: nothing outside the input is read.
    if (!marvolect::resolveLabelVariables(document, error, marvolect::LabelVariableOptions()))
        return 0;
    marvolect::LabelRenderer renderer(std::move(document));
    if (renderer.prepare(error, marvolect::LabelRenderer::Print))
        renderer.previewImage(96);
    return 0;
}
