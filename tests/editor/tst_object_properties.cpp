// The object property maps of the view: what the QML dialogs read for the
// selected object, the object list, and writing an edited map back with its
// ranges, shape rules and the geometry of a turn.

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkLayout.h"
#include "editor/ObjectProperties.h"
#include "language/Translation.h"

#include <limits>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// The refusal text left in the error argument for any out-of-range or unreadable value, for an
// index past the object list, and for refused extension maps.
const QString kRange = QStringLiteral("Mindestens eine Objekteigenschaft liegt außerhalb des zulässigen Bereichs.");
// The refusal text for a shape edit that would leave it without stroke or fill, as checked in
// shapeRules.
const QString kShape = QStringLiteral("Die Form braucht eine Kontur oder eine Füllung.");
// The refusal text for a frameIndex that names no frame of the laid-out document, as checked in
// frameBinding.
const QString kFrame = QStringLiteral("Der ausgewählte Formatierungsrahmen ist ungültig.");

// Builds a shape at (10, 10) with shapeType 1. The lineDirection rows of keyRanges also set
// shapeType 1, and the tests here treat such a shape as a line whose direction and stroke come
// from the arguments.
EtkObject line(double w, double h, int direction, double stroke)
{
    EtkObject object = box(ObjectKind::Shape, 10, 10, w, h);
    object.shapeType = 1;
    object.lineDirection = direction;
    object.strokeMm = stroke;
    return object;
}

// A frame whose frameNumber is the value that other objects' frameIndex refers to, in objectList,
// frameBinding and turns.
EtkObject frameNumbered(int number, double x, double y, double w, double h)
{
    EtkObject object = box(ObjectKind::Frame, x, y, w, h);
    object.frameNumber = number;
    return object;
}

// A label whose first label starts at (5, 5) holding one object.
EtkDocument holding(const EtkObject& object)
{
    // The origin (5, 5) is taken off stored positions on reading and added back on writing. A
    // barcode stored at x 15 therefore reads as 10, and an x of 10 written back is stored as 15.
    EtkDocument document = withObjects({object});
    document.firstX = 5;
    document.firstY = 5;
    return document;
}

// Passes an empty third argument. An index outside the object list yields an empty map, as
// selectionOfTheView checks.
QVariantMap propertiesOf(const EtkDocument& document, int index = 0)
{
    return objectProperties(document, index, QString());
}

} // namespace

class ObjectPropertiesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, before the first test slot of this class.
    void initTestCase() { withoutPrinters(); }

    void selectionOfTheView()
    {
        // A shape at index 0 and a text at index 1. The selection pairs below pick between them.
        EtkDocument document = withObjects({box(ObjectKind::Shape, 1, 1, 5, 5), text("Zwei", 20, 20, 30, 8, -1)});
        const auto view = viewWith(document);
        // A new view has no selection, so its selection map is empty.
        QVERIFY(view->selection().isEmpty());
        // With {1, 0} the selected object is the shape at index 0. With {0, 1} it is the text at
        // index 1.
        view->setSelection({1, 0});
        QCOMPARE(view->selection().value("kind").toInt(), int(ObjectKind::Shape));
        view->setSelection({0, 1});
        const QVariantMap map = view->selection();
        QCOMPARE(map.value("kind").toInt(), int(ObjectKind::Text));
        QCOMPARE(map.value("resolvedText").toString(), QStringLiteral("Zwei"));
        // 52 keys for a text here and for a barcode in readSide.
        QCOMPARE(map.size(), 52);
        // Index 2 lies past the two objects, and -1 lies before them. Both give an empty map
        // rather than a failure.
        QVERIFY(propertiesOf(document, 2).isEmpty());
        QVERIFY(propertiesOf(document, -1).isEmpty());
    }

    void readSide()
    {
        EtkObject object = box(ObjectKind::Barcode, 15, 20, 30, 10);
        object.databaseField = QStringLiteral("Spalte");
        object.frameIndex = 2;
        object.foreground = QColor(0x12, 0xab, 0x34);
        // The barcode is stored at (15, 20). Less the label origin (5, 5), it reads as (10, 15).
        EtkDocument document = holding(object);
        QVariantMap map = propertiesOf(document);
        QCOMPARE(map.size(), 52);
        QCOMPARE(map.value("x").toDouble(), 10.0);
        QCOMPARE(map.value("y").toDouble(), 15.0);
        // The colour is written as lowercase #rrggbb.
        QCOMPARE(map.value("foreground").toString(), QStringLiteral("#12ab34"));
        // The stored field "Spalte" is not shown while dataMode keeps its starting value. After
        // dataMode is set to 3 it is shown.
        QCOMPARE(map.value("databaseField").toString(), QString());
        // frameAuto reads false for this object, whose frameIndex is 2.
        QCOMPARE(map.value("frameAuto").toBool(), false);
        QCOMPARE(map.value("frameIndex").toInt(), 2);
        document.objects[0].dataMode = 3;
        QCOMPARE(propertiesOf(document).value("databaseField").toString(), QStringLiteral("Spalte"));

        // The extension: the optional parts only while present, barcode
        // options always.
        EtkObject plain = text("T", 0, 0, 10, 5, -1);
        // For a text with no input rules or condition set, the extension omits both keys but still
        // holds four barcode options.
        QVariantMap extension = propertiesOf(holding(plain)).value("extension").toMap();
        QVERIFY(!extension.contains("inputRules"));
        QVERIFY(!extension.contains("condition"));
        QCOMPARE(extension.value("barcodeOptions").toMap().size(), 4);
        // Setting an empty rule set makes the inputRules part appear. Its choices list is joined
        // with newlines, giving "a\nb", in a 13-key map.
        plain.inputRules = EtkInputRules{};
        plain.inputRules->choices = {QStringLiteral("a"), QStringLiteral("b")};
        // The condition's source reference {'T', 3, ""} is shown as the text "T:3".
        plain.condition = EtkCondition{{'T', 3, QString()}, QStringLiteral("equals"), QStringLiteral("x")};
        extension = propertiesOf(holding(plain)).value("extension").toMap();
        QCOMPARE(extension.value("inputRules").toMap().value("choices").toString(), QStringLiteral("a\nb"));
        QCOMPARE(extension.value("inputRules").toMap().size(), 13);
        QCOMPARE(extension.value("condition").toMap().value("source").toString(), QStringLiteral("T:3"));
    }

    void lineStrokeAndDirection_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("stroke");
        QTest::addColumn<int>("shownDirection");
        // Each row gives the stored direction, then the stroke and direction the map should show.
        // All rows use the same 40 x 0.5 line with a stored stroke of 2.
        QTest::newRow("by its measures") << 0 << 0.5 << 0;
        QTest::newRow("horizontal") << 1 << 2.0 << 1;
        // Stored 9 shows as 1 with the stored stroke 2. Stored 8 shows as 0, and its stroke is
        // then taken from the 0.5 height, as for direction 0.
        QTest::newRow("stored 9") << 9 << 2.0 << 1;
        QTest::newRow("stored 8") << 8 << 0.5 << 0;
    }

    void lineStrokeAndDirection()
    {
        QFETCH(int, direction);
        QFETCH(double, stroke);
        QFETCH(int, shownDirection);
        // Direction 0 and 8 read back a 0.5 stroke (the line's height), not its stored 2.
        const QVariantMap map = propertiesOf(holding(line(40, 0.5, direction, 2)));
        QCOMPARE(map.value("strokeMm").toDouble(), stroke);
        QCOMPARE(map.value("lineDirection").toInt(), shownDirection);
    }

    void objectList()
    {
        EtkObject named = box(ObjectKind::Shape, 0, 0, 5, 5);
        named.label = QStringLiteral("Kasten");
        EtkObject bound = text("x", 2, 2, 5, 5, -1);
        bound.frameIndex = 2;
        // The bound text has frameIndex 2. The frame between the two objects is numbered 2.
        EtkDocument document = withObjects({named, frameNumbered(2, 0, 0, 50, 30), bound});
        // Objects in outsideObjects are not listed, so the list holds the three drawing objects
        // only.
        document.outsideObjects = {box(ObjectKind::Shape, 0, 0, 1, 1)};
        const QVariantList list = objectEntries(document);
        QCOMPARE(list.size(), 3);
        const QVariantMap frame = list.at(1).toMap();
        // An unnamed frame gets a fixed label, while the named shape keeps its own label "Kasten".
        QCOMPARE(frame.value("label").toString(), QStringLiteral("Formatierungsrahmen"));
        // A frame's entry carries its own frameNumber 2 as frameIndex, and its list position as a
        // long long index.
        QCOMPARE(frame.value("frameIndex").toInt(), 2);
        QCOMPARE(frame.value("index").toLongLong(), 1);
        QCOMPARE(list.at(0).toMap().value("label").toString(), QStringLiteral("Kasten"));
        QCOMPARE(list.at(2).toMap().value("label").toString(), QStringLiteral("Text"));
        // The bound text's entry shows frameIndex 0 although the text is bound to frame 2. Only
        // frame entries carry a number here.
        QCOMPARE(list.at(2).toMap().value("frameIndex").toInt(), 0);
        QCOMPARE(list.at(2).toMap().value("kind").toInt(), int(ObjectKind::Text));
    }

    // One row per key and kind: accepted, below, above, a fraction for
    // whole-number keys; each checked against the field or the refusal.
    void keyRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("field"); // the property read back
        QTest::addColumn<QVariant>("expected");

        // The whole flag marks keys that only take integers; it adds a fraction row and sets the
        // step beyond each bound to 1.
        struct Range { ObjectKind kind; const char* key; double low; double high; bool whole; };
        const Range ranges[] = {
            {ObjectKind::Shape, "x", -1250, 1250, false},
            {ObjectKind::Shape, "y", -1250, 1250, false},
            {ObjectKind::Graphic, "width", 0, 1250, false},
            {ObjectKind::Graphic, "height", 0, 1250, false},
            {ObjectKind::Text, "alignment", 0, 2, true},
            {ObjectKind::Text, "textHeightMm", 0, 1250, false},
            {ObjectKind::Text, "textWidthPercent", 0.01, 1000, false},
            {ObjectKind::Text, "textLineSpacingPercent", -90, 1000, true},
            {ObjectKind::Text, "textFontWeight", 0, 1000, true},
            {ObjectKind::Text, "textFitMode", -1, 4, true},
            {ObjectKind::Text, "textOffsetMm", 0, 1250, false},
            {ObjectKind::Shape, "shapeFillPattern", 0, 6, true},
            {ObjectKind::Shape, "strokeMm", 0, 10000, false},
            {ObjectKind::Shape, "cornerRadiusMm", 0, 10000, false},
            {ObjectKind::Shape, "lineDirection", 0, 4, true},
            {ObjectKind::Frame, "strokeMm", 0, 50, false},
            {ObjectKind::Barcode, "barcodeType", 1, 43, true},
            {ObjectKind::Barcode, "barcodeDisplay", 0, 2, true},
            {ObjectKind::Barcode, "barcodeTextHeightMm", 0, 1250, false},
            {ObjectKind::Barcode, "barcodeTextAlign", 0, 2, true},
            {ObjectKind::Barcode, "barcodeTextWidthMode", 0, 2, true},
            {ObjectKind::Barcode, "barcodeTextSpacing", 0, 500, true},
            {ObjectKind::Barcode, "barcodeRenderingMode", 0, 2, true},
            {ObjectKind::Graphic, "imageScaling", 0, 2, true},
            {ObjectKind::Graphic, "imageOptions", 0, 15, true},
            {ObjectKind::Barcode, "frameAlignment", 0, 4, true},
        };
        for (const Range& r : ranges) {
            const QByteArray name = QByteArray::number(int(r.kind)) + ' ' + r.key;
            // An integer key is tried at its top value, e.g. alignment 2. Any other key is tried
            // at its midpoint, e.g. width (0 + 1250) / 2 = 625.
            const double inside = r.whole ? r.high : (r.low + r.high) / 2;
            // The out-of-range values lie one step beyond each bound. For textWidthPercent the
            // value below is 0.01 - 0.01 = 0, which is refused.
            const double step = r.whole ? 1 : 0.01;
            // Without a frame the alignment is kept for a later binding only.
            const bool shown = qstrcmp(r.key, "frameAlignment") != 0;
            // The accepted rows expect the same value read back, except frameAlignment. That row
            // gets an invalid QVariant, so keyRanges skips the read-back.
            QTest::newRow(name + " inside") << int(r.kind) << r.key << QVariant(inside) << true << r.key
                                            << (shown ? QVariant(inside) : QVariant());
            QTest::newRow(name + " low") << int(r.kind) << r.key << QVariant(r.low) << true << r.key
                                         << (shown ? QVariant(r.low) : QVariant());
            // Refused rows carry an invalid expectation, since keyRanges returns once it has
            // checked the error text.
            QTest::newRow(name + " below") << int(r.kind) << r.key << QVariant(r.low - step) << false << r.key
                                           << QVariant();
            QTest::newRow(name + " above") << int(r.kind) << r.key << QVariant(r.high + step) << false << r.key
                                           << QVariant();
            // Low plus 0.5 is a fraction inside the range, e.g. textFitMode -0.5. It is refused
            // for being fractional, not for its size.
            if (r.whole)
                QTest::newRow(name + " fraction") << int(r.kind) << r.key << QVariant(r.low + 0.5) << false
                                                  << r.key << QVariant();
        }
        // Barcode type 20 is refused although it lies inside 1..43, while its neighbours 19 and 21
        // are accepted.
        QTest::newRow("barcode type 19") << int(ObjectKind::Barcode) << "barcodeType" << QVariant(19) << true
                                         << "barcodeType" << QVariant(19);
        QTest::newRow("barcode type 20") << int(ObjectKind::Barcode) << "barcodeType" << QVariant(20) << false
                                         << "barcodeType" << QVariant();
        QTest::newRow("barcode type 21") << int(ObjectKind::Barcode) << "barcodeType" << QVariant(21) << true
                                         << "barcodeType" << QVariant(21);
        // A rotation of 45 or 360 is refused. The number 90 given as text is accepted and reads
        // back as 90.
        QTest::newRow("rotation 45") << int(ObjectKind::Shape) << "rotation" << QVariant(45) << false
                                     << "rotation" << QVariant();
        QTest::newRow("rotation 360") << int(ObjectKind::Shape) << "rotation" << QVariant(360) << false
                                      << "rotation" << QVariant();
        QTest::newRow("rotation as text") << int(ObjectKind::Shape) << "rotation" << QVariant("90") << true
                                          << "rotation" << QVariant(90);
        // Numeric text such as "12.5" is read as a number, while letters and NaN are refused with
        // the range message.
        QTest::newRow("width as text") << int(ObjectKind::Shape) << "width" << QVariant("12.5") << true
                                       << "width" << QVariant(12.5);
        QTest::newRow("width letters") << int(ObjectKind::Shape) << "width" << QVariant("breit") << false
                                       << "width" << QVariant();
        QTest::newRow("height NaN") << int(ObjectKind::Shape) << "height"
                                    << QVariant(std::numeric_limits<double>::quiet_NaN()) << false << "height"
                                    << QVariant();
        // A fill opacity of 60 is refused and 75 is accepted, both for a filled shape.
        QTest::newRow("fill opacity 60") << int(ObjectKind::Shape) << "fillOpacity" << QVariant(60) << false
                                         << "fillOpacity" << QVariant();
        QTest::newRow("fill opacity 75") << int(ObjectKind::Shape) << "fillOpacity" << QVariant(75) << true
                                         << "fillOpacity" << QVariant(75);
        // A colour with an alpha part is refused. The name "red" is accepted and reads back as
        // #ff0000, while an unknown name is refused.
        QTest::newRow("colour alpha") << int(ObjectKind::Text) << "foreground" << QVariant("#80ff0000") << false
                                      << "foreground" << QVariant();
        QTest::newRow("colour name") << int(ObjectKind::Text) << "background" << QVariant("red") << true
                                     << "background" << QVariant("#ff0000");
        QTest::newRow("colour none") << int(ObjectKind::Text) << "background" << QVariant("rot") << false
                                     << "background" << QVariant();
        // Over-long labels and font names are cut, not refused: 100 characters become 80, and 40
        // become 31. Text is refused above 32767 characters.
        QTest::newRow("label cut") << int(ObjectKind::Text) << "label" << QVariant(QString(100, u'L')) << true
                                   << "label" << QVariant(QString(80, u'L'));
        QTest::newRow("font cut") << int(ObjectKind::Barcode) << "fontFamily" << QVariant(QString(40, u'F'))
                                  << true << "fontFamily" << QVariant(QString(31, u'F'));
        QTest::newRow("text too long") << int(ObjectKind::Text) << "text" << QVariant(QString(32768, u't'))
                                       << false << "text" << QVariant();
        QTest::newRow("text longest") << int(ObjectKind::Text) << "text" << QVariant(QString(32767, u't'))
                                      << true << "text" << QVariant(QString(32767, u't'));
        // The database field is stored trimmed of surrounding spaces.
        QTest::newRow("field trimmed") << int(ObjectKind::Text) << "databaseField" << QVariant("  Name ")
                                       << true << "databaseField" << QVariant("Name");
    }

    void keyRanges()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // Every row starts from a 30 x 10 object at (20, 20) of the row's kind, stored as (15, 15)
        // relative to the label.
        EtkObject object = box(ObjectKind(kind), 20, 20, 30, 10);
        // The object starts with barcodeType 1, filled at full opacity. This gives each row a
        // valid starting object, and only the value under test can cause a refusal.
        object.barcodeType = 1;
        // Only the lineDirection rows make the shape a line (shapeType 1). All other rows keep
        // shapeType 0.
        object.shapeType = key == "lineDirection" ? 1 : 0;
        object.filled = true;
        object.fillOpacity = 100;
        EtkDocument document = holding(object);
        QString error;
        // Each row sends a map with the single key under test.
        QCOMPARE(updateObjectProperties(document, 0, {{key, value}}, error), accepted);
        if (!accepted) {
            QCOMPARE(error, kRange);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The values are compared as text, so a double 12.5 and a string colour both match their
        // expected QVariant.
        if (expected.isValid())
            QCOMPARE(propertiesOf(document).value(field).toString(), expected.toString());
    }

    // The first failed number stops the later numeric reads; flags and
    // texts still apply, and the map is refused.
    void oneValidityFlag()
    {
        EtkDocument document = holding(text("alt", 20, 20, 30, 10, -1));
        QString error;
        // These keys are sent in one map, where the x of 5000 lies past its 1250 limit.
        QVERIFY(!updateObjectProperties(document,
                                        0,
                                        {{"x", 5000},
                                         {"width", 12},
                                         {"italic", true},
                                         {"label", "neu"},
                                         {"textHeightMm", 3}},
                                        error));
        QCOMPARE(error, kRange);
        const EtkObject& object = document.objects.at(0);
        // The width stays 30 and textHeightMm keeps its starting 0.0, while italic and label are
        // applied despite the refusal.
        QCOMPARE(object.width, 30.0);
        QCOMPARE(object.textHeightMm, 0.0);
        QVERIFY(object.italic);
        QCOMPARE(object.label, QStringLiteral("neu"));

        EtkDocument other = holding(text("alt", 20, 20, 30, 10, -1));
        // A group in the extension is not applied after a failed x: it stays 0.
        QVERIFY(!updateObjectProperties(other, 0, {{"x", 5000}, {"extension", QVariantMap{{"group", 3}}}}, error));
        QCOMPARE(other.objects.at(0).group, 0);
        // Index 1 lies past the single object and gives the range message. An empty map on a valid
        // index is accepted.
        QVERIFY(!updateObjectProperties(other, 1, {}, error)); // past the list
        QCOMPARE(error, kRange);
        QVERIFY(updateObjectProperties(other, 0, {}, error));
    }

    void positionsAreRelativeToTheLabel()
    {
        EtkDocument document = holding(box(ObjectKind::Shape, 20, 20, 10, 10));
        QString error;
        // The limits apply to label-relative values. An x of 10 is stored as 15, and a y of 1250,
        // the upper bound, is stored as 1255.
        QVERIFY(updateObjectProperties(document, 0, {{"x", 10}, {"y", 1250}}, error));
        QCOMPARE(document.objects.at(0).x, 15.0);
        QCOMPARE(document.objects.at(0).y, 1255.0);
    }

    void textFlagsAndWeight()
    {
        EtkDocument document = holding(text("x", 20, 20, 30, 10, -1));
        QString error;
        // A font weight of 700 also sets bold.
        QVERIFY(updateObjectProperties(document, 0, {{"textFontWeight", 700}}, error));
        QVERIFY(document.objects.at(0).bold);
        QCOMPARE(document.objects.at(0).textFontWeight, 700);
        // Sending bold alone resets the weight to 0 and keeps bold set.
        QVERIFY(updateObjectProperties(document, 0, {{"bold", true}}, error));
        QCOMPARE(document.objects.at(0).textFontWeight, 0);
        QVERIFY(document.objects.at(0).bold);

        document.objects[0].dataMode = 3;
        document.objects[0].databaseField = QStringLiteral("Name");
        // Clearing the field also resets dataMode from 3 to 0.
        QVERIFY(updateObjectProperties(document, 0, {{"databaseField", ""}}, error));
        QCOMPARE(document.objects.at(0).dataMode, 0);
        QVERIFY(document.objects.at(0).databaseField.isEmpty());
        // A field of " Kunde " is stored trimmed and sets dataMode back to 3.
        QVERIFY(updateObjectProperties(document, 0, {{"databaseField", " Kunde "}}, error));
        QCOMPARE(document.objects.at(0).dataMode, 3);
    }

    void shapeRules()
    {
        EtkObject open = box(ObjectKind::Shape, 20, 20, 30, 10);
        open.filled = false;
        EtkDocument document = holding(open);
        QString error;
        // strokeStyle 3 is refused for an unfilled shape. It is also refused for a line even when
        // filled, and a filled shape with strokeStyle 3 cannot be unfilled.
        QVERIFY(!updateObjectProperties(document, 0, {{"strokeStyle", 3}}, error));
        QCOMPARE(error, kShape);
        document = holding(line(40, 0.5, 1, 0.5));
        document.objects[0].filled = true;
        QVERIFY(!updateObjectProperties(document, 0, {{"strokeStyle", 3}}, error));
        QCOMPARE(error, kShape);
        EtkObject filled = open;
        filled.filled = true;
        filled.strokeStyle = 3;
        document = holding(filled);
        QVERIFY(!updateObjectProperties(document, 0, {{"filled", false}}, error));
        QCOMPARE(error, kShape);
        document = holding(filled);
        // With shapeType 2 the corner radius sent alongside is stored as 0. The filled shape keeps
        // strokeStyle 3.
        QVERIFY(updateObjectProperties(document, 0, {{"shapeType", 2}, {"cornerRadiusMm", 3}}, error));
        QCOMPARE(document.objects.at(0).cornerRadiusMm, 0.0);
        QCOMPARE(document.objects.at(0).strokeStyle, 3);

        // A line always ends with fill opacity 100.
        document = holding(line(40, 0.5, 1, 0.5));
        // The starting opacity of 50 is replaced by 100 after an unrelated strokeStyle edit.
        document.objects[0].fillOpacity = 50;
        QVERIFY(updateObjectProperties(document, 0, {{"strokeStyle", 1}}, error));
        QCOMPARE(document.objects.at(0).fillOpacity, 100);
    }

    // A line drawn by its measures given a new width finds its direction
    // from its content, also when turned.
    void lineDirectionFromWidth_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::newRow("turn 0") << 0;
        QTest::newRow("turn 90") << 90;
    }

    void lineDirectionFromWidth()
    {
        QFETCH(int, rotation);
        // The line is 40 x 0.5, drawn by its measures (direction 0).
        EtkObject object = line(40, 0.5, 0, 0.2);
        object.rotation = rotation;
        // Turned 90, the stored measures swap to 0.5 x 40. The direction found after a stroke edit
        // is still 1, as for the unturned line.
        if (rotation == 90) {
            object.width = 0.5;
            object.height = 40;
        }
        EtkDocument document = holding(object);
        QString error;
        QVERIFY(updateObjectProperties(document, 0, {{"strokeMm", 1}}, error));
        QCOMPARE(document.objects.at(0).lineDirection, 1);
        // The new stroke is stored, although a direction-0 line showed its height as the stroke.
        QCOMPARE(document.objects.at(0).strokeMm, 1.0);
    }

    void frameBinding()
    {
        EtkDocument document = withObjects({frameNumbered(1, 0, 0, 60, 40), box(ObjectKind::Shape, 5, 5, 10, 10)});
        // The layout is computed first so the frame is known to the frameIndex check.
        updateEtkLayout(document);
        QString error;
        // Frame 7 does not exist in this document, so the binding is refused with the frame
        // message.
        QVERIFY(!updateObjectProperties(document, 1, {{"frameIndex", 7}}, error));
        QCOMPARE(error, kFrame);
        // Binding to frame 1 is accepted, and alignment 4, the top of its 0..4 range, is kept.
        QVERIFY(updateObjectProperties(document, 1, {{"frameIndex", 1}, {"frameAlignment", 4}}, error));
        QCOMPARE(document.objects.at(1).frameIndex, 1);
        QCOMPARE(document.objects.at(1).frameAlignment, 4);
    }

    void turns()
    {
        // A text turned 0 -> 90 keeps the start of its content.
        EtkObject label = text("Dreh", 20, 20, 30, 10, -1);
        // The text is 30 x 10 at (20, 20), and the label origin (5, 5) does not alter the stored
        // rectangle here.
        EtkDocument document = holding(label);
        QString error;
        QVERIFY(updateObjectProperties(document, 0, {{"rotation", 90}}, error));
        const EtkObject& turned = document.objects.at(0);
        // The turn swaps the size to 10 x 30 and moves the box so that y = 20 - 30 = -10.
        QCOMPARE(turned.rotation, 90);
        QCOMPARE(QSizeF(turned.width, turned.height), QSizeF(10, 30));
        // Counterclockwise: the content's start, the top-left of the
        // unturned text, becomes the bottom-left corner of the turned box.
        QCOMPARE(QPointF(turned.x, turned.y + turned.height), QPointF(20, 20));

        // A frame-bound object turned without position or size keeps its
        // rectangle for the layout.
        EtkObject member = box(ObjectKind::Shape, 10, 10, 20, 10);
        // The member is bound to frame 1. Its rectangle after updateEtkLayout is the one expected
        // to survive the turn.
        member.frameIndex = 1;
        document = withObjects({frameNumbered(1, 0, 0, 60, 40), member});
        updateEtkLayout(document);
        const QRectF before = rectOf(document.objects.at(1));
        // Only rotation is sent, so neither position nor size is given.
        QVERIFY(updateObjectProperties(document, 1, {{"rotation", 90}}, error));
        QCOMPARE(document.objects.at(1).rotation, 90);
        QCOMPARE(rectOf(document.objects.at(1)), before);

        // A turned frame turns its members in both lists.
        EtkObject inside = box(ObjectKind::Shape, 10, 10, 20, 10);
        // The same bound object sits in both objects and outsideObjects. Turning frame 1 at index
        // 0 turns both copies as well as the frame.
        inside.frameIndex = 1;
        document = withObjects({frameNumbered(1, 0, 0, 60, 40), inside});
        document.outsideObjects = {inside};
        QVERIFY(updateObjectProperties(document, 0, {{"rotation", 90}}, error));
        QCOMPARE(document.objects.at(1).rotation, 90);
        QCOMPARE(document.outsideObjects.at(0).rotation, 90);
        QCOMPARE(document.objects.at(0).rotation, 90);
    }

    void extensionMap_data()
    {
        QTest::addColumn<QVariantMap>("extension");
        QTest::addColumn<bool>("accepted");
        // Each row holds one extension map and whether it is accepted. Accepted rows are checked
        // by data tag in extensionMap.
        QTest::newRow("group clamped") << QVariantMap{{"group", 500}, {"inputOrder", -3}} << true;
        // The chars value is case-sensitive: "Digits" is refused, while "digits" is accepted.
        QTest::newRow("Digits") << QVariantMap{{"inputRules", QVariantMap{{"chars", "Digits"}}}} << false;
        QTest::newRow("digits") << QVariantMap{{"inputRules", QVariantMap{{"chars", "digits"}}}} << true;
        // A minLength above maxLength is refused. For fit, minMm 5 with maxMm 3 is refused, but
        // maxMm 0 is accepted.
        QTest::newRow("lengths crossed")
            << QVariantMap{{"inputRules", QVariantMap{{"minLength", 5}, {"maxLength", 3}}}} << false;
        QTest::newRow("fit 5/3") << QVariantMap{{"fit", QVariantMap{{"minMm", 5}, {"maxMm", 3}}}} << false;
        QTest::newRow("fit 5/0") << QVariantMap{{"fit", QVariantMap{{"minMm", 5}, {"maxMm", 0}}}} << true;
        // Sources X:1 and T:0 are accepted but remove the condition, while T:2 keeps it.
        QTest::newRow("condition X:1")
            << QVariantMap{{"condition", QVariantMap{{"source", "X:1"}, {"field", ""}}}} << true;
        QTest::newRow("condition T:0") << QVariantMap{{"condition", QVariantMap{{"source", "T:0"}}}} << true;
        QTest::newRow("condition T:2") << QVariantMap{{"condition", QVariantMap{{"source", "T:2"}}}} << true;
        // The barcode options ecc 12 and eci -1 are accepted and stored as 9 and 0.
        QTest::newRow("barcode options") << QVariantMap{{"barcodeOptions", QVariantMap{{"ecc", 12}, {"eci", -1}}}}
                                         << true;
    }

    void extensionMap()
    {
        QFETCH(QVariantMap, extension);
        QFETCH(bool, accepted);
        EtkObject object = box(ObjectKind::Barcode, 20, 20, 30, 10);
        // The barcode starts with a condition on B:4 with operator "empty", so the condition rows
        // have one to replace or remove.
        object.condition = EtkCondition{{'B', 4, QString()}, QStringLiteral("empty"), QString()};
        EtkDocument document = holding(object);
        QString error;
        QCOMPARE(updateObjectProperties(document, 0, {{"extension", extension}}, error), accepted);
        if (!accepted) {
            QCOMPARE(error, kRange);
            return;
        }
        const EtkObject& o = document.objects.at(0);
        // The checks are chosen by data tag. Rows not named below, such as "digits", only check
        // that the map is accepted.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (row == "group clamped") {
            // Group 500 is stored as 199, and an inputOrder of -3 as 0.
            QCOMPARE(o.group, 199);
            QCOMPARE(o.inputOrder, 0);
        } else if (row == "condition X:1" || row == "condition T:0") {
            QVERIFY(!o.condition); // an invalid source removes it
        } else if (row == "condition T:2") {
            QCOMPARE(o.condition->source, (EtkValueReference{'T', 2, QString()}));
            // A map holding only a source leaves the operator as "notEmpty", not the starting
            // "empty".
            QCOMPARE(o.condition->op, QStringLiteral("notEmpty"));
        } else if (row == "barcode options") {
            QCOMPARE(o.ecc, 9);
            QCOMPARE(o.eci, 0);
        } else if (row == "fit 5/0") {
            QCOMPARE(o.fit->minMm, 5.0);
            // An accepted maxMm of 0 stores minMm 5 and sets overflowError.
            QVERIFY(o.fit->overflowError);
        }
    }

    void imageSourceOnlyForGraphics()
    {
        // The same extension is sent to a text and to a graphic.
        const QVariantMap extension{{"imageSource", QVariantMap{{"field", "Bild"}, {"base64", true}}}};
        EtkDocument document = holding(text("x", 20, 20, 30, 10, -1));
        // The text starts with an image source, which the update removes.
        document.objects[0].imageSource = EtkImageSource{};
        QString error;
        QVERIFY(updateObjectProperties(document, 0, {{"extension", extension}}, error));
        QVERIFY(!document.objects.at(0).imageSource);
        document = holding(box(ObjectKind::Graphic, 20, 20, 30, 10));
        QVERIFY(updateObjectProperties(document, 0, {{"extension", extension}}, error));
        // On a graphic, the field and the base64 flag are taken from the map.
        QCOMPARE(document.objects.at(0).imageSource->source.field, QStringLiteral("Bild"));
        QVERIFY(document.objects.at(0).imageSource->base64);
    }
};

MARVOLECT_TEST_MAIN(ObjectPropertiesTest)
#include "tst_object_properties.moc"
