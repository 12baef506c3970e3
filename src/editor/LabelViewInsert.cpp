// New objects, the one insertion path for copies, and graphic files turned
// into embedded pictures.

#include "editor/LabelView.h"

#include "document/EmfWriter.h"
#include "document/EtkLayout.h"
#include "document/RegularFile.h"
#include "editor/BusyWork.h"
#include "editor/EditorGeometry.h"
#include "editor/ObjectGraphics.h"
#include "editor/ObjectKeys.h"
#include "editor/PreviewUrl.h"
#include "language/Translation.h"
#include "render/LabelImage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// Items this small (or smaller) have no room for the 16 px margins.
constexpr double kMinimumItemSize = 32;
// Files above 128 MiB are refused before any decoding.
constexpr qint64 kMaxGraphicFileBytes = qint64(128) * 1024 * 1024;
constexpr double kDefaultPixelsPerMm = 3.7795275590551185; // 96 per inch
// The character width of every new text, in percent.
constexpr double kNewTextWidthPercent = 70;

// Raster covers everything the metafile tests below do not match; QImageReader then decides
// whether it can read it.
enum class GraphicFile { Raster, Emf, PlaceableWmf, RawWmf };

// Judges only the leading bytes, read as little-endian words, and never the file name.
GraphicFile graphicFileKind(const QByteArray& bytes)
{
    // The tests below read at least the first four bytes, so anything shorter goes straight to the
    // raster path.
    if (bytes.size() < 4)
        return GraphicFile::Raster;
    const auto u32 = [&](qsizetype offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); };
    const auto u16 = [&](qsizetype offset) { return qFromLittleEndian<quint16>(bytes.constData() + offset); };
    // This test also reads a word at offset 40, so it needs at least 44 bytes.
    if (bytes.size() >= 44 && u32(0) == 1 && u32(40) == 0x464D4520u)
        return GraphicFile::Emf;
    if (u32(0) == 0x9AC6CDD7u)
        return GraphicFile::PlaceableWmf;
    // The first word may hold either of two values, and the second word must be 9.
    if ((u16(0) == 1 || u16(0) == 2) && u16(2) == 9)
        return GraphicFile::RawWmf;
    return GraphicFile::Raster;
}

char letterOf(ObjectKind kind)
{
    // Only texts and barcodes have a field letter; every other kind yields 0.
    return kind == ObjectKind::Text ? 'T' : kind == ObjectKind::Barcode ? 'B' : 0;
}

// Whether the copies fit the file format's limits next to the document's objects.
bool withinLimits(const EtkDocument& document, const QList<EtkObject>& copies)
{
    // The total counts the document's objects plus the copies. Outside objects are counted only in
    // the per-kind limit below.
    if (copies.size() + document.objects.size() > etkMaxObjects)
        return false;
    // One counter per kind, across objects, outside objects and copies. Kind values outside 0 to 4
    // are not counted.
    std::array<int, 5> perKind{};
    for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects, &copies}) {
        for (const EtkObject& object : *list) {
            const int kind = int(object.kind);
            // Fails as soon as any kind passes its limit.
            if (kind >= 0 && kind < int(perKind.size()) && ++perKind[kind] > etkMaxObjectsPerKind)
                return false;
        }
    }
    return true;
}

void detachFromFrames(EtkObject& object)
{
    // Clears every frame link, the frame number and the object number, so no copy keeps its
    // source's place or frame.
    object.frameIndex = 0;
    object.framePlacement = QRectF();
    object.frameOffsetMm = 0;
    object.savedBounds.reset();
    object.frameNumber = 0;
    object.number = 0;
}

// A graphic's picture as a PNG data URL fitting 440 x 300; empty when it
// cannot be drawn.
QUrl graphicPreview(const EtkObject& graphic)
{
    const QImage picture = decodeLabelImage(graphic);
    // An undecodable picture yields an empty URL, which the callers return unchanged.
    if (picture.isNull())
        return {};
    // Example: KeepAspectRatio turns a 1000 x 500 picture into 440 x 220.
    return asPreviewUrl(picture.scaled(440, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

QString kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return tx("Text");
    case ObjectKind::Barcode: return tx("Barcode");
    case ObjectKind::Graphic: return tx("Grafik");
    case ObjectKind::Shape: return tx("Zeichenobjekt");
    case ObjectKind::Frame: return tx("Formatierungsrahmen");
    }
    return {};
}

bool embedRasterImage(const QImage& image, EtkObject& object)
{
    // The pixel count is taken in 64 bits so width times height cannot overflow int.
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxGraphicPixels)
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    object.imageData = std::move(png);
    // The data is PNG now, so the BMP flag is cleared.
    object.imageOptions &= ~kBmpImageFlag;
    return true;
}

bool LabelView::readGraphic(const QUrl& source, EtkObject& graphic)
{
    if (!source.isLocalFile()) {
        setStatus(tx("Bitte eine lokale Bilddatei auswählen."), true);
        return false;
    }
    const QString path = source.toLocalFile();
    const QString tooLarge = tx("Die Bilddatei ist zu groß oder wird nicht unterstützt.");
    QByteArray bytes;
    // A folder, FIFO or device is refused without being read; so is a file
    // beyond the limit, which would otherwise reach the image decoder whole.
    if (readRegularFile(path, kMaxGraphicFileBytes, bytes) != RegularFileRead::Ok) {
        setStatus(tooLarge, true);
        return false;
    }
    // Works on a copy, so `graphic` stays untouched on every failure and is replaced only at the
    // end.
    EtkObject result = graphic;
    const GraphicFile kind = graphicFileKind(bytes);
    if (kind != GraphicFile::Raster) {
        // A raw WMF is converted to an enhanced metafile; EMF and placeable WMF bytes are stored
        // as read.
        QByteArray picture = kind == GraphicFile::RawWmf ? enhancedMetafileFromWmf(bytes) : bytes;
        if (picture.isEmpty()) {
            setStatus(tx("Die Metadatei konnte nicht gelesen werden."), true);
            return false;
        }
        result.imageData = std::move(picture);
        result.imageOptions &= ~kBmpImageFlag;
        // Decoding once here refuses a metafile the label could not draw.
        if (decodeLabelImage(result).isNull()) {
            setStatus(tx("Die Metadatei kann nicht dargestellt werden."), true);
            return false;
        }
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the file, so photos are embedded upright.
        reader.setAutoTransform(true);
        // size() reads only the header, so an oversized picture is refused before decoding. An
        // unknown size gives negative sides and is refused too.
        const QSize size = reader.size();
        if (size.width() < 0 || size.height() < 0 || qint64(size.width()) * size.height() > kMaxGraphicPixels) {
            setStatus(tooLarge, true);
            return false;
        }
        // A photo takes seconds to decode and write as PNG; its picture is
        // decoded once more for the label's preview while the work runs.
        bool embedded = false;
        // The file's byte count is passed to runWhileBusy as the size of the work.
        runWhileBusy(bytes.size(), [&] {
            embedded = embedRasterImage(reader.read(), result);
            if (embedded)
                decodeLabelImage(result);
        });
        if (!embedded) {
            setStatus(tx("Die Bilddatei konnte nicht eingebettet werden."), true);
            return false;
        }
    }
    // The source path, in native separators, becomes the graphic's text.
    result.text = QDir::toNativeSeparators(path);
    graphic = std::move(result);
    return true;
}

bool LabelView::createObject(int kind, const QUrl& image, std::optional<QPointF> position)
{
    // 0 to 4 are the five kinds the switch below handles.
    if (!m_renderer || kind < 0 || kind > 4)
        return false;
    EtkObject object;
    object.kind = ObjectKind(kind);
    object.label = kindName(object.kind);
    object.fontFamily = QStringLiteral("Arial");
    QSizeF size(5, 5);
    switch (object.kind) {
    case ObjectKind::Text:
        // A new text copies the last text's style. Its box height follows the text height with at
        // least 1 mm, so a 4 mm text gets a 30 x 4 box.
        if (const std::optional<EtkObject>& t = lastTextTemplate) {
            object.fontFamily = t->fontFamily;
            object.foreground = t->foreground;
            object.bold = t->bold;
            object.italic = t->italic;
            object.underline = t->underline;
            object.strikeout = t->strikeout;
            object.textHeightMm = t->textHeightMm;
            // A stretch belongs to its text and its box: a new text starts unstretched.
            object.textWidthPercent = kNewTextWidthPercent;
            object.textLineSpacingPercent = t->textLineSpacingPercent;
            object.textFontWeight = t->textFontWeight;
            size = QSizeF(30, std::max(t->textHeightMm, 1.0));
        } else {
            object.textHeightMm = 3;
            object.textWidthPercent = kNewTextWidthPercent;
            object.textLineSpacingPercent = 10;
            size = QSizeF(30, 3);
        }
        break;
    case ObjectKind::Barcode:
        if (const std::optional<EtkObject>& t = lastBarcodeTemplate) {
            object.fontFamily = t->fontFamily;
            object.foreground = t->foreground;
            object.barcodeType = t->barcodeType;
            object.barcodeDisplay = t->barcodeDisplay;
            object.barcodeTextAlign = t->barcodeTextAlign;
            object.barcodeTextWidthMode = t->barcodeTextWidthMode;
            object.barcodeTextSpacing = t->barcodeTextSpacing;
            object.barcodeRenderingMode = t->barcodeRenderingMode;
            object.barcodeCheckDigit = t->barcodeCheckDigit;
            object.barcodeTextHeightMm = t->barcodeTextHeightMm;
        } else {
            object.barcodeType = 1;
            object.barcodeDisplay = 2;
            object.barcodeTextHeightMm = 2.5;
        }
        // Every new barcode is 30 x 20 mm, with or without a template.
        size = QSizeF(30, 20);
        break;
    case ObjectKind::Graphic: {
        if (!readGraphic(image, object))
            return false;
        object.label = QFileInfo(image.toLocalFile()).completeBaseName();
        object.imageScaling = 0;
        const QImage picture = decodeLabelImage(object);
        if (picture.isNull()) {
            size = QSizeF(25, 20);
        } else {
            // Example: 11811 dots per meter gives 11.811 px/mm, so a 1181 px wide picture becomes
            // 100 mm wide.
            double perMm = picture.dotsPerMeterX() / 1000.0;
            // Written as !(perMm > 0) so that NaN also falls back to the default.
            if (!(perMm > 0))
                perMm = kDefaultPixelsPerMm;
            size = QSizeF(picture.width() / perMm, picture.height() / perMm);
        }
        break;
    }
    // Shapes keep the 5 x 5 mm default size.
    case ObjectKind::Shape: object.strokeMm = 0.5; break;
    case ObjectKind::Frame:
        object.strokeMm = 0.2;
        object.foreground = QColor(Qt::lightGray);
        // Frames are drawn in light gray and are not printed.
        object.printVisible = false;
        break;
    }
    const EtkDocument& document = m_currentState.document;
    // Each side is clamped on its own, so a 100 x 50 mm picture on a 60 x 40 mm label becomes 60 x
    // 40 and loses its proportions.
    object.width = object.storedWidth = std::min(size.width(), document.labelWidth);
    object.height = object.storedHeight = std::min(size.height(), document.labelHeight);
    // The default position is 3 mm into the first label, or less when the object nearly fills it:
    // a 58 mm object on a 60 mm label is placed 2 mm in.
    const QPointF at = position.value_or(
        QPointF(document.firstX + std::min(document.labelWidth - object.width, 3.0),
                document.firstY + std::min(document.labelHeight - object.height, 3.0)));
    // New objects take the same path as pasted copies, with sameDocument false.
    return insertCopies({object}, at, false);
}

bool LabelView::addObject(int kind, const QUrl& image)
{
    return createObject(kind, image);
}

bool LabelView::addObjectAt(int kind, const QUrl& image, double x, double y)
{
    // Views at or below 32 px have no room for the page, so drops are refused.
    if (!m_renderer || width() <= kMinimumItemSize || height() <= kMinimumItemSize)
        return false;
    bool invertible = false;
    // Maps the view point to page coordinates. A transform that cannot be inverted, or a point off
    // the page, refuses the drop.
    const QTransform inverse = pageTransform().inverted(&invertible);
    const QPointF point = inverse.map(QPointF(x, y));
    if (!invertible || !pageBounds().contains(point))
        return false;
    return createObject(kind, image, point);
}

bool LabelView::insertCopies(QList<EtkObject> objects, QPointF position, bool sameDocument)
{
    // A NaN or infinite position would reach std::clamp below and is refused first.
    if (objects.isEmpty() || !m_renderer || !std::isfinite(position.x()) || !std::isfinite(position.y()))
        return false;
    EtkDocument document = m_currentState.document;
    if (!withinLimits(document, objects)) {
        setStatus(tx("Die maximale Objektzahl des ETK-Formats ist erreicht."), true);
        return false;
    }

    // The union of the grown extents; the first extent starts it, since the rectangle is still
    // null then.
    QRectF bounds;
    for (const EtkObject& object : objects) {
        const QRectF extent = grownExtent(object);
        bounds = bounds.isNull() ? extent : (bounds | extent);
    }
    // Keeps the whole group on the page. Example: page 210 wide, group 50 wide, x 200 gives 160. A
    // group wider than the page goes to 0.
    const QPointF target(std::clamp(position.x(), 0.0, std::max(document.pageWidth - bounds.width(), 0.0)),
                         std::clamp(position.y(), 0.0, std::max(document.pageHeight - bounds.height(), 0.0)));
    // One offset for all copies keeps their layout relative to each other.
    const QPointF offset = target - bounds.topLeft();

    // The unmoved originals keep the old numbers and frame links that the mapping below needs.
    const QList<EtkObject> sources = objects;
    const int first = int(document.objects.size());
    QList<int> inserted;
    for (EtkObject& copy : objects) {
        copy.x += offset.x();
        copy.y += offset.y();
        detachFromFrames(copy);
        inserted.append(int(document.objects.size()));
        document.objects.append(copy);
    }
    // The copies' numbers are read only after this call, which the renumbering map below relies
    // on.
    updateEtkLayout(document);

    // References within the group follow the copies; outside ones stay only
    // inside the same document.
    QHash<QString, qint32> renumbered;
    // Maps each source's field key to its copy's number. Example: a text T3 copied as T7 makes a
    // copy field pointing at T3 point at T7.
    for (int i = 0; i < sources.size(); ++i) {
        const QString key = fieldKey(letterOf(sources.at(i).kind), sources.at(i).number);
        if (!key.isEmpty())
            renumbered.insert(key, document.objects.at(first + i).number);
    }
    for (int i = 0; i < sources.size(); ++i) {
        EtkObject& copy = document.objects[first + i];
        for (EtkCopyField& slot : copy.copyFields) {
            // Slots numbered below 1 refer to nothing and are skipped.
            if (slot.number < 1)
                continue;
            const auto it = renumbered.constFind(fieldKey(slot));
            if (it != renumbered.constEnd())
                slot.number = it.value();
            else if (!sameDocument)
                slot.number = 0;
        }
        detachMissingEtkCopySources(document, copy);
    }

    // A copy stays in its frame only when the frame came along.
    for (int i = 0; i < sources.size(); ++i) {
        const EtkObject& source = sources.at(i);
        if (source.frameIndex <= 0)
            continue;
        // Looks for the source's frame among the copied objects by its frame number.
        const auto frame = std::find_if(sources.cbegin(), sources.cend(), [&](const EtkObject& o) {
            return o.kind == ObjectKind::Frame && o.frameNumber == source.frameIndex;
        });
        if (frame == sources.cend())
            continue;
        EtkObject& copy = document.objects[first + i];
        // The copy points at the new number of the frame's copy, which has the same offset from
        // `first`.
        copy.frameIndex = document.objects.at(first + int(frame - sources.cbegin())).frameNumber;
        copy.frameAlignment = source.frameAlignment;
        copy.framePlacement = source.framePlacement;
        copy.frameOffsetMm = source.frameOffsetMm;
    }
    // commit gets the new objects' indices, in the place where replaceImage passes the current
    // selection.
    return commit(std::move(document), inserted);
}

bool LabelView::replaceImage(const QUrl& source)
{
    const int index = selectedIndex();
    // Acts only when exactly one graphic is selected; selectedIndex is negative otherwise.
    if (!m_renderer || index < 0 || m_currentState.document.objects.at(index).kind != ObjectKind::Graphic)
        return false;
    EtkDocument document = m_currentState.document;
    // On failure the edited copy is thrown away, so the label stays unchanged.
    if (!readGraphic(source, document.objects[index]))
        return false;
    return commit(std::move(document), m_currentState.selectedIndices);
}

QUrl LabelView::selectedGraphicPreview() const
{
    const int index = selectedIndex();
    if (!m_renderer || index < 0 || m_currentState.document.objects.at(index).kind != ObjectKind::Graphic)
        return {};
    return graphicPreview(m_currentState.document.objects.at(index));
}

QUrl LabelView::graphicFilePreview(const QUrl& source)
{
    // A probe object gets the same checks and status messages as an insert but never enters the
    // label.
    EtkObject probe;
    probe.kind = ObjectKind::Graphic;
    if (!readGraphic(source, probe))
        return {};
    return graphicPreview(probe);
}

} // namespace marvolect
