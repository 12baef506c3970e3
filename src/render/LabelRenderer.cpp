// Label renderer: preparation of a resolved document and the paint entry
// points (turned page, printed label cell, editor canvas).

#include "render/LabelRenderer.h"

#include "language/Translation.h"
#include "render/LabelImage.h"
#include "render/LabelObjects.h"
#include "render/LabelText.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace marvolect {

namespace {

// `rect` in the painter's coordinates holds the whole page of a paged
// device, so clipping to it changes nothing (but for the half point by which
// the page size, kept in whole points, may outgrow the label). A PDF page
// would carry the clip path again after every change of state.
bool holdsDevicePage(const QPainter& painter, const QRectF& rect)
{
    constexpr double kPageRoundingPt = 0.5;
    const auto* device = dynamic_cast<const QPagedPaintDevice*>(painter.device());
    if (!device || painter.hasClipping() || painter.transform().type() > QTransform::TxScale)
        return false;
    const QPageLayout layout = device->pageLayout();
    const QRectF full = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    const double scale = device->logicalDpiX() / 72.0;
    const QRectF page((full.left() - paint.left()) * scale, (full.top() - paint.top()) * scale,
                      full.width() * scale, full.height() * scale);
    const double slack = kPageRoundingPt * scale;
    return device->logicalDpiX() == device->logicalDpiY()
        && painter.transform().mapRect(rect).adjusted(-slack, -slack, slack, slack).contains(page);
}

// Pictures are decoded no finer than they are drawn: at print resolution for
// printing and exports, at about screen resolution (with room for zoom) for
// the window, which keeps them while the label is open.
constexpr double kPrintPixelsPerMm = 600 / 25.4;
constexpr double kWindowPixelsPerMm = 200 / 25.4;

// What the pictures of one label may keep in all, decoded no finer than
// drawn at the output's resolution: their pixels, at four bytes each.
constexpr qint64 kLabelPicturePixels = qint64(256) * 1024 * 1024;
// What decoding the pictures of one label may go through in all, as their
// files give it, however small they are drawn: decoding takes a core about
// a second per 50 million pixels, and the pictures of a label are decoded
// on the free cores at once. Twenty photos of 16 megapixels fit.
constexpr qint64 kLabelDecodedPixels = qint64(384) * 1024 * 1024;

// A graphic whose picture the preparation decodes.
bool decodesPicture(const EtkObject& object, bool printing)
{
    return object.kind == ObjectKind::Graphic && !object.imageData.isEmpty()
        && !(printing && (object.conditionHidden || !object.printVisible));
}

// The first picture to draw whose pixels, added to those before it, pass
// one of the label's budgets (and which, in `limit`); -1 when they all fit.
// A picture counts once for each size it is drawn at, however many objects
// show it, each in a copy of its own or not: it is decoded and kept once
// for each (see decodeLabelPicture).
qsizetype pictureBeyondBudget(const QList<EtkObject>& objects, bool printing, double pixelsPerMm, qint64& limit)
{
    qint64 decoded = 0;
    qint64 kept = 0;
    QList<std::pair<QByteArray, QSize>> counted;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const EtkObject& object = objects.at(i);
        if (!decodesPicture(object, printing))
            continue;
        const LabelPictureCost cost = labelPictureCost(object, pixelsPerMm);
        const QByteArray& bytes = object.imageData;
        const bool known = std::any_of(counted.cbegin(), counted.cend(), [&](const auto& one) {
            // Copies share one buffer; other bytes of that size are compared.
            return one.second == cost.kept && one.first.size() == bytes.size()
                && (one.first.constData() == bytes.constData() || one.first == bytes);
        });
        if (!known) {
            counted.append({bytes, cost.kept});
            decoded += cost.filePixels;
            kept += cost.keptPixels;
        }
        if (decoded > kLabelDecodedPixels || kept > kLabelPicturePixels) {
            limit = decoded > kLabelDecodedPixels ? kLabelDecodedPixels : kLabelPicturePixels;
            return i;
        }
    }
    return -1;
}

// The objects whose pictures a preparation decodes before the first beyond
// the budget (-1: none is): one for each picture, or with `everySize` each
// object, since a picture several objects share is decoded once for each
// size it is drawn at.
QList<const EtkObject*> picturesToDecode(const QList<EtkObject>& objects, bool printing, qsizetype overBudget,
                                         bool everySize = false)
{
    QList<const EtkObject*> pictures;
    QList<const char*> distinct;
    for (qsizetype i = 0; i < objects.size() && (overBudget < 0 || i < overBudget); ++i) {
        const EtkObject& object = objects.at(i);
        if (!decodesPicture(object, printing) || (!everySize && distinct.contains(object.imageData.constData())))
            continue;
        distinct.append(object.imageData.constData());
        pictures.append(&object);
    }
    return pictures;
}

} // namespace

QList<QImage> LabelRenderer::decodePictures(const EtkDocument& document, Preparation mode)
{
    const bool printing = mode == Print || mode == Check;
    const double pixelsPerMm = printing ? kPrintPixelsPerMm : kWindowPixelsPerMm;
    qint64 budget = 0;
    const qsizetype overBudget = pictureBeyondBudget(document.objects, printing, pixelsPerMm, budget);
    // A preparation that decodes none looks each object's picture up at the
    // size it draws it: they must all be there (the store decodes a picture
    // asked for twice at one size once).
    return decodeLabelPictures(picturesToDecode(document.objects, printing, overBudget, true), pixelsPerMm);
}

bool LabelRenderer::pictureDrawable(const EtkObject& object, Preparation mode, bool decodeNow)
{
    const bool printing = mode == Print || mode == Check;
    if (!decodesPicture(object, printing))
        return true;
    const double pixelsPerMm = printing ? kPrintPixelsPerMm : kWindowPixelsPerMm;
    if (!decodeNow) {
        const std::optional<QImage> known = decodedLabelPicture(object, pixelsPerMm);
        return !known || !known->isNull();
    }
    return labelPictureDecodes(object, pixelsPerMm);
}

LabelRenderer::LabelRenderer(EtkDocument document)
    : m_document(std::move(document))
{
}

LabelRenderer::~LabelRenderer() = default;

void LabelRenderer::addWarning(const QString& message)
{
    if (!m_document.warnings.contains(message))
        m_document.warnings.append(message);
}

void LabelRenderer::shareObjects(const QList<EtkObject>& source)
{
    const QList<EtkObject>& own = m_document.objects;
    if (!m_texts.isEmpty() || own.size() != source.size() || own.constData() == source.constData())
        return;
    QStringList texts;
    texts.reserve(own.size());
    QList<std::pair<qsizetype, QByteArray>> pictures;
    for (qsizetype i = 0; i < own.size(); ++i) {
        const EtkObject& mine = own.at(i);
        const EtkObject& theirs = source.at(i);
        EtkObject probe = mine;
        probe.text = theirs.text;
        if (theirs.imageData.isEmpty() && mine.imageData.isEmpty()) {
            if (!(probe == theirs))
                return;
        } else {
            // A picture is compared by its data's place: comparing it byte
            // for byte for every label would cost more than sharing saves.
            // One of the label's own (taken from a record) is kept aside.
            if (mine.imageData.constData() != theirs.imageData.constData()
                || mine.imageData.size() != theirs.imageData.size())
                pictures.append({i, mine.imageData});
            EtkObject model = theirs;
            probe.imageData.clear();
            model.imageData.clear();
            if (!(probe == model))
                return;
        }
        texts.append(mine.text);
    }
    m_document.objects = source;
    m_texts = std::move(texts);
    m_pictures = std::move(pictures);
}

EtkDocument LabelRenderer::preparedDocument() const
{
    EtkDocument document = m_document;
    for (qsizetype i = 0; i < m_texts.size() && i < document.objects.size(); ++i)
        document.objects[i].text = m_texts.at(i);
    for (const auto& [index, bytes] : m_pictures) {
        if (index < document.objects.size())
            document.objects[index].imageData = bytes;
    }
    return document;
}

QList<std::pair<qsizetype, QByteArray>> LabelRenderer::takeOwnPictures(const QList<EtkObject>& source)
{
    // Objects shared with `source` keep their own pictures aside already.
    if (!m_texts.isEmpty())
        return std::exchange(m_pictures, {});
    QList<std::pair<qsizetype, QByteArray>> taken;
    QList<EtkObject>& own = m_document.objects;
    if (own.size() != source.size())
        return taken;
    for (qsizetype i = 0; i < own.size(); ++i) {
        const QByteArray& mine = std::as_const(own).at(i).imageData;
        const QByteArray& theirs = source.at(i).imageData;
        if (mine.isEmpty() || (mine.constData() == theirs.constData() && mine.size() == theirs.size()))
            continue;
        taken.append({i, mine});
        own[i].imageData = theirs;
    }
    return taken;
}

void LabelRenderer::putOwnPictures(const QList<std::pair<qsizetype, QByteArray>>& pictures)
{
    for (const auto& [index, bytes] : pictures) {
        if (!m_texts.isEmpty())
            m_pictures.append({index, bytes});
        else if (index < m_document.objects.size())
            m_document.objects[index].imageData = bytes;
    }
}

bool LabelRenderer::prepare(QString& error, Preparation mode)
{
    // A label whose objects are shared is prepared from its own texts.
    if (!m_texts.isEmpty()) {
        m_document = preparedDocument();
        m_texts.clear();
        m_pictures.clear();
    }
    m_firstError.clear();
    error.clear();
    m_painted = false;
    m_picturesPending = false;
    const bool later = m_picturesLater && (mode == Editor || mode == EditorRetry);
    const bool check = mode == Check;
    if (check)
        mode = Print;
    m_background = check ? QImage() : decodeLabelBackground(m_document);

    m_artwork.resize(m_document.objects.size());
    // A label too rich in pictures is refused before any is decoded; the
    // window shows the pictures within the budget.
    const double pixelsPerMm = mode == Print ? kPrintPixelsPerMm : kWindowPixelsPerMm;
    qint64 budget = 0;
    const qsizetype overBudget = pictureBeyondBudget(m_document.objects, mode == Print, pixelsPerMm, budget);
    const QString overBudgetMessage =
        overBudget < 0 ? QString()
                       : tx("Die Bilder des Etiketts sind zusammen zu groß (mehr als %1 Megapixel): Die Grafik „%2“ "
                            "wird nicht geladen.")
                             .arg(budget / (1024 * 1024))
                             .arg(objectDescription(m_document.objects.at(overBudget)));
    if (overBudget >= 0 && mode == Print) {
        error = overBudgetMessage;
        return false;
    }
    // A picture that is not drawn: printing stops on it; the window draws
    // the rest and warns (with the first error for a printed object).
    const auto pictureNotDrawn = [&](const QString& message, bool printed) {
        if (printed && mode == Print) {
            error = message;
            return false;
        }
        if (printed && m_firstError.isEmpty())
            m_firstError = message;
        addWarning(message);
        return true;
    };

    // Decoding is most of what a label of large pictures costs: the distinct
    // pictures to draw are decoded at once first, and the loop below finds
    // them decoded (kept while `decoded` holds them).
    const QList<const EtkObject*> pictures = picturesToDecode(m_document.objects, mode == Print, overBudget);
    const QList<QImage> decoded =
        pictures.size() > 1 && !later ? decodeLabelPictures(pictures, pixelsPerMm) : QList<QImage>();

    for (qsizetype i = 0; i < m_document.objects.size(); ++i) {
        const EtkObject& object = m_document.objects.at(i);
        Artwork& artwork = m_artwork[i];
        // Each preparation starts the object's artwork afresh.
        artwork = Artwork();

        if (mode == Print && (object.conditionHidden || !object.printVisible))
            continue;

        switch (object.kind) {
        case ObjectKind::Text: {
            // Fitting fails only where an overflow is an error.
            if (check && !(object.fit && object.fit->overflowError))
                break;
            const QSizeF box(object.storedWidth, object.storedHeight);
            const TextArea area = textFrame(object, box);
            const double size = object.textHeightMm > 0 ? object.textHeightMm : object.storedHeight;
            artwork.text = fitText(object, size, area.height, area.wrapWidth, area.lineSpacing);
            artwork.textFitted = true;
            if (mode == Print && object.fit && object.fit->overflowError && artwork.text.overflow) {
                error = tx("Der Text in „%1“ passt auch mit der kleinsten erlaubten Schrift nicht in den Rahmen.")
                            .arg(objectDescription(object));
                return false;
            }
            break;
        }
        case ObjectKind::Graphic:
            if (object.imageData.isEmpty())
                break;
            if (overBudget >= 0 && i >= overBudget) {
                pictureNotDrawn(overBudgetMessage, true);
                break;
            }
            if (later) {
                const std::optional<LabelPicture> known = knownLabelPicture(object, pixelsPerMm);
                if (!known) {
                    m_picturesPending = true;
                    break;
                }
                artwork.image = known->image;
                artwork.lossless = known->lossless;
            } else {
                const LabelPicture picture = labelPicture(object, pixelsPerMm);
                artwork.image = picture.image;
                artwork.lossless = picture.lossless;
            }
            if (!artwork.image.isNull())
                break;
            if (isLabelMetafile(object.imageData)) {
                const QString message =
                    labelMetafileTooLarge(object)
                        ? tx("Die Metadatei der Grafik „%1“ ist zu groß, um dargestellt zu werden.")
                              .arg(objectDescription(object))
                        : tx("Mindestens eine Windows-Metadatei (EMF/WMF) kann hier nicht dargestellt werden.");
                if (!pictureNotDrawn(message, object.printVisible))
                    return false;
                break;
            }
            error = tx("Die eingebettete Grafik „%1“ konnte nicht geladen werden.").arg(objectDescription(object));
            return false;
        case ObjectKind::Barcode:
            if (!prepareBarcode(object, artwork, error)) {
                if (mode != EditorRetry)
                    return false;
                if (m_firstError.isEmpty())
                    m_firstError = error;
                addWarning(error);
                artwork = Artwork();
                error.clear();
            }
            break;
        default:
            break;
        }
        if (check)
            artwork = Artwork();
    }
    if (check)
        m_artwork = QList<Artwork>();
    m_painted = !check;
    return true;
}

QSizeF LabelRenderer::sizeMm() const
{
    if (m_document.rotation % 180 == 0)
        return {m_document.pageWidth, m_document.pageHeight};
    return {m_document.pageHeight, m_document.pageWidth};
}

int LabelRenderer::objectCount() const
{
    return int(m_document.objects.size());
}

QString LabelRenderer::objectText(qint64 index) const
{
    if (index < 0 || index >= m_document.objects.size())
        return {};
    return index < m_texts.size() ? m_texts.at(index) : m_document.objects.at(index).text;
}

QStringList LabelRenderer::warnings() const
{
    return m_document.warnings;
}

void LabelRenderer::paintBackground(QPainter& painter) const
{
    if (m_background.isNull())
        return;
    const QRectF cell(m_document.firstX, m_document.firstY, m_document.labelWidth, m_document.labelHeight);
    QSizeF natural;
    if (m_background.dotsPerMeterX() > 0 && m_background.dotsPerMeterY() > 0)
        natural = QSizeF(m_background.width() * 1000.0 / m_background.dotsPerMeterX(),
                         m_background.height() * 1000.0 / m_background.dotsPerMeterY());
    else
        natural = QSizeF(m_background.width() * 25.4 / 96, m_background.height() * 25.4 / 96);

    QRectF target = cell;
    if (m_document.backgroundFit == 0) {
        target = QRectF(QPointF(), natural);
        target.moveCenter(cell.center());
    } else if (m_document.backgroundFit == 1 && natural.width() > 0 && natural.height() > 0) {
        target = QRectF(QPointF(), natural.scaled(cell.size(), Qt::KeepAspectRatio));
        target.moveCenter(cell.center());
    }
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawImage(target, m_background);
    painter.restore();
}

void LabelRenderer::paint(QPainter& painter, bool snapToDevice) const
{
    painter.save();
    // The page turned by its rotation lands in the rectangle of sizeMm.
    painter.setTransform(quarterTurn(m_document.rotation, m_document.pageWidth, m_document.pageHeight), true);
    painter.setClipRect(QRectF(0, 0, m_document.pageWidth, m_document.pageHeight), Qt::ReplaceClip);
    paintObjects(painter, false, false, AllObjects, snapToDevice ? -1 : 0, nullptr);
    painter.restore();
}

void LabelRenderer::paintLabel(QPainter& painter, const QPointF& origin, PrintObjects objects) const
{
    painter.save();
    // Every object sets the pen it draws with. Without one here, a PDF page
    // does not take down the pen again with every change of clip or
    // transform, of which a label brings several.
    painter.setPen(Qt::NoPen);
    // No change of transform that changes nothing: a PDF page takes each
    // one down with the pen again.
    const int r = (360 - (m_document.rotation % 360)) % 360;
    if (r != 0)
        painter.setTransform(quarterTurn(r, m_document.pageWidth, m_document.pageHeight), true);
    const QRectF label(0, 0, m_document.pageWidth, m_document.pageHeight);
    if (!holdsDevicePage(painter, label))
        painter.setClipRect(label, Qt::IntersectClip);
    if (!origin.isNull())
        painter.translate(origin);
    paintObjects(painter, false, false, objects, -1, nullptr);
    painter.restore();
}

void LabelRenderer::paintEditor(QPainter& painter, bool showFrames, const EditorDrag* drag) const
{
    painter.save();
    painter.setClipRect(QRectF(0, 0, m_document.pageWidth, m_document.pageHeight), Qt::ReplaceClip);
    paintObjects(painter, showFrames, true, AllObjects, m_rasterDpi, drag);
    painter.restore();
}

void LabelRenderer::paintEditorRepeated(QPainter& painter, const QPointF& offset) const
{
    painter.save();
    painter.setClipRect(QRectF(0, 0, m_document.pageWidth, m_document.pageHeight), Qt::IntersectClip);
    painter.translate(offset);
    paintObjects(painter, false, true, RepeatedObjects, m_rasterDpi, nullptr);
    painter.restore();
}

QImage LabelRenderer::previewImage(double longestSidePx) const
{
    const QSizeF size = sizeMm();
    const double longest = std::max(size.width(), size.height());
    if (!(longest > 0) || !std::isfinite(longest) || !(longestSidePx > 0) || !std::isfinite(longestSidePx))
        return {};
    const double s = std::min(longestSidePx / longest, 16.0);
    const double w = std::round(size.width() * s);
    const double h = std::round(size.height() * s);
    constexpr double maxSide = std::numeric_limits<int>::max() / 8;
    if (!(w <= maxSide) || !(h <= maxSide))
        return {};
    QImage image(std::max(1, int(w)), std::max(1, int(h)), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int dotsPerMeter = int(std::lround(1000 * s));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(s, s);
    paint(painter, false);
    painter.end();
    return image;
}

} // namespace marvolect
