// Copy, duplicate and paste of objects through the object clipboard and the
// system clipboard, and the format painter.

#include "editor/LabelView.h"

#include "document/EtkFile.h"
#include "editor/ObjectClipboard.h"
#include "editor/ObjectGraphics.h"
#include "editor/ObjectKeys.h"
#include "language/Translation.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// Longer texts from the clipboard are refused.
constexpr qsizetype kMaxPastedText = 100000;
// A pasted picture keeps the screen's 96 pixels per inch.
constexpr double kPastedMmPerPixel = 25.4 / 96;

// Returns null when the application has no clipboard object; pasteAtPosition and canPaste then
// fall back to the in-process objects alone.
const QMimeData* systemClipboardData()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

// A text object sized for the pasted text: one row per line, more where a
// line is wider than the label.
EtkObject pastedText(QString text, const EtkDocument& document)
{
    // Windows line ends are replaced before lone carriage returns, so "a\r\nb" becomes "a\nb" and
    // not "a\n\nb", and the split below sees only '\n'.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EtkObject object;
    object.kind = ObjectKind::Text;
    object.label = kindName(object.kind);
    object.text = text;
    object.fontFamily = QStringLiteral("Arial");
    object.textHeightMm = 4;
    object.textFitMode = 0;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(256); // 64 px per mm
    const QFontMetricsF metrics(font);
    double widest = 0;
    int rows = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const double width = metrics.horizontalAdvance(line) / 64;
        widest = std::max(widest, width);
        // Each line takes at least one row, even an empty one, and a line wider than the label
        // counts once per label width it covers: a 130 mm line on a 50 mm label gives ceil(2.6) =
        // 3 rows.
        rows += std::max(1, int(std::ceil(width / document.labelWidth)));
    }
    // Width is the widest line plus 1 mm, at least 4 mm and at most the label width: widest 20
    // gives 21, widest 2 gives 4, and widest 80 on a 50 mm label gives 50.
    object.width = object.storedWidth = std::min(std::max(4.0, widest + 1), document.labelWidth);
    // Each row is 4.5 mm, plus 1 mm, capped at the label height: 3 rows give 14.5 mm.
    object.height = object.storedHeight = std::min(4.5 * rows + 1, document.labelHeight);
    return object;
}

// The look of `source` on `target` of the same kind.
void takeFormat(const EtkObject& source, EtkObject& target)
{
    target.foreground = source.foreground;
    target.background = source.background;
    // These two helpers copy the font and outline values that several kinds share, so each case
    // below adds only its own fields.
    const auto font = [&] {
        target.fontFamily = source.fontFamily;
        target.bold = source.bold;
        target.italic = source.italic;
        target.underline = source.underline;
        target.strikeout = source.strikeout;
    };
    const auto outline = [&] {
        target.strokeMm = source.strokeMm;
        target.filled = source.filled;
        target.shapeFillPattern = source.shapeFillPattern;
    };
    switch (target.kind) {
    case ObjectKind::Text:
        font();
        target.textHeightMm = source.textHeightMm;
        target.textWidthPercent = source.textWidthPercent;
        target.textLineSpacingPercent = source.textLineSpacingPercent;
        target.textFontWeight = source.textFontWeight;
        // Only a target that is not bound to a formatting frame takes the source's fit mode; a
        // bound one keeps its own.
        if (target.frameIndex == 0)
            target.textFitMode = source.textFitMode;
        target.inverse = source.inverse;
        target.fit = source.fit;
        break;
    case ObjectKind::Barcode:
        font();
        target.barcodeDisplay = source.barcodeDisplay;
        target.barcodeTextAlign = source.barcodeTextAlign;
        target.barcodeTextWidthMode = source.barcodeTextWidthMode;
        target.barcodeTextSpacing = source.barcodeTextSpacing;
        target.barcodeRenderingMode = source.barcodeRenderingMode;
        target.barcodeTextHeightMm = source.barcodeTextHeightMm;
        break;
    case ObjectKind::Graphic:
        target.imageScaling = source.imageScaling;
        target.imageOptions = source.imageOptions;
        break;
    case ObjectKind::Shape:
        outline();
        target.fillOpacity = source.fillOpacity;
        if (target.shapeType == 1) {
            // A line without outline would vanish.
            target.strokeStyle = source.strokeStyle == 3 ? 0 : source.strokeStyle;
            target.cornerRadiusMm = 0;
            target.fillOpacity = 100;
        } else {
            target.strokeStyle = source.strokeStyle;
            // Only shapeType 0 takes the source's corner radius; every other shape type has it set
            // to 0.
            target.cornerRadiusMm = target.shapeType == 0 ? source.cornerRadiusMm : 0;
        }
        break;
    // A frame takes only the colours and the outline values, not a font.
    case ObjectKind::Frame: outline(); break;
    }
}

} // namespace

// The copy goes to two places: the in-process clipboard keeps the objects as they are, and the
// system clipboard gets plain text for a single text or barcode, a picture of the selection, and
// the encoded objects with a token.
bool LabelView::copySelected()
{
    if (!m_renderer || m_currentState.selectedIndices.isEmpty())
        return false;
    if (!settlePictures())
        return false;
    const EtkDocument& document = m_currentState.document;
    const EtkDocument resolved = resolvedForEditor(document);
    QString error;

    // The same index list is used for both document and resolved, so each copied object is paired
    // with its shown value.
    const QList<int> indices = ordered(m_currentState.selectedIndices);
    QList<EtkObject> objects;
    for (int index : indices) {
        EtkObject object = document.objects.at(index);
        // Without its sources the copy still shows its value.
        if (object.dataMode == 4 || object.dataMode == 6)
            object.text = resolved.objects.at(index).text;
        objects.append(std::move(object));
    }
    // The token joins the process id and a counter that rises with each copy, for example "4711:3"
    // for the third copy, so a paste can tell whether the system clipboard still holds this very
    // copy.
    static quint64 sequence = 0;
    const QByteArray token = QByteArray::number(QCoreApplication::applicationPid()) + ':'
                             + QByteArray::number(++sequence);

    auto* data = new QMimeData;
    if (objects.size() == 1) {
        // The plain text comes from resolved, so another program receives the value the object
        // shows and not its sources.
        const EtkObject& only = resolved.objects.at(indices.first());
        if ((only.kind == ObjectKind::Text || only.kind == ObjectKind::Barcode) && !only.text.isEmpty())
            data->setText(only.text);
    }
    // A null picture is simply left out; the text and the encoded objects can still be offered.
    const QImage image = m_renderer->graphicImage(indices, true, error, nullptr);
    if (!image.isNull())
        data->setImageData(image);
    // The clip keeps the document's settings but only the selected objects, and none of the
    // outside objects.
    EtkDocument clip = document;
    clip.objects = objects;
    clip.outsideObjects.clear();
    QByteArray bytes;
    // When encoding fails, neither the objects nor the token reach the system clipboard, and only
    // the text and picture are offered.
    if (encodeEtk(clip, bytes, error)) {
        data->setData(QString::fromLatin1(kEtkObjectsFormat), bytes);
        data->setData(QString::fromLatin1(kClipboardTokenFormat), token);
    }

    // The source view and document generation let a later paste tell a paste into this same,
    // unchanged document from a paste anywhere else.
    LabelObjectClipboard* clipboard = objectClipboard();
    clipboard->objects = std::move(objects);
    clipboard->token = token;
    clipboard->sourceView = this;
    clipboard->sourceGeneration = m_documentGeneration;
    clipboard->publish(data);
    return true;
}

bool LabelView::cutSelected()
{
    if (!m_renderer || m_currentState.selectedIndices.isEmpty())
        return false;
    if (m_editingLocked) {
        setStatus(tx("Die Bearbeitung von Etiketten ist gesperrt."), true);
        return false;
    }
    if (selectionLocked())
        return false;
    // removeSelected runs only after the copy succeeded, so a failed copy never loses objects.
    return copySelected() && removeSelected();
}

bool LabelView::duplicateSelected()
{
    if (!m_renderer || m_currentState.selectedIndices.isEmpty())
        return false;
    QList<EtkObject> copies;
    for (int index : ordered(m_currentState.selectedIndices))
        copies.append(m_currentState.document.objects.at(index));
    // The copies land 2 mm right of and below the selection's top-left corner, and are marked as
    // coming from the same document.
    return insertCopies(std::move(copies), selectionBounds().topLeft() + QPointF(2, 2), true);
}

bool LabelView::pasteAtPosition(const QPointF& point)
{
    if (!m_renderer || m_editingLocked)
        return false;
    LabelObjectClipboard* clipboard = objectClipboard();
    // sameDocument holds only while the copy came from this view and the document generation is
    // unchanged since the copy.
    const auto inProcess = [&] {
        const bool sameDocument =
            clipboard->sourceView == this && clipboard->sourceGeneration == m_documentGeneration;
        return insertCopies(clipboard->objects, point, sameDocument);
    };
    const QMimeData* data = systemClipboardData();
    if (!data)
        return clipboard->fresh && inProcess();
    const QString etkFormat = QString::fromLatin1(kEtkObjectsFormat);
    if (data->hasFormat(etkFormat)) {
        // A matching token means the system clipboard still holds this process's own copy, so the
        // in-process objects are used; any other token is decoded as a copy from elsewhere.
        if (!clipboard->objects.isEmpty()
            && data->data(QString::fromLatin1(kClipboardTokenFormat)) == clipboard->token)
            return inProcess();
        EtkDocument decoded;
        QString error;
        if (decodeEtk(data->data(etkFormat), decoded, error) && !decoded.objects.isEmpty())
            return insertCopies(decoded.objects, point, false);
        setStatus(tx("Die Objekte in der Zwischenablage können nicht gelesen werden. %1").arg(error), true);
        return false;
    }
    // When the system clipboard holds no encoded objects, a fresh in-process copy is pasted in
    // preference to a picture or text.
    if (clipboard->fresh)
        return inProcess();

    const EtkDocument& document = m_currentState.document;
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        EtkObject graphic;
        graphic.kind = ObjectKind::Graphic;
        graphic.label = kindName(graphic.kind);
        graphic.imageScaling = 1;
        if (!embedRasterImage(image, graphic)) {
            setStatus(tx("Das Bild aus der Zwischenablage ist zu groß oder kann nicht gelesen werden."), true);
            return false;
        }
        // At 96 dpi a 960 × 480 pixel picture is 254 × 127 mm; on a 100 × 50 mm label it is
        // scaled, keeping its shape, to 100 × 50 mm.
        QSizeF size = QSizeF(image.size()) * kPastedMmPerPixel;
        if (size.width() > document.labelWidth || size.height() > document.labelHeight)
            size = size.scaled(QSizeF(document.labelWidth, document.labelHeight), Qt::KeepAspectRatio);
        graphic.width = graphic.storedWidth = size.width();
        graphic.height = graphic.storedHeight = size.height();
        return insertCopies({graphic}, point, false);
    }
    if (data->hasText()) {
        const QString text = data->text();
        if (text.isEmpty())
            return false;
        // Text longer than 100000 characters is refused before any measuring is done.
        if (text.size() > kMaxPastedText) {
            setStatus(tx("Der Text aus der Zwischenablage ist zu lang."), true);
            return false;
        }
        return insertCopies({pastedText(text, document)}, point, false);
    }
    return false;
}

bool LabelView::pasteObject()
{
    if (!m_renderer)
        return false;
    // A paste without a position uses the document's firstX and firstY.
    return pasteAtPosition(QPointF(m_currentState.document.firstX, m_currentState.document.firstY));
}

bool LabelView::pasteObjectAt(double x, double y)
{
    if (!m_renderer || !std::isfinite(x) || !std::isfinite(y))
        return false;
    bool invertible = false;
    // The view coordinates are mapped back through the inverse page transform; when that transform
    // cannot be inverted, nothing is pasted.
    const QPointF point = pageTransform().inverted(&invertible).map(QPointF(x, y));
    return invertible && pasteAtPosition(point);
}

bool LabelView::canPaste() const
{
    const LabelObjectClipboard* clipboard = objectClipboard();
    // While the in-process copy is fresh, only its objects count, whatever the system clipboard
    // holds.
    if (clipboard->fresh)
        return !clipboard->objects.isEmpty();
    // A copy of only formatting frames carries neither text nor image.
    const QMimeData* data = systemClipboardData();
    return data && (data->hasImage() || data->hasText() || data->hasFormat(QString::fromLatin1(kEtkObjectsFormat)));
}

bool LabelView::copyFormat()
{
    if (!m_renderer || m_currentState.selectedIndices.size() != 1)
        return false;
    // The whole object is kept, and takeFormat later picks out only the look for the target's
    // kind.
    m_formatClipboard = m_currentState.document.objects.at(m_currentState.selectedIndices.first());
    setStatus(tx("Format übernommen. „Format einfügen“ überträgt es auf die gewählten Objekte."), false);
    emit clipboardChanged();
    return true;
}

bool LabelView::pasteFormat()
{
    if (!m_renderer || m_editingLocked || !m_formatClipboard || m_currentState.selectedIndices.isEmpty())
        return false;
    EtkDocument document = m_currentState.document;
    bool matched = false;
    // Targets of another kind are skipped silently as long as at least one target matches.
    for (int index : m_currentState.selectedIndices) {
        EtkObject& target = document.objects[index];
        if (target.kind != m_formatClipboard->kind)
            continue;
        takeFormat(*m_formatClipboard, target);
        matched = true;
    }
    if (!matched) {
        setStatus(tx("Das Format passt nur auf Objekte derselben Art."), true);
        return false;
    }
    // All changed targets go to commit together, and the selection stays as it was.
    return commit(std::move(document), m_currentState.selectedIndices);
}

} // namespace marvolect
