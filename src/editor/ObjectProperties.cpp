// The read side of the object property maps and both directions of the
// extension map, which the data-source settings read as well.

#include "editor/ObjectProperties.h"

#include "document/EtkGeometry.h"
#include "editor/LabelView.h"
#include "editor/ObjectKeys.h"

#include <QDir>

#include <algorithm>

namespace marvolect {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Builds the map that `readValueReference` reads back. The "source" comes from `fieldKey`, so a
// reference with letter 0 or a number below 1 gives an empty "source", and only its "field"
// survives a round trip.
QVariantMap referenceMap(const EtkValueReference& reference)
{
    return {{key("source"), fieldKey(reference.letter, reference.number)}, {key("field"), reference.field}};
}

} // namespace

// Only a line (shapeType 1) whose direction has 0 in its low three bits takes its width from its
// measures. Any other shape, and a line with direction 1 to 4, shows `strokeMm`. For example, a
// stored record of 40 × 0.5 mm shows 0.5.
double displayedStroke(const EtkObject& object)
{
    // The mask 7 drops the placement flag 8, so a line with direction 8 also counts as drawn by
    // its measures.
    if (object.shapeType != 1 || (object.lineDirection & 7) != 0)
        return object.strokeMm;
    // A line made here before its record was written has no stored size yet.
    if (object.storedWidth < 0 || object.storedHeight < 0)
        return std::min(object.width, object.height);
    return std::min(object.storedWidth, object.storedHeight);
}

// "inverse", "locked", "group", "inputOrder" and "barcodeOptions" are written for every object.
// The five optional parts appear only when the object holds them. `readExtensionProperties` reads
// the same layout: a missing key leaves that part alone, while an empty map for a part clears it.
QVariantMap extensionProperties(const EtkObject& object)
{
    QVariantMap map{{key("inverse"), object.inverse},
                    {key("locked"), object.locked},
                    {key("group"), object.group},
                    {key("inputOrder"), object.inputOrder}};
    if (const auto& rules = object.inputRules) {
        map.insert(key("inputRules"),
                   QVariantMap{{key("prompt"), rules->prompt},
                               {key("chars"), rules->chars},
                               {key("custom"), rules->custom},
                               {key("minLength"), rules->minLength},
                               {key("maxLength"), rules->maxLength},
                               {key("fixedLength"), rules->fixedLength},
                               {key("minimum"), rules->minimum},
                               {key("maximum"), rules->maximum},
                               {key("choices"), rules->choices.join(u'\n')},
                               {key("prefix"), rules->prefix},
                               {key("suffix"), rules->suffix},
                               {key("pad"), rules->pad},
                               {key("padLeft"), rules->padLeft}});
    }
    if (const auto& date = object.dateFormat) {
        map.insert(key("dateFormat"), QVariantMap{{key("mask"), date->mask},
                                                  {key("days"), date->days},
                                                  {key("months"), date->months},
                                                  {key("years"), date->years}});
    }
    if (const auto& fit = object.fit) {
        map.insert(key("fit"), QVariantMap{{key("minMm"), fit->minMm},
                                           {key("maxMm"), fit->maxMm},
                                           {key("overflowError"), fit->overflowError}});
    }
    // The condition and the image source both start from the reference map and add their own keys,
    // so one reader, `readValueReference`, handles both sources.
    if (const auto& condition = object.condition) {
        QVariantMap entry = referenceMap(condition->source);
        entry.insert(key("op"), condition->op);
        entry.insert(key("value"), condition->value);
        map.insert(key("condition"), entry);
    }
    if (const auto& image = object.imageSource) {
        QVariantMap entry = referenceMap(image->source);
        entry.insert(key("base64"), image->base64);
        map.insert(key("imageSource"), entry);
    }
    // Written for every kind, but `readExtensionProperties` applies these options only to a
    // barcode.
    map.insert(key("barcodeOptions"), QVariantMap{{key("ecc"), object.ecc},
                                                  {key("eci"), object.eci},
                                                  {key("mod43"), object.mod43},
                                                  {key("bearer"), object.bearer}});
    return map;
}

// The position is given relative to `firstX`/`firstY`, the same origin that
// `updateObjectProperties` adds back. "databaseField" is filled only in data mode 3. "frameAuto"
// is always false here because the update reads it as a one-time request. "lineDirection" hides
// the placement flag 8 through the mask 7.
QVariantMap objectProperties(const EtkDocument& document, qint64 index, const QString& resolvedText)
{
    if (index < 0 || index >= document.objects.size())
        return {};
    const EtkObject& o = document.objects.at(index);
    // A graphic's text is shown with the platform's path separators. Other kinds pass their text
    // unchanged.
    const QString text = o.kind == ObjectKind::Graphic ? QDir::toNativeSeparators(o.text) : o.text;
    return {
        {key("kind"), int(o.kind)},
        {key("label"), o.label},
        {key("x"), o.x - document.firstX},
        {key("y"), o.y - document.firstY},
        {key("width"), o.width},
        {key("height"), o.height},
        {key("rotation"), o.rotation},
        {key("text"), text},
        {key("resolvedText"), resolvedText},
        {key("fontFamily"), o.fontFamily},
        {key("foreground"), o.foreground.name()},
        {key("background"), o.background.name()},
        {key("printVisible"), o.printVisible},
        {key("repeatOnSheet"), o.repeatOnSheet},
        {key("bold"), o.bold},
        {key("italic"), o.italic},
        {key("underline"), o.underline},
        {key("strikeout"), o.strikeout},
        {key("alignment"), o.alignment},
        {key("textHeightMm"), o.textHeightMm},
        {key("textWidthPercent"), o.textWidthPercent},
        {key("textLineSpacingPercent"), o.textLineSpacingPercent},
        {key("textFontWeight"), o.textFontWeight},
        {key("textFitMode"), o.textFitMode},
        {key("textHeightFit"), o.textHeightFit},
        {key("textOffsetMm"), o.textOffsetMm},
        {key("strokeMm"), displayedStroke(o)},
        {key("shapeType"), o.shapeType},
        {key("shapeFillPattern"), o.shapeFillPattern},
        {key("strokeStyle"), o.strokeStyle},
        {key("cornerRadiusMm"), o.cornerRadiusMm},
        {key("fillOpacity"), o.fillOpacity},
        {key("lineDirection"), o.lineDirection & 7},
        {key("angleDeg"), o.angleDeg},
        {key("rotationAngle"), etkCounterclockwiseAngle(o)},
        {key("filled"), o.filled},
        {key("barcodeType"), o.barcodeType},
        {key("barcodeDisplay"), o.barcodeDisplay},
        {key("barcodeTextHeightMm"), o.barcodeTextHeightMm},
        {key("barcodeTextAlign"), o.barcodeTextAlign},
        {key("barcodeTextWidthMode"), o.barcodeTextWidthMode},
        {key("barcodeTextSpacing"), o.barcodeTextSpacing},
        {key("barcodeRenderingMode"), o.barcodeRenderingMode},
        {key("barcodeCheckDigit"), o.barcodeCheckDigit},
        {key("imageScaling"), o.imageScaling},
        {key("imageOptions"), uint(o.imageOptions)},
        {key("databaseField"), o.dataMode == 3 ? o.databaseField : QString()},
        {key("dataMode"), o.dataMode},
        {key("frameIndex"), o.frameIndex},
        {key("frameAlignment"), o.frameAlignment},
        {key("frameAuto"), false},
        {key("extension"), extensionProperties(o)},
    };
}

// "index" is the position in `document.objects`, the index that `objectProperties` and the update
// expect. An empty label is replaced by the kind's display name.
QVariantList objectEntries(const EtkDocument& document)
{
    QVariantList list;
    list.reserve(document.objects.size());
    for (qsizetype i = 0; i < document.objects.size(); ++i) {
        const EtkObject& o = document.objects.at(i);
        list.append(QVariantMap{{key("index"), qint64(i)},
                                {key("label"), o.label.isEmpty() ? kindName(o.kind) : o.label},
                                {key("kind"), int(o.kind)},
                                {key("frameIndex"), o.kind == ObjectKind::Frame ? o.frameNumber : 0}});
    }
    return list;
}

// The reset comes first, so a refused or partial read never keeps older values. A source "B:12"
// gives letter 'B' and number 12, while "T:0" or "T:x" refuses the map. A source that is not of
// the T:/B: form, such as an empty one or "X:3", is ignored rather than refused. The result then
// rests on the field alone, which is trimmed and cut to 128 characters.
bool readValueReference(const QVariantMap& map, EtkValueReference& reference)
{
    reference = EtkValueReference();
    const QString source = map.value(key("source")).toString();
    // The size above 2 demands at least one character after the colon before the number is parsed.
    if (source.size() > 2 && source.at(1) == u':' && (source.at(0) == u'T' || source.at(0) == u'B')) {
        bool ok = false;
        const int number = QStringView(source).sliced(2).toInt(&ok, 10);
        if (!ok || number < 1)
            return false;
        reference.letter = char(source.at(0).unicode());
        reference.number = number;
    }
    reference.field = map.value(key("field")).toString().trimmed().left(128);
    return reference.letter != 0 || !reference.field.isEmpty();
}

// Each part is applied only when its key is present. Parts are read in a fixed order and the
// function returns at the first refusal, so parts before it are already written into the object.
bool readExtensionProperties(EtkObject& object, const QVariantMap& extension)
{
    const auto has = [&](const char* name) { return extension.contains(key(name)); };
    const auto value = [&](const char* name) { return extension.value(key(name)); };
    const auto clamped = [](const QVariant& v, int low, int high) { return std::clamp(v.toInt(), low, high); };

    // Only a text can be inverse. Any other kind stores false, whatever the map says.
    if (has("inverse"))
        object.inverse = object.kind == ObjectKind::Text && value("inverse").toBool();
    if (has("locked"))
        object.locked = value("locked").toBool();
    // An out-of-range group or input order is clamped to 0..199, not refused. For example, 250
    // becomes 199.
    if (has("group"))
        object.group = clamped(value("group"), 0, 199);
    if (has("inputOrder"))
        object.inputOrder = clamped(value("inputOrder"), 0, 199);

    // A non-empty map replaces the whole rule set. Keys missing from it take their defaults, not
    // the object's earlier values.
    if (has("inputRules")) {
        const QVariantMap map = value("inputRules").toMap();
        if (map.isEmpty()) {
            object.inputRules.reset();
        } else {
            const auto text = [&](const char* name, const QString& fallback = {}) {
                return map.contains(key(name)) ? map.value(key(name)).toString() : fallback;
            };
            const auto length = [&](const char* name) { return clamped(map.value(key(name)), 0, 4000); };
            EtkInputRules rules;
            rules.prompt = text("prompt").left(80);
            rules.chars = text("chars", QStringLiteral("any"));
            // "chars" must match one of these five names exactly, case included. Any other value
            // refuses the whole extension. A missing "chars" counts as "any".
            static const QStringList charSets{"any", "digits", "letters", "alnum", "custom"};
            if (!charSets.contains(rules.chars, Qt::CaseSensitive))
                return false;
            rules.custom = text("custom").left(200);
            rules.minLength = length("minLength");
            rules.maxLength = length("maxLength");
            rules.fixedLength = map.value(key("fixedLength")).toBool();
            rules.minimum = text("minimum").trimmed().left(40);
            rules.maximum = text("maximum").trimmed().left(40);
            // Choices are trimmed and empty lines are dropped. Only the first 500 are kept, and
            // any further ones are silently ignored.
            for (const QString& part : text("choices").split(u'\n')) {
                const QString choice = part.trimmed();
                if (!choice.isEmpty() && rules.choices.size() < 500)
                    rules.choices.append(choice);
            }
            rules.prefix = text("prefix").left(200);
            rules.suffix = text("suffix").left(200);
            // The pad is cut to one character. "padLeft" defaults to true when the key is absent.
            rules.pad = text("pad").left(1);
            rules.padLeft = map.contains(key("padLeft")) ? map.value(key("padLeft")).toBool() : true;
            // The lengths are compared only when both are above 0. For example, min 5 with max 3
            // refuses the map, while min 5 with max 0 passes.
            if (rules.minLength > 0 && rules.maxLength > 0 && rules.maxLength < rules.minLength)
                return false;
            object.inputRules = rules;
        }
    }

    // An empty map clears the format. Otherwise the mask is cut to 80 characters and the offsets
    // are clamped: days to ±36500, months to ±1200 and years to ±100. A missing offset reads as 0.
    if (has("dateFormat")) {
        const QVariantMap map = value("dateFormat").toMap();
        if (map.isEmpty()) {
            object.dateFormat.reset();
        } else {
            object.dateFormat = EtkDateFormat{map.value(key("mask")).toString().left(80),
                                              clamped(map.value(key("days")), -36500, 36500),
                                              clamped(map.value(key("months")), -1200, 1200),
                                              clamped(map.value(key("years")), -100, 100)};
        }
    }

    if (has("fit")) {
        const QVariantMap map = value("fit").toMap();
        if (map.isEmpty()) {
            object.fit.reset();
        } else {
            // NaN compares false both ways and would pass a clamp: it counts as 0.
            const auto mm = [&](const char* name) {
                const double v = map.value(key(name)).toDouble();
                // For example, 1200 becomes 999, and -3 or a non-number becomes 0.
                return v > 0 ? std::min(v, 999.0) : 0.0;
            };
            EtkFitLimits fit{mm("minMm"), mm("maxMm"),
                             map.contains(key("overflowError")) ? map.value(key("overflowError")).toBool() : true};
            if (fit.maxMm > 0 && fit.minMm > fit.maxMm)
                return false;
            object.fit = fit;
        }
    }

    // An empty map, or one naming neither an object nor a field, clears the condition instead of
    // refusing. "op" defaults to "notEmpty" and is not checked against a list. "value" is cut to
    // 4000 characters.
    if (has("condition")) {
        const QVariantMap map = value("condition").toMap();
        EtkValueReference source;
        if (!map.isEmpty() && readValueReference(map, source)) {
            object.condition = EtkCondition{source,
                                            map.contains(key("op")) ? map.value(key("op")).toString()
                                                                    : QStringLiteral("notEmpty"),
                                            map.value(key("value")).toString().left(4000)};
        } else {
            object.condition.reset();
        }
    }

    // Kept only for a graphic with a valid reference. Any other case, including another kind,
    // clears the image source.
    if (has("imageSource")) {
        const QVariantMap map = value("imageSource").toMap();
        EtkValueReference source;
        if (!map.isEmpty() && object.kind == ObjectKind::Graphic && readValueReference(map, source))
            object.imageSource = EtkImageSource{source, map.value(key("base64")).toBool()};
        else
            object.imageSource.reset();
    }

    // Unlike the other parts, each option key is applied on its own, so options missing from the
    // map keep their current values.
    if (has("barcodeOptions") && object.kind == ObjectKind::Barcode) {
        const QVariantMap map = value("barcodeOptions").toMap();
        if (map.contains(key("ecc")))
            object.ecc = clamped(map.value(key("ecc")), 0, 9);
        if (map.contains(key("eci")))
            object.eci = clamped(map.value(key("eci")), 0, 999999);
        if (map.contains(key("mod43")))
            object.mod43 = map.value(key("mod43")).toBool();
        if (map.contains(key("bearer")))
            object.bearer = map.value(key("bearer")).toBool();
    }
    return true;
}

// The last selected index is the one shown. The map is empty when nothing is selected or that
// entry is negative, and the resolved text is empty without a renderer.
QVariantMap LabelView::selection() const
{
    const QList<int>& selected = m_currentState.selectedIndices;
    if (selected.isEmpty() || selected.last() < 0)
        return {};
    const int index = selected.last();
    const QString resolved = m_renderer ? m_renderer->objectText(index) : QString();
    return objectProperties(m_currentState.document, index, resolved);
}

QVariantList LabelView::objects() const
{
    return objectEntries(m_currentState.document);
}

// Hands the work to the free function. On refusal it shows the message as a status with the second
// argument true and returns false.
bool LabelView::updateObjectProperties(EtkDocument& document, int index, const QVariantMap& properties)
{
    QString error;
    if (marvolect::updateObjectProperties(document, index, properties, error))
        return true;
    setStatus(error, true);
    return false;
}

} // namespace marvolect
