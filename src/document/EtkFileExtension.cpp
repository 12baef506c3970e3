// The JSON extension record Z of version 17: what the fixed-layout records
// cannot hold, plus every key this program does not know, kept unchanged.

#include "document/EtkFile.h"
#include "document/EtkFileRecords.h"
#include "document/EtkGeometry.h"
#include "language/Translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvolect {
namespace etkfile {

namespace {

// A reference string: kind letter and per-kind number 1..99.
bool parseObjectRef(const QJsonValue& value, char& letter, int& number)
{
    // Accepts one of the letters B, T, G, O or F followed only by decimal digits with a value from
    // 1 to 99. Leading zeros pass, so "T007" gives 7. "T0", "T100", "X1" and "T" fail. letter and
    // number are written only on success.
    if (!value.isString())
        return false;
    const QString text = value.toString();
    if (text.size() < 2 || !QStringLiteral("BTGOF").contains(text.at(0)))
        return false;
    int n = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
        // Stopping as soon as the value exceeds 99 keeps a long digit string from overflowing n.
        if (n > 99)
            return false;
    }
    if (n < 1)
        return false;
    letter = char(text.at(0).unicode());
    number = n;
    return true;
}

// An integral JSON number within the 32-bit range, limited; else the fallback.
int boundedIntValue(const QJsonValue& value, int minimum, int maximum, int fallback)
{
    // A non-number, a fraction, or a value outside the qint32 range gives the fallback. An
    // integral value inside that range is clamped instead. For example, with range 0..199 and
    // fallback 0: 5.5 gives 0, 1e12 gives 0, and 250 gives 199.
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (d != std::trunc(d) || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return fallback;
    return std::clamp(int(d), minimum, maximum);
}

int boundedInt(const QJsonObject& object, const QString& key, int minimum, int maximum, int fallback)
{
    return boundedIntValue(object.value(key), minimum, maximum, fallback);
}

// True only for the JSON literal true.
bool asBool(const QJsonValue& value)
{
    // The string "true" and the number 1 both give false.
    return value.isBool() && value.toBool();
}

// A non-string gives an empty string. units counts QString code units, and the default of -1 keeps
// the whole text.
QString cutString(const QJsonValue& value, qsizetype units = -1)
{
    if (!value.isString())
        return QString();
    const QString text = value.toString();
    return units < 0 ? text : text.left(units);
}

// The match is exact and case-sensitive. A non-string becomes an empty string, which matches no
// candidate and so gives the fallback.
QString oneOf(const QJsonValue& value, std::initializer_list<const char*> allowed, const char* fallback)
{
    const QString text = cutString(value);
    for (const char* candidate : allowed) {
        if (text == QLatin1String(candidate))
            return text;
    }
    return QString::fromLatin1(fallback);
}

QByteArray decodeBase64(const QJsonValue& value)
{
    // Lenient: characters outside the alphabet are skipped.
    return QByteArray::fromBase64(cutString(value).toLatin1());
}

QString refString(char letter, int number)
{
    // For example, 'T' and 12 give "T12", the same form parseObjectRef reads.
    return QString(QLatin1Char(letter)) + QString::number(number);
}

EtkValueReference readValueReference(const QJsonObject& json)
{
    EtkValueReference reference;
    char letter = 0;
    int number = 0;
    // Only refs to T or B objects are kept. Any other valid ref leaves letter and number at their
    // defaults. The field is read regardless.
    if (parseObjectRef(json.value(QLatin1String("ref")), letter, number) && (letter == 'T' || letter == 'B')) {
        reference.letter = letter;
        reference.number = number;
    }
    reference.field = cutString(json.value(QLatin1String("field")));
    return reference;
}

// A condition or image source that names neither an object nor a field is dropped on reading.
bool namesSource(const EtkValueReference& reference)
{
    return reference.letter == 'T' || reference.letter == 'B' || !reference.field.isEmpty();
}

// The stored old number is translated to the new file number. If the map has no entry (lookup
// gives 0 or less), the ref is omitted. With an empty field as well, the result is empty and the
// caller writes nothing.
QJsonObject writeValueReference(const EtkValueReference& reference, const NumberMaps& maps)
{
    QJsonObject json;
    if (reference.letter == 'T' || reference.letter == 'B') {
        const int number = maps.lookup(reference.letter, reference.number);
        if (number > 0)
            json.insert(QLatin1String("ref"), refString(reference.letter, number));
    }
    if (!reference.field.isEmpty())
        json.insert(QLatin1String("field"), reference.field);
    return json;
}

EtkInputRules readInputRules(const QJsonObject& json)
{
    EtkInputRules rules;
    // Each string is cut to a fixed length. The two lengths are limited to 0..4000, and at most
    // 500 choices are kept, each cut to 4000 units.
    rules.prompt = cutString(json.value(QLatin1String("prompt")), 80);
    rules.chars = oneOf(json.value(QLatin1String("chars")), {"any", "digits", "letters", "alnum", "custom"}, "any");
    rules.custom = cutString(json.value(QLatin1String("custom")), 200);
    rules.minLength = boundedInt(json, QStringLiteral("minLength"), 0, 4000, 0);
    rules.maxLength = boundedInt(json, QStringLiteral("maxLength"), 0, 4000, 0);
    rules.fixedLength = asBool(json.value(QLatin1String("fixedLength")));
    rules.minimum = cutString(json.value(QLatin1String("min")), 40);
    rules.maximum = cutString(json.value(QLatin1String("max")), 40);
    const QJsonArray choices = json.value(QLatin1String("choices")).toArray();
    for (qsizetype i = 0; i < choices.size() && i < 500; ++i)
        rules.choices.append(cutString(choices.at(i), 4000));
    rules.prefix = cutString(json.value(QLatin1String("prefix")), 200);
    rules.suffix = cutString(json.value(QLatin1String("suffix")), 200);
    rules.pad = cutString(json.value(QLatin1String("pad")), 1);
    // padLeft is true unless the key holds exactly "right", so a missing key means left.
    rules.padLeft = cutString(json.value(QLatin1String("padSide"))) != QLatin1String("right");
    return rules;
}

// Every field is written, defaults included, so readInputRules gets back the same values within
// its limits.
QJsonObject writeInputRules(const EtkInputRules& rules)
{
    QJsonObject json;
    json.insert(QLatin1String("prompt"), rules.prompt);
    json.insert(QLatin1String("chars"), rules.chars);
    json.insert(QLatin1String("custom"), rules.custom);
    json.insert(QLatin1String("minLength"), rules.minLength);
    json.insert(QLatin1String("maxLength"), rules.maxLength);
    json.insert(QLatin1String("fixedLength"), rules.fixedLength);
    json.insert(QLatin1String("min"), rules.minimum);
    json.insert(QLatin1String("max"), rules.maximum);
    json.insert(QLatin1String("choices"), QJsonArray::fromStringList(rules.choices));
    json.insert(QLatin1String("prefix"), rules.prefix);
    json.insert(QLatin1String("suffix"), rules.suffix);
    json.insert(QLatin1String("pad"), rules.pad);
    json.insert(QLatin1String("padSide"), rules.padLeft ? QStringLiteral("left") : QStringLiteral("right"));
    return json;
}

// A non-number gives 0, even when 0 lies outside the range. Other values are clamped.
double limitedNumber(const QJsonValue& value, double minimum, double maximum)
{
    if (!value.isDouble())
        return 0;
    return std::clamp(value.toDouble(), minimum, maximum);
}

void applyShape(EtkObject& obj, const QJsonValue& value)
{
    const QJsonObject shape = value.toObject();
    // The defaults are set first, so a missing or invalid shape object resets all four fields.
    obj.strokeStyle = 0;
    obj.cornerRadiusMm = 0;
    obj.fillOpacity = 100;
    obj.lineDirection = 0;
    const QJsonValue stroke = shape.value(QLatin1String("strokeStyle"));
    if (stroke.isDouble() && stroke.toDouble() >= 0)
        obj.strokeStyle = int(std::min(std::trunc(stroke.toDouble()), 3.0));
    const QJsonValue radius = shape.value(QLatin1String("cornerRadiusMm"));
    if (radius.isDouble() && radius.toDouble() > 0 && radius.toDouble() <= 99999)
        obj.cornerRadiusMm = radius.toDouble();
    const QJsonValue opacity = shape.value(QLatin1String("fillOpacity"));
    if (opacity.isDouble() && opacity.toDouble() >= 0 && opacity.toDouble() <= 100) {
        const int t = int(std::trunc(opacity.toDouble()));
        // Only 25, 50 and 75 are taken. Any other value in range, such as 40, leaves the default
        // of 100.
        if (t == 25 || t == 50 || t == 75)
            obj.fillOpacity = t;
    }
    const QJsonValue direction = shape.value(QLatin1String("lineDirection"));
    if (direction.isDouble() && direction.toDouble() >= 0 && direction.toDouble() <= 15) {
        const int t = int(std::trunc(direction.toDouble()));
        // Bit 8 is ignored for the check, and the rest must be 1..4. For example, 11 passes as 11
        // (rest 3), while 8 (rest 0) and 5 fail, leaving 0.
        const int course = t & ~8;
        if (course >= 1 && course <= 4)
            obj.lineDirection = t;
    }
}

// entry is a copy. Every key this function understands is taken out of it, and whatever remains is
// stored in extraKeys, so unknown keys are written back unchanged. "ref" is removed because the
// writer creates it anew.
void applyObjectExtension(EtkObject& obj, QJsonObject entry)
{
    entry.remove(QLatin1String("ref"));
    const QJsonValue input = entry.take(QLatin1String("input"));
    const QJsonValue date = entry.take(QLatin1String("date"));
    const QJsonValue fit = entry.take(QLatin1String("fit"));
    const QJsonValue condition = entry.take(QLatin1String("condition"));
    // These keys are taken out for every kind. image and barcode are applied only to their own
    // kinds, so on other kinds they are dropped rather than kept in extraKeys.
    const QJsonValue image = entry.take(QLatin1String("image"));
    const QJsonValue barcode = entry.take(QLatin1String("barcode"));
    if (input.isObject())
        obj.inputRules = readInputRules(input.toObject());
    if (date.isObject()) {
        const QJsonObject d = date.toObject();
        EtkDateFormat format;
        format.mask = cutString(d.value(QLatin1String("mask")), 80);
        // Offsets outside these ranges are clamped, and non-integral values become 0.
        format.days = boundedInt(d, QStringLiteral("days"), -36500, 36500, 0);
        format.months = boundedInt(d, QStringLiteral("months"), -1200, 1200, 0);
        format.years = boundedInt(d, QStringLiteral("years"), -100, 100, 0);
        obj.dateFormat = format;
    }
    if (fit.isObject()) {
        const QJsonObject f = fit.toObject();
        EtkFitLimits limits;
        limits.minMm = limitedNumber(f.value(QLatin1String("minMm")), 0, 999);
        limits.maxMm = limitedNumber(f.value(QLatin1String("maxMm")), 0, 999);
        // Any text other than exactly "ignore", including a missing key, means overflowError is
        // true.
        limits.overflowError = cutString(f.value(QLatin1String("overflow"))) != QLatin1String("ignore");
        obj.fit = limits;
    }
    if (condition.isObject()) {
        const QJsonObject c = condition.toObject();
        EtkCondition result;
        result.source = readValueReference(c);
        // An unknown operator falls back to "notEmpty".
        result.op = oneOf(c.value(QLatin1String("op")), {"notEmpty", "empty", "equals", "notEquals", "contains"},
                          "notEmpty");
        result.value = cutString(c.value(QLatin1String("value")), 4000);
        if (namesSource(result.source))
            obj.condition = result;
    }
    if (image.isObject() && obj.kind == ObjectKind::Graphic) {
        const QJsonObject i = image.toObject();
        EtkImageSource result;
        result.source = readValueReference(i);
        // Only "base64" sets the flag. The writer emits "path" otherwise, and any other text reads
        // as not base64.
        result.base64 = cutString(i.value(QLatin1String("kind"))) == QLatin1String("base64");
        if (namesSource(result.source))
            obj.imageSource = result;
    }
    if (barcode.isObject() && obj.kind == ObjectKind::Barcode) {
        const QJsonObject b = barcode.toObject();
        // Each barcode setting changes only when its key is present, so absent keys keep the
        // values already read from the fixed record.
        if (b.contains(QLatin1String("ecc")))
            obj.ecc = boundedInt(b, QStringLiteral("ecc"), 0, 9, 0);
        if (b.contains(QLatin1String("eci")))
            obj.eci = boundedInt(b, QStringLiteral("eci"), 0, 999999, 0);
        if (b.contains(QLatin1String("mod43")))
            obj.mod43 = asBool(b.value(QLatin1String("mod43")));
        if (b.contains(QLatin1String("bearer")))
            obj.bearer = asBool(b.value(QLatin1String("bearer")));
    }
    // For frames, angleDeg is not taken and so stays in extraKeys. Every other kind has its angle
    // reset to 0 when the key is missing or not finite.
    if (obj.kind != ObjectKind::Frame) {
        const QJsonValue angle = entry.take(QLatin1String("angleDeg"));
        obj.angleDeg = angle.isDouble() && std::isfinite(angle.toDouble()) ? etkNormalizedAngle(angle.toDouble()) : 0;
    }
    // For kinds other than Shape, a "shape" key stays in extraKeys.
    if (obj.kind == ObjectKind::Shape)
        applyShape(obj, entry.take(QLatin1String("shape")));
    // The key is consumed for every kind but takes effect only on Text objects.
    obj.inverse = asBool(entry.take(QLatin1String("inverse"))) && obj.kind == ObjectKind::Text;
    obj.locked = asBool(entry.take(QLatin1String("locked")));
    // Out-of-range integral values are clamped to 0..199; fractions become 0.
    obj.group = boundedIntValue(entry.take(QLatin1String("group")), 0, 199, 0);
    obj.extraKeys = entry;
}

QJsonObject writeObjectExtension(const EtkObject& obj, const NumberMaps& maps)
{
    // Starts from the kept unknown keys. Known keys written below replace any of the same name. An
    // object with nothing to add gives an empty object, which writeExtension omits.
    QJsonObject entry = obj.extraKeys;
    if (obj.inputRules)
        entry.insert(QLatin1String("input"), writeInputRules(*obj.inputRules));
    if (obj.dateFormat) {
        entry.insert(QLatin1String("date"), QJsonObject{{QLatin1String("mask"), obj.dateFormat->mask},
                                                        {QLatin1String("days"), obj.dateFormat->days},
                                                        {QLatin1String("months"), obj.dateFormat->months},
                                                        {QLatin1String("years"), obj.dateFormat->years}});
    }
    if (obj.fit) {
        entry.insert(QLatin1String("fit"),
                     QJsonObject{{QLatin1String("minMm"), obj.fit->minMm},
                                 {QLatin1String("maxMm"), obj.fit->maxMm},
                                 {QLatin1String("overflow"),
                                  obj.fit->overflowError ? QStringLiteral("error") : QStringLiteral("ignore")}});
    }
    if (obj.condition) {
        // A condition whose source object is gone and which has no field is left out entirely.
        QJsonObject condition = writeValueReference(obj.condition->source, maps);
        if (!condition.isEmpty()) {
            condition.insert(QLatin1String("op"), obj.condition->op);
            condition.insert(QLatin1String("value"), obj.condition->value);
            entry.insert(QLatin1String("condition"), condition);
        }
    }
    if (obj.imageSource) {
        QJsonObject image = writeValueReference(obj.imageSource->source, maps);
        if (!image.isEmpty()) {
            image.insert(QLatin1String("kind"), obj.imageSource->base64 ? QStringLiteral("base64") : QStringLiteral("path"));
            entry.insert(QLatin1String("image"), image);
        }
    }
    // All four settings are written together as soon as any one differs from its default.
    if (obj.ecc != 0 || obj.eci != 0 || obj.mod43 || obj.bearer) {
        entry.insert(QLatin1String("barcode"), QJsonObject{{QLatin1String("ecc"), obj.ecc},
                                                           {QLatin1String("eci"), obj.eci},
                                                           {QLatin1String("mod43"), obj.mod43},
                                                           {QLatin1String("bearer"), obj.bearer}});
    }
    // Frames and zero angles get no key, matching the reader, which resets a missing angle to 0.
    if (obj.kind != ObjectKind::Frame && obj.angleDeg != 0)
        entry.insert(QLatin1String("angleDeg"), obj.angleDeg);
    if (obj.kind == ObjectKind::Shape) {
        QJsonObject shape;
        if (obj.strokeStyle != 0)
            shape.insert(QLatin1String("strokeStyle"), obj.strokeStyle);
        if (obj.cornerRadiusMm != 0)
            shape.insert(QLatin1String("cornerRadiusMm"), obj.cornerRadiusMm);
        if (obj.fillOpacity != 100)
            shape.insert(QLatin1String("fillOpacity"), obj.fillOpacity);
        if (obj.lineDirection != 0)
            shape.insert(QLatin1String("lineDirection"), obj.lineDirection);
        if (!shape.isEmpty())
            entry.insert(QLatin1String("shape"), shape);
    }
    if (obj.inverse)
        entry.insert(QLatin1String("inverse"), true);
    if (obj.locked)
        entry.insert(QLatin1String("locked"), true);
    if (obj.group > 0)
        entry.insert(QLatin1String("group"), obj.group);
    return entry;
}

} // namespace

// Decides whether an object alone forces version 17. It covers what writeObjectExtension can emit,
// plus inputOrder, which goes into the label's order list. It also returns true for a barcode type
// above 32. For frames, angle and shape values do not count.
bool objectHasExtension(const EtkObject& obj)
{
    if (obj.inputRules || obj.dateFormat || obj.fit || obj.condition || obj.imageSource || obj.ecc != 0
        || obj.eci != 0 || obj.mod43 || obj.bearer || obj.inverse || obj.locked || obj.group > 0
        || obj.inputOrder > 0 || !obj.extraKeys.isEmpty())
        return true;
    if (obj.kind == ObjectKind::Frame)
        return false;
    if (obj.angleDeg != 0)
        return true;
    if (obj.kind == ObjectKind::Shape
        && (obj.strokeStyle != 0 || obj.cornerRadiusMm != 0 || obj.fillOpacity != 100 || obj.lineDirection != 0))
        return true;
    return obj.kind == ObjectKind::Barcode && obj.barcodeType > 32;
}

void applyExtension(const QJsonObject& json, std::array<QList<EtkObject>, KindCount>& kindLists, EtkDocument& doc)
{
    // "label" and "objects" are taken out. Every other top-level key is kept in doc.extension so
    // it is written back unchanged.
    QJsonObject top = json;
    QJsonObject label = top.take(QLatin1String("label")).toObject();
    const QJsonArray objects = top.take(QLatin1String("objects")).toArray();
    doc.extension = top;

    for (const QJsonValue& element : objects) {
        const QJsonObject entry = element.toObject();
        char letter = 0;
        int number = 0;
        // parseObjectRef already guarantees a known letter and a number of at least 1, so only the
        // upper bound needs checking. For example, "T5" with three text objects is dropped with a
        // warning.
        if (!parseObjectRef(entry.value(QLatin1String("ref")), letter, number)
            || number > kindLists[kindIndex(letter)].size()) {
            warn(doc, tx("Zusatzangaben zu einem fehlenden Objekt wurden verworfen."));
            continue;
        }
        applyObjectExtension(kindLists[kindIndex(letter)][number - 1], entry);
    }

    const QJsonValue printer = label.take(QLatin1String("printerSettings"));
    if (printer.isObject()) {
        const QJsonObject p = printer.toObject();
        EtkLabelPrinterSettings& settings = doc.printerSettings;
        // Only the exact text "label" sets inLabel.
        settings.inLabel = cutString(p.value(QLatin1String("source"))) == QLatin1String("label");
        settings.printer = cutString(p.value(QLatin1String("printer")));
        settings.devmode = decodeBase64(p.value(QLatin1String("devmode")));
        const QJsonObject cups = p.value(QLatin1String("cups")).toObject();
        // Values are inserted into the existing map, and non-string values become empty strings.
        for (auto it = cups.begin(); it != cups.end(); ++it)
            settings.cups.insert(it.key(), cutString(it.value()));
    }
    const QJsonValue background = label.take(QLatin1String("background"));
    if (background.isObject()) {
        const QJsonObject b = background.toObject();
        doc.background = decodeBase64(b.value(QLatin1String("image")));
        // The defaults here (fit 1, corner 0, direction 1) match what writeExtension treats as
        // default and omits.
        doc.backgroundFit = boundedInt(b, QStringLiteral("fit"), 0, 2, 1);
        doc.backgroundPrint = asBool(b.value(QLatin1String("print")));
    }
    const QJsonValue order = label.take(QLatin1String("order"));
    if (order.isObject()) {
        const QJsonObject o = order.toObject();
        doc.sheetCorner = boundedInt(o, QStringLiteral("corner"), 0, 3, 0);
        doc.sheetDirection = boundedInt(o, QStringLiteral("direction"), 0, 1, 1);
    }
    doc.customPaper = asBool(label.take(QLatin1String("customPaper")));
    const QJsonArray inputOrder = label.take(QLatin1String("inputOrder")).toArray();
    // Position p in the array gives inputOrder p + 1. Invalid refs are skipped but still use up
    // their position. For example, ["T2", "X1", "B1"] gives T2 the order 1 and B1 the order 3.
    for (qsizetype p = 0; p < inputOrder.size(); ++p) {
        char letter = 0;
        int number = 0;
        if (parseObjectRef(inputOrder.at(p), letter, number) && number <= kindLists[kindIndex(letter)].size())
            kindLists[kindIndex(letter)][number - 1].inputOrder = qint32(p + 1);
    }
    // Label keys not taken above are kept for writing back.
    doc.labelExtension = label;
}

// Writes refs with the new file numbers from serialize, so they match the object records written
// in the same call. Label entries are added only when they differ from the reader's defaults.
QByteArray writeExtension(const EtkDocument& doc, const FileNumbers& fileNumbers, const NumberMaps& maps)
{
    QJsonArray objects;
    struct Input
    {
        qint32 order;
        QString ref;
    };
    QList<Input> inputs;
    const auto visit = [&](const QList<EtkObject>& list, const QList<int>& numbers) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const EtkObject& obj = list[i];
            // numbers has one entry per list position because serialize sizes it from the same
            // lists.
            const QString ref = refString(Kinds[int(obj.kind)], numbers.value(i));
            if (obj.inputOrder > 0)
                inputs.append(Input{obj.inputOrder, ref});
            QJsonObject entry = writeObjectExtension(obj, maps);
            if (!entry.isEmpty()) {
                entry.insert(QLatin1String("ref"), ref);
                objects.append(entry);
            }
        }
    };
    visit(doc.objects, fileNumbers.drawn);
    visit(doc.outsideObjects, fileNumbers.outside);

    QJsonObject label = doc.labelExtension;
    const EtkLabelPrinterSettings& printer = doc.printerSettings;
    // With inLabel false but driver data present, the source is written as "driver", which reads
    // back as inLabel false.
    if (printer.inLabel || !printer.devmode.isEmpty() || !printer.cups.isEmpty()) {
        QJsonObject cups;
        for (auto it = printer.cups.begin(); it != printer.cups.end(); ++it)
            cups.insert(it.key(), it.value());
        label.insert(QLatin1String("printerSettings"),
                     QJsonObject{{QLatin1String("source"), printer.inLabel ? QStringLiteral("label") : QStringLiteral("driver")},
                                 {QLatin1String("printer"), printer.printer},
                                 {QLatin1String("devmode"), QString::fromLatin1(printer.devmode.toBase64())},
                                 {QLatin1String("cups"), cups}});
    }
    if (!doc.background.isEmpty()) {
        label.insert(QLatin1String("background"),
                     QJsonObject{{QLatin1String("image"), QString::fromLatin1(doc.background.toBase64())},
                                 {QLatin1String("fit"), doc.backgroundFit},
                                 {QLatin1String("print"), doc.backgroundPrint}});
    }
    if (doc.customPaper)
        label.insert(QLatin1String("customPaper"), true);
    if (doc.sheetCorner != 0 || doc.sheetDirection != 1) {
        label.insert(QLatin1String("order"), QJsonObject{{QLatin1String("corner"), doc.sheetCorner},
                                                         {QLatin1String("direction"), doc.sheetDirection}});
    }
    if (!inputs.isEmpty()) {
        // Only the relative order survives. For example, orders 3 and 7 are written as a two-entry
        // list and read back as 1 and 2.
        std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.order < b.order; });
        QJsonArray order;
        for (const Input& input : inputs)
            order.append(input.ref);
        label.insert(QLatin1String("inputOrder"), order);
    }

    // Unknown top-level keys come first, and the label and objects entries built here replace any
    // of the same name.
    QJsonObject top = doc.extension;
    if (!label.isEmpty())
        top.insert(QLatin1String("label"), label);
    if (!objects.isEmpty())
        top.insert(QLatin1String("objects"), objects);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

} // namespace etkfile

// Must return true whenever writeExtension would have something to write. Otherwise the file is
// written as version 16 and that data is lost. Both drawn and outside objects are checked, as are
// label settings that differ from their defaults and any kept unknown keys.
bool etkNeedsExtendedFormat(const EtkDocument& doc)
{
    for (const QList<EtkObject>* list : {&doc.objects, &doc.outsideObjects}) {
        for (const EtkObject& obj : *list) {
            if (etkfile::objectHasExtension(obj))
                return true;
        }
    }
    const EtkLabelPrinterSettings& printer = doc.printerSettings;
    return printer.inLabel || !printer.devmode.isEmpty() || !printer.cups.isEmpty() || !doc.background.isEmpty()
        || doc.sheetCorner != 0 || doc.sheetDirection != 1 || doc.customPaper || !doc.extension.isEmpty()
        || !doc.labelExtension.isEmpty();
}

} // namespace marvolect
