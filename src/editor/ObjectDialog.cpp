// The object dialog's back end: changed properties, data source and image of
// the selected object applied to one working copy and committed as one step,
// the barcode data checked first, and the templates for new objects.

#include "editor/LabelView.h"

#include "document/EtkLayout.h"
#include "editor/EditorGeometry.h"
#include "editor/ObjectGraphics.h"
#include "language/Translation.h"
#include "render/BarcodeTypes.h"
#include "render/LabelText.h"
#include "values/LabelDatabase.h"

#include <cmath>

namespace marvolect {

namespace {

// Everything the box of a free-size text depends on.
bool sameTextMeasure(const EtkObject& a, const EtkObject& b)
{
    return a.text == b.text && a.fontFamily == b.fontFamily && a.bold == b.bold && a.italic == b.italic
        && a.textFontWeight == b.textFontWeight && a.textHeightMm == b.textHeightMm
        && a.textWidthPercent == b.textWidthPercent && a.textLineSpacingPercent == b.textLineSpacingPercent
        && a.textFitMode == b.textFitMode;
}

// Barcode data checked and, for fixed data, encoded once on its own.
bool checkBarcodeData(EtkObject& object, QString& error)
{
    if (!normalizeBarcodeInput(object, error))
        return false;
    if (object.dataMode != 0)
        return true;
    if (object.text.isEmpty()) {
        error = tx("Bitte die Barcodedaten eingeben.");
        return false;
    }
    EtkDocument trial = newEtkDocument();
    EtkObject alone = object;
    alone.frameIndex = 0;
    trial.objects = {alone};
    LabelRenderer renderer(std::move(trial));
    QString renderError;
    if (!renderer.prepare(renderError, LabelRenderer::Print)) {
        error = tx("Der Barcode kann mit diesen Daten nicht erzeugt werden. %1").arg(renderError);
        return false;
    }
    return true;
}

// A free-size text's box follows its text; the start of the content keeps
// its place under the object's quarter turn. False when the box stays.
bool fitFreeText(EtkDocument& document, qint64 index, const QString& shownText)
{
    EtkObject& object = document.objects[index];
    EtkObject measured = object;
    measured.text = shownText;
    const QSizeF size = freeTextSizeMm(measured);
    const bool sideways = object.rotation == 90 || object.rotation == 270;
    QSizeF stored(object.storedWidth, object.storedHeight);
    if (stored.width() < 0 || stored.height() < 0)
        stored = sideways ? QSizeF(object.height, object.width) : QSizeF(object.width, object.height);
    if (std::abs(size.width() - stored.width()) <= 0.001 && std::abs(size.height() - stored.height()) <= 0.001)
        return false;
    const QPointF p1 = rotationTransform(QRectF(QPointF(), stored), object.rotation).map(QPointF());
    const QPointF p2 = rotationTransform(QRectF(QPointF(), size), object.rotation).map(QPointF());
    const QRectF box(object.x + p1.x() - p2.x(), object.y + p1.y() - p2.y(), sideways ? size.height() : size.width(),
                     sideways ? size.width() : size.height());
    // The bounds would scale a free-size text's font with its box.
    const double fontSize = object.textHeightMm;
    const double widthPercent = object.textWidthPercent;
    setEtkObjectBounds(document, index, box);
    document.objects[index].textHeightMm = fontSize;
    document.objects[index].textWidthPercent = widthPercent;
    return true;
}

// A new box typed for a free-size text leaves its font as it was or as
// typed: the bounds would scale the font height and stretch with the box.
void keepTypedTextSize(EtkDocument& document, qint64 index, const EtkObject& old, const QVariantMap& properties)
{
    if (index < 0 || index >= document.objects.size())
        return;
    EtkObject& object = document.objects[index];
    if (object.kind != ObjectKind::Text || object.frameIndex >= 1 || object.textFitMode >= 0
        || (!properties.contains(QStringLiteral("width")) && !properties.contains(QStringLiteral("height"))))
        return;
    const auto typed = [&properties](const char* key, double fallback) {
        const QVariant value = properties.value(QLatin1String(key));
        return value.isValid() ? value.toDouble() : fallback;
    };
    object.textHeightMm = typed("textHeightMm", old.textHeightMm);
    object.textWidthPercent = typed("textWidthPercent", old.textWidthPercent);
}

} // namespace

bool LabelView::applyObjectDialog(const QVariantMap& properties, const QVariantMap& variables, const QUrl& image)
{
    const QList<int> selection = selectedIndices();
    if (selection.isEmpty() || selection.last() < 0)
        return false;
    const int index = selection.last();
    if (properties.isEmpty() && variables.isEmpty() && image.isEmpty())
        return true;

    // The picture first: reading a photo lets the window paint meanwhile.
    std::optional<EtkObject> picture;
    if (!image.isEmpty()) {
        picture = document().objects.value(index);
        if (picture->kind != ObjectKind::Graphic || !readGraphic(image, *picture))
            return false;
    }
    EtkDocument working = document();
    if (!properties.isEmpty() && !updateObjectProperties(working, index, properties))
        return false;
    keepTypedTextSize(working, index, document().objects.value(index), properties);
    if (!variables.isEmpty() && !updateVariableSettings(working, index, variables))
        return false;
    if (index >= working.objects.size())
        return false;
    EtkObject& object = working.objects[index];
    const EtkObject& old = document().objects.at(index);

    if (object.kind == ObjectKind::Barcode
        && (object.text != old.text || object.barcodeType != old.barcodeType
            || object.barcodeCheckDigit != old.barcodeCheckDigit || object.dataMode != old.dataMode)) {
        QString error;
        if (!checkBarcodeData(object, error)) {
            setStatus(error, true);
            return false;
        }
    }
    if (picture) {
        if (object.kind != ObjectKind::Graphic)
            return false;
        object.imageData = picture->imageData;
        object.imageOptions &= ~kBmpImageFlag;
        object.text = picture->text;
    }
    // A database text is sized for the value it shows, its field name while
    // no record is shown: its own stored text is mostly empty.
    const bool bound = object.dataMode == 3 && !object.databaseField.trimmed().isEmpty();
    QString shownText = object.text;
    if (bound) {
        shownText = m_databaseRecord > 0 && m_databaseRecord <= m_databaseRecords.size()
                        ? boundSqliteText(object, m_databaseRecords.at(m_databaseRecord - 1))
                        : QString();
        if (shownText.isEmpty())
            shownText = object.databaseField.trimmed();
    }
    // A text whose new content came from its data source rather than from
    // typing gets a box the user did not ask for: the status says why.
    const bool textFromSource = !variables.isEmpty() && !properties.contains(QStringLiteral("text"))
        && (object.text != old.text || object.dataMode != old.dataMode || object.databaseField != old.databaseField);
    bool boxFollowsSource = false;
    if (object.kind == ObjectKind::Text && object.frameIndex < 1 && object.textFitMode < 0
        && !properties.contains(QStringLiteral("width")) && !properties.contains(QStringLiteral("height"))
        && (!sameTextMeasure(object, old) || object.frameIndex != old.frameIndex
            || (bound && (object.dataMode != old.dataMode || object.databaseField != old.databaseField))))
        boxFollowsSource = fitFreeText(working, index, shownText) && textFromSource;

    if (!properties.isEmpty() || !variables.isEmpty()) {
        const EtkObject& applied = working.objects.at(index);
        if (applied.kind == ObjectKind::Text)
            lastTextTemplate = applied;
        else if (applied.kind == ObjectKind::Barcode)
            lastBarcodeTemplate = applied;
    }
    if (!commit(std::move(working), selection))
        return false;
    if (boxFollowsSource) {
        const QString note = tx("Das Textfeld hat freie Größe und folgt seinem neuen Inhalt; mit „In Textfeld "
                                "einpassen“ behält es seine Größe.");
        setStatus(m_status.isEmpty() ? note : m_status + QLatin1Char('\n') + note, false);
    }
    return true;
}

bool LabelView::setObjectProperties(const QVariantMap& properties)
{
    if (properties.isEmpty())
        return false;
    return applyObjectDialog(properties, {}, QUrl());
}

QVariantMap LabelView::checkBarcodeInput(int type, const QString& text, bool hasCheckDigit) const
{
    EtkObject object;
    object.kind = ObjectKind::Barcode;
    object.barcodeType = type;
    object.barcodeCheckDigit = hasCheckDigit;
    object.text = text;
    object.dataMode = 0;
    QString error;
    const bool valid = normalizeBarcodeInput(object, error);
    return {{QStringLiteral("valid"), valid},
            {QStringLiteral("text"), object.text},
            {QStringLiteral("error"), valid ? QString() : error}};
}

} // namespace marvolect
