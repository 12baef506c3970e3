// Writing an edited object property map back into one object: every key
// optional, every value checked against its range with one validity flag,
// the shape rules, and the geometry of a changed size, position or turn.

#include "editor/ObjectProperties.h"

#include "document/EtkGeometry.h"
#include "document/EtkLayout.h"
#include "editor/EditorGeometry.h"
#include "editor/MapReaders.h"
#include "language/Translation.h"

#include <cmath>

namespace marvolect {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// One message covers every range refusal, so the user is not told which key failed.
QString rangeMessage()
{
    return tx("Mindestens eine Objekteigenschaft liegt außerhalb des zulässigen Bereichs.");
}

QString shapeMessage()
{
    return tx("Die Form braucht eine Kontur oder eine Füllung.");
}

// The numeric and colour reads of one map, chained through one validity
// flag: after the first refusal the later ones leave their targets alone.
struct ChainedReader
{
    const QVariantMap& map;
    // Starts true. Only `number` and `color` set it to false, and after that they skip their
    // reads. `flag` and `text` ignore it and still write.
    bool valid = true;

    bool has(const char* name) const { return map.contains(key(name)); }
    template <typename T>
    void number(const char* name, T& value, double minimum, double maximum)
    {
        if (valid)
            valid = readNumber(map, key(name), value, minimum, maximum);
    }
    void color(const char* name, QColor& value)
    {
        if (valid)
            valid = readColor(map, key(name), value);
    }
    void flag(const char* name, bool& value) const { readFlag(map, key(name), value); }
    // The default length -1 makes `left` return the whole string, so only the label and the font
    // name are cut.
    void text(const char* name, QString& value, qsizetype length = -1) const
    {
        if (has(name))
            value = map.value(key(name)).toString().left(length);
    }
};

// The shape keys; false with the message when the shape would be left
// without outline and fill.
bool readShape(ChainedReader& r, EtkObject& object, const QSizeF& size, QString& error)
{
    const bool wasLine = object.shapeType == 1;
    const int oldDirection = object.lineDirection;
    const int oldLow = oldDirection & 7;
    const int oldStyle = object.strokeStyle;
    const double oldStroke = displayedStroke(object);
    double stroke = oldStroke;
    int style = object.strokeStyle;
    double radius = object.cornerRadiusMm;
    int opacity = object.fillOpacity;
    int direction = oldLow;

    // The new shape type is read first, so `line` below already reflects a shape turned into a
    // line or back.
    r.number("shapeType", object.shapeType, 0, 2);
    r.number("shapeFillPattern", object.shapeFillPattern, 0, 6);
    r.number("strokeMm", stroke, 0, 10000);
    r.number("strokeStyle", style, 0, 3);
    r.number("cornerRadiusMm", radius, 0, 10000);
    r.number("fillOpacity", opacity, 25, 100);
    // Only quarter steps pass. For example, 60 lies inside 25..100 but is refused.
    if (r.valid && r.has("fillOpacity") && opacity != 25 && opacity != 50 && opacity != 75 && opacity != 100)
        r.valid = false;
    r.number("lineDirection", direction, 0, 4);
    r.flag("filled", object.filled);

    const bool line = object.shapeType == 1;
    const bool outlineKeys = r.has("shapeType") || r.has("strokeMm") || r.has("strokeStyle")
                             || r.has("cornerRadiusMm") || r.has("fillOpacity") || r.has("lineDirection");
    // When none of the outline keys is present, only a changed "filled" can break the rule. Style
    // 3, which the message treats as having no outline, needs a non-line shape that is filled.
    if (!outlineKeys) {
        if (r.has("filled") && r.valid && object.strokeStyle == 3 && (line || !object.filled)) {
            error = shapeMessage();
            return false;
        }
        return true;
    }
    if (!r.valid)
        return true;
    // The chosen style 3 keeps the old stroke width unchanged. The corner radius is kept only for
    // shape type 0, and any line direction is reset.
    if (style == 3) {
        if (line || !object.filled) {
            error = shapeMessage();
            return false;
        }
        object.strokeStyle = 3;
        object.cornerRadiusMm = object.shapeType == 0 ? radius : 0;
        object.fillOpacity = opacity;
        object.lineDirection = 0;
        return true;
    }
    if (!line) {
        object.strokeMm = stroke;
        object.strokeStyle = style;
        object.cornerRadiusMm = object.shapeType == 0 ? radius : 0;
        object.fillOpacity = opacity;
        object.lineDirection = 0;
        return true;
    }
    // A line never has rounded corners or partial opacity, whatever keys were sent.
    object.strokeStyle = style;
    object.cornerRadiusMm = 0;
    object.fillOpacity = 100;
    // The placement flag 8 stays while the direction keeps its low bits.
    const auto keepingFlag = [&](int d) { return d == oldLow ? d | (oldDirection & 8) : d; };
    if (direction >= 1) {
        object.strokeMm = stroke;
        object.lineDirection = keepingFlag(direction);
    } else if (std::abs(stroke - oldStroke) >= 0.001 || !wasLine) {
        object.strokeMm = stroke;
        const bool upright = object.rotation == 0 || object.rotation == 180;
        const double across = upright ? size.width() : size.height();
        const double down = upright ? size.height() : size.width();
        object.lineDirection = keepingFlag(across >= down ? 1 : 2);
    } else if (oldLow == 0 && (oldDirection & 8)) {
        object.strokeMm = stroke;
        object.lineDirection = 8;
    } else {
        object.lineDirection = 0;
        if (style != oldStyle)
            object.strokeMm = stroke;
    }
    return true;
}

// The "bold" flag was already read by the caller. Bold without a weight resets the weight to 0, so
// that flag stands. A weight above 0 decides bold instead: 700 is bold, 400 is not.
void readText(ChainedReader& r, EtkObject& object, bool boundAtStart)
{
    if (r.has("bold") && !r.has("textFontWeight"))
        object.textFontWeight = 0;
    r.number("alignment", object.alignment, 0, 2);
    r.number("textHeightMm", object.textHeightMm, 0, 1250);
    r.number("textWidthPercent", object.textWidthPercent, 0.01, 1000);
    r.number("textLineSpacingPercent", object.textLineSpacingPercent, -90, 1000);
    r.number("textFontWeight", object.textFontWeight, 0, 1000);
    r.number("textFitMode", object.textFitMode, -1, 4);
    // An object bound to a frame when the update began keeps this offset in `frameOffsetMm`.
    r.number("textOffsetMm", boundAtStart ? object.frameOffsetMm : object.textOffsetMm, 0, 1250);
    if (object.textFontWeight > 0)
        object.bold = object.textFontWeight >= 600;
    r.flag("textHeightFit", object.textHeightFit);
}

// The type goes through a local and is committed only while the chain is still valid, so a refused
// type leaves the old one in place.
void readBarcode(ChainedReader& r, EtkObject& object)
{
    int type = object.barcodeType;
    r.number("barcodeType", type, 1, 43);
    if (r.valid && r.has("barcodeType") && type == 20) // not assigned
        r.valid = false;
    if (r.valid)
        object.barcodeType = type;
    r.number("barcodeDisplay", object.barcodeDisplay, 0, 2);
    r.number("barcodeTextHeightMm", object.barcodeTextHeightMm, 0, 1250);
    r.number("barcodeTextAlign", object.barcodeTextAlign, 0, 2);
    r.number("barcodeTextWidthMode", object.barcodeTextWidthMode, 0, 2);
    r.number("barcodeTextSpacing", object.barcodeTextSpacing, 0, 500);
    r.number("barcodeRenderingMode", object.barcodeRenderingMode, 0, 2);
    r.flag("barcodeCheckDigit", object.barcodeCheckDigit);
}

} // namespace

// The order is: position, turn and colours first, then size, frame keys, kind-specific keys and
// the extension. One validity check follows, and only then the geometry and frame changes. A
// refusal before the geometry may still leave earlier fields written.
bool updateObjectProperties(EtkDocument& document, qint64 index, const QVariantMap& properties, QString& error)
{
    if (index < 0 || index >= document.objects.size()) {
        error = rangeMessage();
        return false;
    }
    const QPointF origin(document.firstX, document.firstY);
    EtkObject& object = document.objects[index];
    double x = object.x - origin.x();
    double y = object.y - origin.y();
    int frame = object.frameIndex;
    int alignment = object.frameAlignment;
    // Frame membership is taken before any change. It decides where the text offset goes and
    // whether the turn moves the box.
    const bool boundAtStart = object.frameIndex >= 1;
    const QRectF oldRect(object.x, object.y, object.width, object.height);
    const int oldTurn = object.rotation;

    ChainedReader r{properties};
    r.number("x", x, -1250, 1250);
    r.number("y", y, -1250, 1250);
    if (r.valid)
        r.valid = readRotation(properties, object.rotation);
    r.color("foreground", object.foreground);
    r.color("background", object.background);

    const int newTurn = object.rotation;
    // The difference is brought into 0..359. For example, old 270 and new 90 give (-180 + 360) %
    // 360 = 180.
    const int turn = ((newTurn - oldTurn) % 360 + 360) % 360;
    // A quarter turn without size keys swaps the box. For example, 40 × 10 turned by 90 becomes 10
    // × 40.
    const bool swapped = turn == 90 || turn == 270;
    double w = swapped ? object.height : object.width;
    double h = swapped ? object.width : object.height;
    r.number("width", w, 0, 1250);
    r.number("height", h, 0, 1250);

    // A formatting frame takes no frame, print or repeat keys of its own.
    const bool framed = object.kind != ObjectKind::Frame;
    if (framed) {
        r.number("frameIndex", frame, 0, 2147483647);
        r.number("frameAlignment", alignment, 0, 4);
        r.flag("printVisible", object.printVisible);
        r.flag("repeatOnSheet", object.repeatOnSheet);
    }
    r.text("label", object.label, kObjectLabelLength);

    if (object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode) {
        r.text("text", object.text);
        r.text("fontFamily", object.fontFamily, kFontFamilyLength);
        // A non-empty field switches to data mode 3. An empty one clears the field only when the
        // object is in mode 3.
        if (r.has("databaseField")) {
            const QString field = properties.value(key("databaseField")).toString().trimmed();
            if (!field.isEmpty()) {
                object.databaseField = field;
                object.dataMode = 3;
            } else if (object.dataMode == 3) {
                object.databaseField.clear();
                object.dataMode = 0;
            }
        }
        r.flag("bold", object.bold);
        r.flag("italic", object.italic);
        r.flag("underline", object.underline);
        r.flag("strikeout", object.strikeout);
    }

    switch (object.kind) {
    case ObjectKind::Text: readText(r, object, boundAtStart); break;
    case ObjectKind::Barcode: readBarcode(r, object); break;
    case ObjectKind::Graphic:
        r.number("imageScaling", object.imageScaling, 0, 2);
        r.number("imageOptions", object.imageOptions, 0, 15);
        break;
    case ObjectKind::Shape:
        if (!readShape(r, object, QSizeF(w, h), error))
            return false;
        break;
    case ObjectKind::Frame: r.number("strokeMm", object.strokeMm, 0, 50); break;
    }

    // A chain already refused is reported before the extension is touched.
    if (r.has("extension")) {
        if (!r.valid) {
            error = rangeMessage();
            return false;
        }
        r.valid = readExtensionProperties(object, properties.value(key("extension")).toMap());
    }
    // The text length is checked after all the reads. For example, a text of 40000 characters
    // refuses the whole map.
    if (!r.valid || object.text.size() > kObjectTextLength) {
        error = rangeMessage();
        return false;
    }

    // Geometry.
    const bool hasX = r.has("x");
    const bool hasY = r.has("y");
    // The rectangle is back in document coordinates. Position keys not sent keep the old offset
    // from the origin.
    QRectF rect(origin.x() + x, origin.y() + y, w, h);
    const bool content = object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode;
    // Each turned axis without an explicit position is moved by the difference between the
    // content's start point in the old box and in the new box.
    if (content && turn != 0 && !boundAtStart) {
        // The start of the content stays on the same label point. A record
        // made here and not yet written has no stored size: its unturned box
        // stands in.
        const bool oldUpright = oldTurn % 180 == 0;
        const QSizeF stored = object.storedWidth >= 0 && object.storedHeight >= 0
                                  ? QSizeF(object.storedWidth, object.storedHeight)
                                  : (oldUpright ? oldRect.size() : oldRect.size().transposed());
        const QSizeF turned = newTurn % 180 == 0 ? QSizeF(w, h) : QSizeF(h, w);
        const QPointF p1 = rotationTransform(QRectF(QPointF(0, 0), stored), oldTurn).map(QPointF(0, 0));
        const QPointF p2 = rotationTransform(QRectF(QPointF(0, 0), turned), newTurn).map(QPointF(0, 0));
        if (!hasX)
            rect.moveLeft(rect.left() + p1.x() - p2.x());
        if (!hasY)
            rect.moveTop(rect.top() + p1.y() - p2.y());
    } else if (hasFreeAngle(object.angleDeg) && turn == 0 && !boundAtStart && !hasX && !hasY) {
        rect.translate(etkAnchorOf(oldRect, oldTurn) - etkAnchorOf(rect, newTurn));
    }

    // The members of a turned frame, inside and outside the label, turn with it. Their boxes
    // rotate about the old frame box and then follow its move. Their placements rotate in a unit
    // square.
    if (object.kind == ObjectKind::Frame && turn != 0) {
        const QTransform objects = rotationTransform(oldRect, turn)
                                   * QTransform::fromTranslate(rect.x() - oldRect.x(), rect.y() - oldRect.y());
        const QTransform placements = rotationTransform(QRectF(0, 0, 1, 1), turn);
        const qint32 number = object.frameNumber;
        for (QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
            for (EtkObject& member : *list) {
                if (member.frameIndex == number && number >= 1)
                    rotateObjectGeometry(member, turn, objects, placements);
            }
        }
    }

    // `object` is not used past here: the layout may touch every object.
    const ObjectKind kind = object.kind;
    // Without a turn, the bounds are written only when the box actually changed.
    if (turn == 0) {
        if (rect != oldRect)
            setEtkObjectBounds(document, index, rect);
    } else {
        // A bound object whose new size is its old box with the sides exchanged, and which got no
        // new position, is left for the layout to place.
        const bool leftToLayout = boundAtStart && !hasX && !hasY && qFuzzyCompare(w, oldRect.height())
                                  && qFuzzyCompare(h, oldRect.width());
        if (!leftToLayout)
            setEtkObjectBounds(document, index, rect);
    }

    // The object is read again because the bounds update may have changed the document's objects.
    const EtkObject& placed = document.objects.at(index);
    if (frame != placed.frameIndex || alignment != placed.frameAlignment) {
        if (!setEtkFrameAssignment(document, index, frame, alignment)) {
            error = tx("Der ausgewählte Formatierungsrahmen ist ungültig.");
            return false;
        }
    }

    // The request is honoured only for an object bound after the assignment. It drops the
    // placement and offset, and for graphics and shapes the saved bounds too, then lays the
    // document out again.
    if (properties.value(key("frameAuto")).toBool() && document.objects.at(index).frameIndex >= 1) {
        EtkObject& bound = document.objects[index];
        bound.framePlacement = QRectF();
        bound.frameOffsetMm = 0;
        if (kind == ObjectKind::Graphic || kind == ObjectKind::Shape)
            bound.savedBounds.reset();
        updateEtkLayout(document);
    }
    return true;
}

} // namespace marvolect
