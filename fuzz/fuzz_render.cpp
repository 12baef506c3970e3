// Feeds arbitrary bytes through what an export does with a label file:
// reading, variable resolution, preparation (barcode encoding, image
// decoding, text fitting) and painting a small preview. None of it may
// crash, hang or leak.
//
// Each input is kept small, so that the target runs about as many inputs
// as the others: a label beyond the caps below is skipped after reading.
// The reader, the metafile player and the decoders' limits have targets or
// tests of their own; here what matters is how the parts work together.

#include "document/EtkFile.h"
#include "render/LabelRenderer.h"
#include "values/LabelVariables.h"
#include "fuzz_application.h"

#include <QBuffer>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kMaxObjects = 24;
constexpr double kMaxSideMm = 200;      // label and object sides
constexpr qsizetype kMaxTextLength = 2000;
constexpr qsizetype kMaxMetafileBytes = 64 * 1024;
constexpr qint64 kMaxPicturePixels = 512 * 512;

bool smallPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    if (!reader.canRead()) // a metafile, or no picture at all
        return bytes.size() <= kMaxMetafileBytes;
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

bool smallLabel(const marvolect::EtkDocument& document)
{
    const auto within = [](double mm) { return mm >= 0 && mm <= kMaxSideMm; };
    if (!within(document.labelWidth) || !within(document.labelHeight) || !smallPicture(document.background))
        return false;
    if (document.objects.size() + document.outsideObjects.size() > kMaxObjects)
        return false;
    for (const QList<marvolect::EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (const marvolect::EtkObject& object : *list) {
            if (!within(std::abs(object.storedWidth)) || !within(std::abs(object.storedHeight))
                || object.text.size() > kMaxTextLength || !smallPicture(object.imageData))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    marvolect::EtkDocument document;
    QString error;
    if (!marvolect::decodeEtk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), document, error))
        return 0;
    if (!smallLabel(document))
        return 0;
    // No variable folder and no database record: nothing outside the input is read.
    if (!marvolect::resolveLabelVariables(document, error, marvolect::LabelVariableOptions()))
        return 0;
    marvolect::LabelRenderer renderer(std::move(document));
    if (renderer.prepare(error, marvolect::LabelRenderer::Print))
        renderer.previewImage(96);
    return 0;
}
