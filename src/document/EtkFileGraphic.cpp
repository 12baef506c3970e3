// Graphic records (G): texts, frame binding, a 96-byte body and the
// embedded image file. A stored image is carried unmeasured, so an image Qt
// cannot read still saves; only a changed image is measured when written.

#include "document/EtkFileRecords.h"
#include "document/MetafilePicture.h"
#include "language/Translation.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace marvolect::etkfile {

namespace {

// Length of the fixed graphic body; a stored body of another length is not reused by writeGraphic.
constexpr qint64 GraphicBodySize = 96;
// Longer embedded images are refused on write, which keeps the length within the signed 32-bit
// field it is written to.
constexpr qint64 MaxImageBytes = 134217727;

// Width and height in pixels. writeGraphic sets both to -1 to mark bytes that neither measurement
// could read.
struct PixelSize
{
    double width = 0;
    double height = 0;
};

// Size at 96 dpi of a metafile, from its header where it has one (so a
// large metafile is not played just to be measured); none when the bytes
// are no metafile with a size.
std::optional<PixelSize> metafilePixelSize(const QByteArray& bytes)
{
    const std::optional<QSizeF> mm = metafileSizeMm(bytes);
    if (!mm || !(mm->width() > 0) || !(mm->height() > 0))
        return std::nullopt;
    // Converts millimetres to 96-dpi pixels, rounded and at least 1. For example, 50.8 mm gives
    // 192, and 0.1 mm, about 0.38, gives 1.
    const auto pixels = [](double mm) { return std::max(1.0, std::round(mm / 25.4 * 96)); };
    return PixelSize{pixels(mm->width()), pixels(mm->height())};
}

std::optional<PixelSize> imagePixelSize(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, hence the copy. QImageReader::size() returns an invalid
    // size for unknown or broken data.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return PixelSize{double(size.width()), double(size.height())};
}

} // namespace

// Reads name, text, the 32-byte frame assignment, the 96-byte body, then an image flag with an
// optional length and bytes, and from version 13 scaling and options. The raw assignment and body
// are kept in source for writeGraphic.
void readGraphic(Reader& reader, EtkObject& obj, EtkSourceRecord& source, EtkDocument& doc)
{
    obj.name = reader.string();
    obj.text = reader.string();
    const QByteArrayView assignment = reader.take(32);
    source.assignmentBlock = assignment.toByteArray();
    readAssignment(obj, assignment);

    const QByteArrayView body = reader.take(GraphicBodySize);
    source.bodyBlock = body.toByteArray();
    readGeometry(obj, body, false);
    obj.printVisible = getInt(body, 88) == 0;
    obj.repeatOnSheet = getInt(body, 84) != 0;
    obj.foreground = readColor(body, 92, QColor(Qt::black));
    if (getInt(body, 68) != 0)
        warn(doc, tx("Variable Inhalte werden mit dem gespeicherten Wert angezeigt."));

    const quint8 hasImage = reader.byte();
    require(hasImage <= 1, tx("Ungültige Bildkennung in der Etikettendatei."));
    if (hasImage == 1) {
        const quint32 length = reader.uint32();
        // take() checks the length against the bytes left before copying.
        obj.imageData = reader.take(qint64(length)).toByteArray();
    }
    if (obj.imageData.isEmpty())
        warn(doc, tx("Mindestens eine Grafik enthält keine eingebetteten Bilddaten."));

    if (doc.version >= 13) {
        obj.imageScaling = reader.int32();
        obj.imageOptions = reader.int32();
        // The unsigned casts make negative values fail too: scaling must be 0 to 2 and options 0
        // to 15.
        require(quint32(obj.imageScaling) <= 2 && quint32(obj.imageOptions) <= 15,
                tx("Ungültige Grafikoptionen in der Etikettendatei."));
    }
}

void writeGraphic(QByteArray& out, const EtkObject& obj, const EtkSourceRecord* source, int frameNumber)
{
    const bool keep = source && source->bodyBlock.size() == GraphicBodySize;
    QByteArray body = keep ? source->bodyBlock : QByteArray(GraphicBodySize, '\0');
    const EtkObject* was = keep ? &source->object : nullptr;
    writeGeometry(body, obj, was, false);
    qint32 options = obj.imageOptions;

    // Only a new or changed image is measured, so an unchanged image Qt cannot decode keeps its
    // stored size fields. A new empty image gets 0 by 0, while unreadable non-empty bytes are
    // refused.
    if (!was || obj.imageData != was->imageData) {
        PixelSize size;
        bool fromMetafile = false;
        if (const std::optional<PixelSize> meta = metafilePixelSize(obj.imageData)) {
            size = *meta;
            fromMetafile = true;
        } else if (const std::optional<PixelSize> image = imagePixelSize(obj.imageData)) {
            size = *image;
        } else {
            size = {-1, -1};
        }
        if (obj.imageData.isEmpty() && (size.width < 0 || size.height < 0))
            size = {0, 0};
        require(size.width >= 0 && size.height >= 0, tx("Eine Grafik enthält ungültige Bilddaten."));
        putDouble(body, 32, size.height);
        putDouble(body, 40, size.width);
        putInt(body, 60, fromMetafile ? 1 : 0);
        // The option with value 8 is cleared for a new or changed image whose bytes do not start
        // with "BM". An unchanged image keeps its options as given.
        if (!obj.imageData.startsWith("BM"))
            options &= ~8;
    }
    if (!was || obj.text != was->text)
        putInt(body, 64, qint32(obj.text.size()));
    if (!was || obj.printVisible != was->printVisible)
        putInt(body, 88, obj.printVisible ? 0 : 1);
    // True is written as 255; the reader takes any non-zero value as true.
    if (!was || obj.repeatOnSheet != was->repeatOnSheet)
        putInt(body, 84, obj.repeatOnSheet ? 255 : 0);
    if (!was || obj.foreground != was->foreground)
        putColor(body, 92, obj.foreground);

    appendString(out, obj.name);
    appendString(out, obj.text);
    out.append(writeAssignment(obj, source, frameNumber));
    out.append(body);
    appendByte(out, obj.imageData.isEmpty() ? 0 : 1);
    if (!obj.imageData.isEmpty()) {
        require(obj.imageData.size() <= MaxImageBytes, tx("Das eingebettete Bild ist zu groß."));
        appendInt(out, qint32(obj.imageData.size()));
        out.append(obj.imageData);
    }
    // Scaling and options are appended in every case, after the optional image bytes.
    appendInt(out, obj.imageScaling);
    appendInt(out, options);
}

} // namespace marvolect::etkfile
