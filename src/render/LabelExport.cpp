// Label exports: a vector PDF and a PNG preview of the page area, and a
// 300-dpi raster of chosen objects as PNG, JPEG, BMP, EMF or placeable WMF.
// Every file goes through QSaveFile, so a refused or failed export leaves an
// existing file as it was.

#include "render/LabelExport.h"

#include "document/EtkGeometry.h"
#include "language/Translation.h"
#include "render/LabelRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace marvolect {

namespace {

// Dots per inch of the PDF writer; writePdf scales the painter by it (600 / 25.4 ≈ 23.6 device
// units per mm), so painting works in millimetres.
constexpr int PdfResolution = 600;
// Pixel limits of a raster export; the preview keeps to the same total.
constexpr double MaxGraphicSide = 10000;
// The ceiling on width × height, 25 million pixels, that graphicImage enforces and writePreview's
// choice of pixels per mm keeps under.
constexpr double MaxGraphicPixels = 25'000'000;
// writePreview refuses a page whose longest side times 8 exceeds this, so 1250 mm is the longest
// page it accepts.
constexpr double MaxPreviewSide = 10000;
// The most pixels per mm the preview asks for before the pixel budget is applied.
constexpr double MaxPreviewPixelsPerMm = 16;
// Widest side a metafile's 16-bit coordinates can hold.
constexpr int MaxMetafileSide = 32767;

// The pixel count previewImage produces for a page at s pixels per mm.
double previewPixels(const QSizeF& size, double s)
{
    // Each side is rounded and kept at one pixel or more, so a 0.01 mm side at 16 px/mm (0.16)
    // still counts as 1.
    const double w = std::max(1.0, std::round(size.width() * s));
    const double h = std::max(1.0, std::round(size.height() * s));
    return w * h;
}

// ---------------------------------------------------------------------------
// Metafile writing

void putLe16(QByteArray& bytes, quint16 value)
{
    // Low byte first: 0x1234 is appended as 0x34, then 0x12.
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

// The same little-endian order over four bytes, shifting by 0, 8, 16 and 24 bits.
void putLe32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Signed coordinates are stored as their two's-complement bit pattern through the unsigned cast.
void putRect(QByteArray& bytes, qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    putLe32(bytes, quint32(left));
    putLe32(bytes, quint32(top));
    putLe32(bytes, quint32(right));
    putLe32(bytes, quint32(bottom));
}

// The raster operation passed with the stretch record in both metafile kinds.
constexpr quint32 SrcCopy = 0x00CC0020;
// Size of the BITMAPINFOHEADER, which is also counted into each stretch record's size and offsets.
constexpr qint64 DibHeaderSize = 40;

// The image as 32-bit pixels, checked against what a metafile can carry.
QImage metafilePixels(const QImage& image, const QSizeF& areaMm)
{
    // A side beyond 32767 pixels could not go into the WMF's 16-bit fields, so both writers refuse
    // it here.
    if (image.isNull() || image.width() > MaxMetafileSide || image.height() > MaxMetafileSide)
        return {};
    // Negated comparisons make a NaN side fail too; infinities are refused separately.
    if (!(areaMm.width() > 0) || !(areaMm.height() > 0) || !std::isfinite(areaMm.width())
        || !std::isfinite(areaMm.height()))
        return {};
    // 32-bit rows are width × 4 bytes, already a multiple of four, so the DIB rows need no
    // padding.
    return image.convertToFormat(QImage::Format_RGB32);
}

// BITMAPINFOHEADER of an uncompressed 32-bit DIB.
void putDibHeader(QByteArray& bytes, int width, int height, bool topDown)
{
    putLe32(bytes, quint32(DibHeaderSize));
    putLe32(bytes, quint32(width));
    // A negative height marks a top-down DIB, whose first stored row is the image's top row.
    putLe32(bytes, quint32(topDown ? -height : height));
    putLe16(bytes, 1);  // planes
    putLe16(bytes, 32); // bits per pixel
    for (int i = 0; i < 6; ++i)
        putLe32(bytes, 0); // BI_RGB, image size, resolution, colours
}

// The pixel rows in DIB order: top row first when topDown, else last row first.
void putDibBits(QByteArray& bytes, const QImage& image, bool topDown)
{
    // Only the pixels are copied, width × 4 bytes per row, whatever the scanline stride is.
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int i = 0; i < image.height(); ++i) {
        // Bottom-up order: for i = 0 this reads the image's last row.
        const int y = topDown ? i : image.height() - 1 - i;
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    }
}

// Whole multiple of 0.01 mm, half away from zero.
qint64 hundredths(double mm)
{
    // Example: 25.4 mm gives 2540.
    return std::llround(mm * 100);
}

} // namespace

QByteArray enhancedMetafileBytes(const QImage& source, const QSizeF& areaMm)
{
    const QImage image = metafilePixels(source, areaMm);
    if (image.isNull())
        return {};
    // The frame is in 0.01 mm units: a 50 mm wide area gives frameRight 5000.
    const qint64 frameRight = hundredths(areaMm.width());
    const qint64 frameBottom = hundredths(areaMm.height());
    // The frame goes into signed 32-bit fields; a larger area is refused rather than truncated.
    if (frameRight > std::numeric_limits<qint32>::max() || frameBottom > std::numeric_limits<qint32>::max())
        return {};

    // The reference device is a 300-dpi raster, so the DIB lands at its own
    // resolution: 3000 pixels on 254 mm.
    constexpr qint64 deviceMm = 254, devicePixels = 3000;
    // Integer a × b / c rounded half up. Example: frameRight 5000 gives (2·5000·3000 + 25400) /
    // 50800 = 591 device pixels, and 50 mm at 300 dpi is 590.55.
    const auto mulDiv = [](qint64 a, qint64 b, qint64 c) { return (2 * a * b + c) / (2 * c); };
    // Kept at least 1, so the inclusive bounds written below never go negative.
    const qint64 destWidth = std::max<qint64>(1, mulDiv(frameRight, devicePixels, deviceMm * 100));
    const qint64 destHeight = std::max<qint64>(1, mulDiv(frameBottom, devicePixels, deviceMm * 100));

    constexpr qint64 headerSize = 108, stretchFixed = 80, eofSize = 20;
    const qint64 bitsSize = qint64(image.width()) * image.height() * 4;
    const qint64 stretchSize = stretchFixed + DibHeaderSize + bitsSize;
    // Every record size is known before writing, so the file size can go into the header. For a
    // 591 × 591 image this is 108 + 80 + 40 + 1,397,124 + 20 = 1,397,372 bytes.
    const qint64 total = headerSize + stretchSize + eofSize;
    if (total > std::numeric_limits<qint32>::max())
        return {};

    QByteArray bytes;
    bytes.reserve(total);
    // EMR_HEADER with the pixel-format and micrometre extensions.
    putLe32(bytes, 1);
    putLe32(bytes, quint32(headerSize));
    // Bounds in device pixels, inclusive, covering the same rectangle as the stretch destination.
    putRect(bytes, 0, 0, qint32(destWidth - 1), qint32(destHeight - 1));
    putRect(bytes, 0, 0, qint32(frameRight), qint32(frameBottom));
    putLe32(bytes, 0x464D4520); // " EMF"
    putLe32(bytes, 0x00010000);
    // Must equal the final bytes.size(); each put below adds exactly the bytes counted in total.
    putLe32(bytes, quint32(total));
    putLe32(bytes, 3);  // records
    putLe16(bytes, 1);  // handles: the reserved index 0
    putLe16(bytes, 0);
    putLe32(bytes, 0);  // no description
    putLe32(bytes, 0);
    putLe32(bytes, 0);  // no palette
    // Reference device in pixels, then in millimetres: 3000 px on 254 mm is 300 dpi, the same rate
    // as GraphicPixelsPerMm.
    putLe32(bytes, quint32(devicePixels));
    putLe32(bytes, quint32(devicePixels));
    putLe32(bytes, quint32(deviceMm));
    putLe32(bytes, quint32(deviceMm));
    putLe32(bytes, 0);  // no pixel format
    putLe32(bytes, 0);
    putLe32(bytes, 0);  // no OpenGL
    // The same device size in micrometres, 254,000 each way.
    putLe32(bytes, quint32(deviceMm * 1000));
    putLe32(bytes, quint32(deviceMm * 1000));

    // EMR_STRETCHDIBITS
    putLe32(bytes, 81);
    // The record covers its 80 fixed bytes, the DIB header and the bits; the offsets below count
    // from the record's start.
    putLe32(bytes, quint32(stretchSize));
    putRect(bytes, 0, 0, qint32(destWidth - 1), qint32(destHeight - 1));
    putLe32(bytes, 0); // xDest
    putLe32(bytes, 0); // yDest
    putLe32(bytes, 0); // xSrc
    putLe32(bytes, 0); // ySrc
    putLe32(bytes, quint32(image.width()));
    putLe32(bytes, quint32(image.height()));
    putLe32(bytes, quint32(stretchFixed));
    putLe32(bytes, quint32(DibHeaderSize));
    // The bits follow the 40-byte header, 120 bytes into the record.
    putLe32(bytes, quint32(stretchFixed + DibHeaderSize));
    putLe32(bytes, quint32(bitsSize));
    putLe32(bytes, 0); // DIB_RGB_COLORS
    putLe32(bytes, SrcCopy);
    // The destination is the area at 300 dpi, so an image rendered at GraphicPixelsPerMm is drawn
    // at nearly its own size.
    putLe32(bytes, quint32(destWidth));
    putLe32(bytes, quint32(destHeight));
    // Top-down, so the rows are written in QImage's own order.
    putDibHeader(bytes, image.width(), image.height(), true);
    putDibBits(bytes, image, true);

    // EMR_EOF
    putLe32(bytes, 14);
    putLe32(bytes, quint32(eofSize));
    putLe32(bytes, 0);
    // With no palette, its offset points just past these fields; the last word repeats the record
    // size.
    putLe32(bytes, 16);
    putLe32(bytes, quint32(eofSize));
    return bytes;
}

QByteArray placeableMetafileBytes(const QImage& source, const QSizeF& areaMm)
{
    const QImage image = metafilePixels(source, areaMm);
    if (image.isNull())
        return {};
    const double width = areaMm.width(), height = areaMm.height();
    // 32767 × 25.4: the longer side stays within 16-bit units, at most 0.01 mm each.
    const double unitsPerInch = std::min(std::floor(832281.8 / std::max(width, height)), 2540.0);
    // Reached only when the longer side exceeds 832281.8 mm, where even one unit per inch would
    // overflow.
    if (!(unitsPerInch >= 1))
        return {};
    const auto units = [&](double mm) {
        // Each side is clamped to 1..32767 units.
        return quint16(std::min<qint64>(std::max<qint64>(std::llround(mm * unitsPerInch / 25.4), 1), MaxMetafileSide));
    };

    // The 22-byte placeable header: key, handle, bounding box in units, units per inch, a reserved
    // word and then the checksum.
    QByteArray header;
    putLe32(header, 0x9AC6CDD7);
    putLe16(header, 0); // handle
    putLe16(header, 0); // left
    putLe16(header, 0); // top
    putLe16(header, units(width));
    putLe16(header, units(height));
    // Whole and at most 2540, so the value fits in 16 bits.
    putLe16(header, quint16(unitsPerInch));
    putLe32(header, 0);
    quint16 checksum = 0;
    // The checksum XORs the ten little-endian 16-bit words before it, the first 20 bytes.
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(uchar(header.at(i)) | uchar(header.at(i + 1)) << 8);
    putLe16(header, checksum);

    constexpr qint64 metaHeaderWords = 9, mapModeWords = 4, windowExtWords = 5, eofWords = 3;
    const qint64 bitsSize = qint64(image.width()) * image.height() * 4;
    // Stretch record length in 16-bit words: 28 bytes of fields plus the DIB header and the bits.
    // All three are even, so halving is exact.
    const qint64 stretchWords = (28 + DibHeaderSize + bitsSize) / 2;
    const qint64 totalWords = metaHeaderWords + mapModeWords + windowExtWords + stretchWords + eofWords;
    // The limit counts bytes, including the 22-byte placeable header, which totalWords leaves out.
    if (2 * totalWords + header.size() > std::numeric_limits<qint32>::max())
        return {};

    QByteArray bytes = header;
    bytes.reserve(header.size() + 2 * totalWords);
    // META_HEADER: memory metafile, version 3.0.
    putLe16(bytes, 1);
    putLe16(bytes, quint16(metaHeaderWords));
    putLe16(bytes, 0x0300);
    putLe32(bytes, quint32(totalWords));
    putLe16(bytes, 0); // objects
    // The largest record, the stretch, in words.
    putLe32(bytes, quint32(stretchWords));
    putLe16(bytes, 0);

    // META_SETMAPMODE MM_ANISOTROPIC
    putLe32(bytes, quint32(mapModeWords));
    putLe16(bytes, 0x0103);
    putLe16(bytes, 8);
    // META_SETWINDOWEXT: height, then width.
    putLe32(bytes, quint32(windowExtWords));
    putLe16(bytes, 0x020C);
    // The window is the image in pixels; the stretch below fills it exactly, and the placeable
    // header's box gives its size in units.
    putLe16(bytes, quint16(image.height()));
    putLe16(bytes, quint16(image.width()));

    // META_STRETCHDIB over the whole window.
    putLe32(bytes, quint32(stretchWords));
    putLe16(bytes, 0x0F43);
    putLe32(bytes, SrcCopy);
    putLe16(bytes, 0); // DIB_RGB_COLORS
    putLe16(bytes, quint16(image.height())); // source height
    putLe16(bytes, quint16(image.width()));  // source width
    putLe16(bytes, 0);                       // ySrc
    putLe16(bytes, 0);                       // xSrc
    putLe16(bytes, quint16(image.height())); // destination height
    putLe16(bytes, quint16(image.width()));  // destination width
    putLe16(bytes, 0);                       // yDest
    putLe16(bytes, 0);                       // xDest
    // A positive height makes a bottom-up DIB, so the rows are written last row first.
    putDibHeader(bytes, image.width(), image.height(), false);
    putDibBits(bytes, image, false);

    // META_EOF
    putLe32(bytes, quint32(eofWords));
    putLe16(bytes, 0);
    return bytes;
}

namespace {

// Exports are made in memory and written in one go: a failing disk then
// reaches no encoder (libpng would print its own line), and the message
// names the file.
bool saveBytes(const QString& path, const QByteArray& bytes, QString& error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves the old file as it was.
    QSaveFile file(path);
    // A short write counts as a failure, as does a failed commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = tx("Die Datei „%1“ konnte nicht gespeichert werden: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool LabelRenderer::writePdf(const QString& path, QString& error) const
{
    // An error recorded on this renderer earlier is returned instead of exporting.
    if (!m_firstError.isEmpty()) {
        error = m_firstError;
        return false;
    }
    // The PDF is built in memory. The inner scope ends the painter, the writer and the buffer
    // before the bytes go to disk.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(tx("Marvolect Vyx – Etikett"));
        writer.setCreator(QStringLiteral("MarvolectVyx-Qt"));
        writer.setResolution(PdfResolution);

        const QSizeF size = sizeMm();
        // ExactMatch keeps the document's own page size instead of a nearby standard one.
        const QPageSize pageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        const QPageLayout layout(pageSize, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter,
                                 QMarginsF());
        // Qt sets pages in whole points; a side below one point would make a
        // page without area.
        if (!pageSize.isValid() || pageSize.sizePoints().isEmpty() || !writer.setPageLayout(layout)) {
            error = tx("Das gespeicherte Seitenformat wird vom PDF-Exporter nicht unterstützt.");
            return false;
        }
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = tx("Die PDF-Ausgabe konnte nicht gestartet werden.");
            return false;
        }
        const double scale = writer.resolution() / 25.4;
        painter.scale(scale, scale);
        paint(painter, true);
        // end() completes the PDF in the buffer; when it fails, the output is incomplete and
        // nothing is saved.
        if (!painter.end()) {
            error = tx("Die PDF-Ausgabe konnte nicht abgeschlossen werden.");
            return false;
        }
    }
    return saveBytes(path, bytes, error);
}

bool LabelRenderer::writePreview(const QString& path, QString& error) const
{
    if (!m_firstError.isEmpty()) {
        error = m_firstError;
        return false;
    }
    const QSizeF size = sizeMm();
    const double longest = std::max(size.width(), size.height());
    // The negated form also refuses a NaN size.
    if (!(8 * longest <= MaxPreviewSide)) {
        error = tx("Die Seite ist zu groß für die PNG-Vorschau.");
        return false;
    }
    // A large page gets fewer pixels per millimetre rather than more than the
    // graphic export's pixel budget.
    double longestPx = MaxPreviewSide;
    // For a page without area, longestPx keeps the full 10000.
    if (size.width() > 0 && size.height() > 0) {
        double s = std::min(MaxPreviewSide / longest, MaxPreviewPixelsPerMm);
        // Example: a 1000 × 1000 mm page. s = min(10, 16) = 10 gives 100 million pixels, over
        // budget. sqrt(25M / 1M) = 5 gives 5000 × 5000, exactly the budget, so the loop does not
        // run and longestPx becomes 5000.
        if (previewPixels(size, s) > MaxGraphicPixels) {
            s = std::sqrt(MaxGraphicPixels / (size.width() * size.height()));
            // Rounding a side up can push the product over the budget; tiny shrinking steps undo
            // that, 64 at most.
            for (int i = 0; i < 64 && previewPixels(size, s) > MaxGraphicPixels; ++i)
                s *= 0.9999;
            longestPx = s * longest;
        }
    }
    const QImage image = previewImage(longestPx);
    if (image.isNull()) {
        error = tx("Die PNG-Vorschau konnte nicht angelegt werden.");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = tx("Die PNG-Vorschau konnte nicht gespeichert werden.");
        return false;
    }
    return saveBytes(path, bytes, error);
}

QImage LabelRenderer::graphicImage(const QList<int>& selection, bool selectionOnly, QString& error,
                                   QSizeF* areaSize) const
{
    // The copy keeps the document's settings and gets only the objects chosen below.
    EtkDocument copy = m_document;
    copy.objects.clear();

    QRectF area;
    bool taken = false;
    for (qsizetype i = 0; i < m_document.objects.size(); ++i) {
        const EtkObject& object = m_document.objects.at(i);
        if (object.kind == ObjectKind::Frame)
            continue;
        // Selection entries are positions in m_document.objects. Without selectionOnly, objects
        // hidden from print are left out.
        if (selectionOnly ? !selection.contains(int(i)) : !object.printVisible)
            continue;
        QRectF extent = etkObjectExtent(object);
        // Example: a horizontal 40 mm line with a 0.5 mm stroke has a 40 × 0 extent. It becomes 40
        // × 0.5 around the same centre, so thin objects still add area.
        const double minimum = object.kind == ObjectKind::Shape ? std::max(object.strokeMm, 0.1) : 0.1;
        const QPointF centre = extent.center();
        extent.setWidth(std::max(extent.width(), minimum));
        extent.setHeight(std::max(extent.height(), minimum));
        extent.moveCenter(centre);
        area = taken ? area.united(extent) : extent;
        taken = true;
        EtkObject visible = object;
        // The copy marks every taken object print-visible, including selected objects that were
        // hidden.
        visible.printVisible = true;
        copy.objects.append(visible);
    }
    if (!taken) {
        if (selectionOnly) {
            error = tx("Die Auswahl enthält keine exportierbaren Grafikobjekte.");
            return {};
        }
        // With nothing printable outside selection mode, the label's own rectangle is exported.
        area = QRectF(m_document.firstX, m_document.firstY, m_document.labelWidth, m_document.labelHeight);
    }
    for (EtkObject& object : copy.objects) {
        // The area's top-left corner becomes the copy's origin.
        object.x -= area.x();
        object.y -= area.y();
    }
    // A printed background stays where it was relative to the objects.
    copy.firstX -= area.x();
    copy.firstY -= area.y();

    // 300 / 25.4 ≈ 11.81 px per mm, so 100 × 60 mm gives about 1181 × 709 px, and a side can reach
    // about 846.7 mm.
    const double px = area.width() * GraphicPixelsPerMm;
    const double py = area.height() * GraphicPixelsPerMm;
    // Negated comparisons make NaN sizes fail as well.
    if (!(area.width() > 0) || !(area.height() > 0) || !std::isfinite(px) || !std::isfinite(py)
        || !(px <= MaxGraphicSide) || !(py <= MaxGraphicSide) || !(px * py <= MaxGraphicPixels)) {
        error = tx("Der Grafikbereich ist für einen Export mit 300 dpi zu groß.");
        return {};
    }

    copy.pageWidth = area.width();
    copy.pageHeight = area.height();
    // The new page is exactly the area, unrotated.
    copy.rotation = 0;
    LabelRenderer renderer(std::move(copy));
    if (!renderer.prepare(error, Print))
        return {};
    // The longer side of the area in pixels sets the image size.
    QImage image = renderer.previewImage(std::max(px, py));
    if (image.isNull()) {
        error = tx("Die Exportgrafik konnte nicht angelegt werden.");
        return {};
    }
    // Set only on success: the area in mm that the metafile writers use as physical size.
    if (areaSize)
        *areaSize = area.size();
    return image;
}

bool LabelRenderer::writeGraphic(const QString& path, const QList<int>& selection, bool selectionOnly,
                                 QString& error) const
{
    // The suffix alone picks the format, case-insensitively: "photo.JPG" becomes "jpeg", the name
    // Qt's writer knows.
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    const bool metafile = format == "emf" || format == "wmf";
    // Raster formats also need a Qt image writer; metafiles come from the writers in this file.
    const bool raster = (format == "png" || format == "bmp" || format == "jpeg")
                        && QImageWriter::supportedImageFormats().contains(format);
    // Checked before rendering, so an unknown suffix costs no render.
    if (!metafile && !raster) {
        error = tx("Die Dateiendung gehört zu keinem verfügbaren Grafikformat.");
        return false;
    }

    QSizeF area;
    const QImage image = graphicImage(selection, selectionOnly, error, &area);
    if (image.isNull())
        return false;

    QByteArray bytes;
    if (raster) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (format == "jpeg")
            writer.setQuality(90);
        if (!writer.write(image)) {
            // The writer's own message is passed on.
            error = writer.errorString();
            return false;
        }
    } else {
        // The area from graphicImage sets the metafile's physical size.
        bytes = format == "emf" ? enhancedMetafileBytes(image, area) : placeableMetafileBytes(image, area);
        if (bytes.isEmpty()) {
            error = tx("Die Windows-Metadatei konnte nicht geschrieben werden.");
            return false;
        }
    }
    return saveBytes(path, bytes, error);
}

QStringList LabelRenderer::graphicNameFilters()
{
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    // PNG is always listed; JPEG is listed under either name Qt may report for it.
    QStringList filters{tx("PNG (*.png)")};
    if (formats.contains("jpeg") || formats.contains("jpg"))
        filters << tx("JPEG (*.jpg *.jpeg)");
    if (formats.contains("bmp"))
        filters << tx("Bitmap (*.bmp)");
    // Both metafile kinds are always offered, since writeGraphic writes them itself.
    filters << tx("Enhanced Metafile (*.emf)") << tx("Windows Metafile (*.wmf)");
    return filters;
}

} // namespace marvolect
