// The JSON extension record of version 17: which documents need it, what is
// written, how values are limited on reading, and that unknown keys survive
// at every level.

#include "document/EtkFile.h"
#include "etkfile_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace marvolect;
using namespace etkfix;

namespace {

// A version-17 label with two texts, five barcodes, a graphic, a shape and a
// formatting frame, all drawn, and the given extension record.
QByteArray labelWithExtension(const QByteArray& json)
{
    // The order lists T1, T2, G1, O1 and F1 before B1 to B5, and decoding keeps that sequence, so
    // index 1 of doc.objects is text 2.
    Label l;
    l.version = 17;
    Shape frame;
    frame.letter = 'F';
    l.order = {{'T', 1}, {'T', 2}, {'G', 1}, {'O', 1}, {'F', 1}};
    l.records << Text().bytes(17) << Text().bytes(17);
    for (int i = 1; i <= 5; ++i) {
        l.order.append({'B', i});
        l.records << Barcode().bytes(17);
    }
    l.records << Graphic().bytes(17) << Shape().bytes() << frame.bytes();
    // The Z header carries the exact JSON size, so the payload ends at the end of the file.
    l.records << recordHeader('Z', quint32(json.size())) + json;
    return l.bytes();
}

// The JSON of the written Z record (the last record), or null when none.
QJsonObject writtenJson(const QByteArray& file, bool* present = nullptr)
{
    // Scans backwards from the last position where a 41-byte header fits. It looks for a Z whose
    // length field equals the bytes after the header and whose next word is 1, and takes the first
    // match from the end.
    for (qsizetype p = file.size() - 41; p >= 0; --p) {
        if (file[p] == 'Z' && qsizetype(quint32(getI32(file, p + 1))) == file.size() - p - 41
            && getI32(file, p + 5) == 1) {
            if (present)
                *present = true;
            // An unparseable payload also gives an empty object; only present tells this apart
            // from a missing record.
            return QJsonDocument::fromJson(file.mid(p + 41)).object();
        }
    }
    if (present)
        *present = false;
    return {};
}

// Finds the drawn object by kind and number. When none matches, it returns a static default
// object, so tests can read fields without a null check.
const EtkObject& objectOf(const EtkDocument& doc, ObjectKind kind, int number = 1)
{
    for (const EtkObject& obj : doc.objects) {
        if (obj.kind == kind && obj.number == number)
            return obj;
    }
    static const EtkObject none;
    return none;
}

} // namespace

class EtkFileExtensionTest : public QObject
{
    Q_OBJECT

private slots:
    void versionDecision()
    {
        EtkDocument doc = newEtkDocument();
        EtkObject text;
        text.width = text.height = 5;
        doc.objects.append(text);
        // A plain text needs no extension: the version word at offset 8 stays 16 and no Z record
        // is written.
        QVERIFY(!etkNeedsExtendedFormat(doc));
        bool present = true;
        QByteArray out = encoded(doc);
        QCOMPARE(getI32(out, 8), 16);
        writtenJson(out, &present);
        QVERIFY(!present);

        // A free angle forces version 17, and the record lists the object under ref T1 with only
        // that key.
        doc.objects[0].angleDeg = 15;
        out = encoded(doc);
        QCOMPARE(getI32(out, 8), 17);
        QCOMPARE(writtenJson(out),
                 QJsonObject({{"objects", QJsonArray{QJsonObject{{"angleDeg", 15}, {"ref", "T1"}}}}}));

        EtkDocument shape = newEtkDocument();
        EtkObject line;
        line.kind = ObjectKind::Shape;
        // Line direction 9 is written in a nested shape object under ref O1.
        line.lineDirection = 9;
        shape.objects.append(line);
        QCOMPARE(writtenJson(encoded(shape)),
                 QJsonObject({{"objects", QJsonArray{QJsonObject{{"ref", "O1"}, {"shape", QJsonObject{{"lineDirection", 9}}}}}}}));

        // A barcode type of version 17 alone: the record is an empty object.
        EtkDocument barcode = newEtkDocument();
        EtkObject b;
        b.kind = ObjectKind::Barcode;
        b.barcodeType = 35;
        b.width = b.height = 10;
        barcode.objects.append(b);
        out = encoded(barcode);
        QCOMPARE(getI32(out, 8), 17);
        // present must be true here, unlike the version-16 case above, and type 35 survives the
        // round trip.
        QCOMPARE(writtenJson(out, &present), QJsonObject());
        QVERIFY(present);
        QCOMPARE(decoded(out).objects[0].barcodeType, 35);

        // Document-level features.
        const auto needs = [](auto change) {
            EtkDocument d = newEtkDocument();
            change(d);
            return etkNeedsExtendedFormat(d);
        };
        QVERIFY(needs([](EtkDocument& d) { d.printerSettings.inLabel = true; }));
        QVERIFY(needs([](EtkDocument& d) { d.printerSettings.cups.insert("media", "A4"); }));
        QVERIFY(needs([](EtkDocument& d) { d.background = "png"; }));
        QVERIFY(needs([](EtkDocument& d) { d.sheetDirection = 0; }));
        QVERIFY(needs([](EtkDocument& d) { d.labelExtension.insert("x", 1); }));
        // Outside objects alone do not need version 17.
        QVERIFY(!needs([](EtkDocument& d) { d.outsideObjects.append(EtkObject()); }));
        // A formatting frame's angle does not count.
        QVERIFY(!needs([](EtkDocument& d) {
            EtkObject frame;
            frame.kind = ObjectKind::Frame;
            frame.angleDeg = 10;
            d.objects.append(frame);
        }));
    }

    void valuesAreLimitedOnReading()
    {
        // Each value here is out of range, of the wrong type or in the wrong place. The checks
        // below show what each one becomes on reading, and none of them raises a warning.
        const QByteArray json = R"({
            "label": {"order": {"corner": 9, "direction": 1.5},
                      "background": {"image": "aGFsbG8=", "fit": 1e12, "print": 1},
                      "customPaper": 1,
                      "printerSettings": {"source": "label", "printer": "Zebra", "devmode": "AAEC", "cups": {"a": "b", "n": 5}}},
            "objects": [
              {"ref": "T1", "group": 250, "fit": {"minMm": -5, "maxMm": 1500},
               "input": {"padSide": "Right", "chars": "Digits", "minLength": 9000, "choices": [1, "x"]},
               "condition": {"ref": "B2", "op": "greater", "value": "v"}, "inverse": true, "locked": true},
              {"ref": "T2", "group": 2.5, "date": {"days": 99999, "months": -5, "years": "x"},
               "condition": {"ref": "G1"}, "angleDeg": 540},
              {"ref": "B1", "group": -3, "barcode": {"ecc": 12, "mod43": true}, "inverse": true},
              {"ref": "O1", "shape": {"fillOpacity": 50.7, "strokeStyle": 7, "lineDirection": 12, "cornerRadiusMm": -1}},
              {"ref": "G1", "image": {"field": "Bild", "kind": "base64"}}
            ]})";
        const EtkDocument doc = decoded(labelWithExtension(json));
        QVERIFY2(doc.warnings.isEmpty(), qPrintable(doc.warnings.join('|')));
        // Corner 9 is limited to 3, direction 1.5 to 1 and fit 1e12 to 1. A numeric 1 is not taken
        // as true for print or customPaper.
        QCOMPARE(doc.sheetCorner, 3);
        QCOMPARE(doc.sheetDirection, 1);
        QCOMPARE(doc.background, QByteArray("hallo"));
        QCOMPARE(doc.backgroundFit, 1);
        QVERIFY(!doc.backgroundPrint);
        QVERIFY(!doc.customPaper);
        // Source label sets inLabel, devmode is decoded from base64, and the non-string cups value
        // n reads as empty.
        QVERIFY(doc.printerSettings.inLabel);
        QCOMPARE(doc.printerSettings.printer, QStringLiteral("Zebra"));
        QCOMPARE(doc.printerSettings.devmode, QByteArray("\x00\x01\x02", 3));
        QCOMPARE(doc.printerSettings.cups.value("n"), QString());

        const EtkObject& t1 = objectOf(doc, ObjectKind::Text, 1);
        // Group 250 is limited to 199, the fit range to 0 and 999, and minLength 9000 to 4000.
        // padSide Right and chars Digits are not recognised, so padLeft stays set and chars stays
        // any, and a number choice becomes an empty string.
        QCOMPARE(t1.group, 199);
        QCOMPARE(t1.fit->minMm, 0.0);
        QCOMPARE(t1.fit->maxMm, 999.0);
        QVERIFY(t1.fit->overflowError);
        QVERIFY(t1.inputRules->padLeft);
        QCOMPARE(t1.inputRules->chars, QStringLiteral("any"));
        QCOMPARE(t1.inputRules->minLength, 4000);
        QCOMPARE(t1.inputRules->choices, (QStringList{QString(), QStringLiteral("x")}));
        // The unknown op greater becomes notEmpty, while the source B2 is kept.
        QCOMPARE(t1.condition->op, QStringLiteral("notEmpty"));
        QCOMPARE(t1.condition->source.letter, 'B');
        QCOMPARE(t1.condition->source.number, 2);
        QVERIFY(t1.inverse);
        QVERIFY(t1.locked);
        const EtkObject& t2 = objectOf(doc, ObjectKind::Text, 2);
        // A fractional group falls back to 0 and days are limited to 36500. Negative months are
        // kept, a string year reads as 0, and 540 degrees comes out as -180.
        QCOMPARE(t2.group, 0);
        QCOMPARE(t2.dateFormat->days, 36500);
        QCOMPARE(t2.dateFormat->months, -5);
        QCOMPARE(t2.dateFormat->years, 0);
        QVERIFY(!t2.condition.has_value()); // a graphic is no value source
        QCOMPARE(t2.angleDeg, -180.0);
        const EtkObject& b1 = objectOf(doc, ObjectKind::Barcode, 1);
        // A negative group falls back to 0, ecc 12 is limited to 9, and inverse is ignored on the
        // barcode.
        QCOMPARE(b1.group, 0);
        QCOMPARE(b1.ecc, 9);
        QVERIFY(b1.mod43);
        QVERIFY(!b1.inverse); // texts only
        const EtkObject& shape = objectOf(doc, ObjectKind::Shape);
        // Opacity 50.7 is cut to 50, stroke style 7 is limited to 3 and a negative corner radius
        // to 0, while line direction 12 is kept.
        QCOMPARE(shape.fillOpacity, 50);
        QCOMPARE(shape.strokeStyle, 3);
        QCOMPARE(shape.lineDirection, 12);
        QCOMPARE(shape.cornerRadiusMm, 0.0);
        const EtkObject& graphic = objectOf(doc, ObjectKind::Graphic);
        QVERIFY(graphic.imageSource->base64);
        QCOMPARE(graphic.imageSource->source.field, QStringLiteral("Bild"));
    }

    // Each row gives a shape object with the opacity and direction expected back; values that are
    // not accepted fall back to opacity 100 and direction 0.
    void shapeValueTable_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("direction");
        QTest::newRow("opacity 60") << QByteArray(R"({"fillOpacity": 60})") << 100 << 0;
        // 25.9 is cut to 25 while 60 falls back to 100. Direction 9 is kept while 5 and 16 fall
        // back to 0, and a non-object leaves both defaults.
        QTest::newRow("opacity 25") << QByteArray(R"({"fillOpacity": 25.9})") << 25 << 0;
        QTest::newRow("direction 5") << QByteArray(R"({"lineDirection": 5})") << 100 << 0;
        QTest::newRow("direction 9") << QByteArray(R"({"lineDirection": 9})") << 100 << 9;
        QTest::newRow("direction 16") << QByteArray(R"({"lineDirection": 16})") << 100 << 0;
        QTest::newRow("not an object") << QByteArray(R"(7)") << 100 << 0;
    }

    void shapeValueTable()
    {
        QFETCH(QByteArray, shape);
        QFETCH(int, opacity);
        QFETCH(int, direction);
        const EtkDocument doc =
            decoded(labelWithExtension(R"({"objects":[{"ref":"O1","shape":)" + shape + "}]}"));
        QCOMPARE(objectOf(doc, ObjectKind::Shape).fillOpacity, opacity);
        QCOMPARE(objectOf(doc, ObjectKind::Shape).lineDirection, direction);
    }

    void invalidReferencesAreDropped()
    {
        // T0, T100, lowercase t1, a number, B7 beyond the five barcodes, a bare T and a string
        // entry are all dropped with one warning, so only B5 takes its group.
        const QByteArray json = R"({"objects":[{"ref":"T0","group":1},{"ref":"T100","group":1},{"ref":"t1","group":1},)"
                                R"({"ref":1,"group":1},{"ref":"B7","group":1},{"ref":"T","group":1},"kein Objekt",)"
                                R"({"ref":"B5","group":5}]})";
        const EtkDocument doc = decoded(labelWithExtension(json));
        QCOMPARE(doc.warnings, QStringList{tx("Zusatzangaben zu einem fehlenden Objekt wurden verworfen.")});
        QCOMPARE(objectOf(doc, ObjectKind::Barcode, 5).group, 5);
        // T1 keeps group 0, so no invalid ref was mapped onto it.
        QCOMPARE(objectOf(doc, ObjectKind::Text, 1).group, 0);
    }

    void inputOrder()
    {
        // The unknown X is skipped, but B2 keeps its listed position 3. Writing keeps only T1 and
        // B2, and the reread numbers them 1 and 2.
        const EtkDocument doc = decoded(labelWithExtension(R"({"label":{"inputOrder":["T1","X","B2"]}})"));
        QCOMPARE(objectOf(doc, ObjectKind::Text, 1).inputOrder, 1);
        QCOMPARE(objectOf(doc, ObjectKind::Barcode, 2).inputOrder, 3);
        const QByteArray out = encoded(doc);
        QCOMPARE(writtenJson(out).value("label").toObject().value("inputOrder").toArray(), (QJsonArray{"T1", "B2"}));
        const EtkDocument back = decoded(out);
        QCOMPARE(objectOf(back, ObjectKind::Text, 1).inputOrder, 1);
        QCOMPARE(objectOf(back, ObjectKind::Barcode, 2).inputOrder, 2);
    }

    void conditionOnDeletedSourceIsGoneAfterSave()
    {
        EtkDocument doc = decoded(labelWithExtension(R"({"objects":[{"ref":"T1","condition":{"ref":"T2","op":"empty"}}]})"));
        QVERIFY(objectOf(doc, ObjectKind::Text, 1).condition.has_value());
        // T1 still holds its condition in memory, so version 17 is needed. The writer drops the
        // condition because its source is gone, and writes no objects key.
        doc.objects.removeAt(1); // text 2
        QVERIFY(etkNeedsExtendedFormat(doc));
        const QByteArray out = encoded(doc);
        QCOMPARE(getI32(out, 8), 17);
        QVERIFY(!writtenJson(out).contains("objects"));
        QVERIFY(!objectOf(decoded(out), ObjectKind::Text, 1).condition.has_value());
    }

    void unknownKeysSurvive()
    {
        // Unknown top-level and label keys are kept. Keys that do not fit the object, a frame's
        // angle and shape or a text's shape, are kept as extra keys, while a text's image and a
        // graphic's barcode are dropped.
        const QByteArray json =
            R"({"zukunft":{"a":[1,2,3]},"label":{"labelKey":"x","order":{"corner":1,"direction":1}},)"
            R"("objects":[{"ref":"T1","image":{"field":"f"},"objectKey":null,"locked":true},)"
            R"({"ref":"G1","barcode":{"ecc":1}},)"
            R"({"ref":"F1","angleDeg":12,"shape":{"strokeStyle":1}},)"
            R"({"ref":"T2","shape":{"strokeStyle":2}}]})";
        EtkDocument doc = decoded(labelWithExtension(json));
        const EtkObject& frame = objectOf(doc, ObjectKind::Frame);
        QCOMPARE(frame.extraKeys, QJsonObject({{"angleDeg", 12}, {"shape", QJsonObject{{"strokeStyle", 1}}}}));
        // The frame holds its angle only as an extra key, so angleDeg stays 0.
        QCOMPARE(frame.angleDeg, 0.0);
        QVERIFY(!objectOf(doc, ObjectKind::Text, 1).imageSource.has_value());
        QCOMPARE(objectOf(doc, ObjectKind::Graphic).ecc, 0);
        QCOMPARE(doc.extension, QJsonObject({{"zukunft", QJsonObject{{"a", QJsonArray{1, 2, 3}}}}}));
        QCOMPARE(doc.labelExtension, QJsonObject({{"labelKey", "x"}}));

        // The rewrite gives three entries: T1 with objectKey null and locked, T2 with its shape,
        // and F1 with its extra keys. G1 has nothing left to write.
        const QByteArray out = encoded(doc);
        const QJsonObject written = writtenJson(out);
        QCOMPARE(written.value("zukunft"), doc.extension.value("zukunft"));
        const QJsonObject label = written.value("label").toObject();
        QCOMPARE(label.value("labelKey").toString(), QStringLiteral("x"));
        QCOMPARE(label.value("order").toObject(), QJsonObject({{"corner", 1}, {"direction", 1}}));
        const QJsonArray objects = written.value("objects").toArray();
        QCOMPARE(objects.size(), 3);
        QCOMPARE(objects[0].toObject(), QJsonObject({{"ref", "T1"}, {"objectKey", QJsonValue()}, {"locked", true}}));
        QCOMPARE(objects[1].toObject(), QJsonObject({{"ref", "T2"}, {"shape", QJsonObject{{"strokeStyle", 2}}}}));
        QCOMPARE(objects[2].toObject(),
                 QJsonObject({{"ref", "F1"}, {"angleDeg", 12}, {"shape", QJsonObject{{"strokeStyle", 1}}}}));

        // With every known feature removed, the kept keys keep version 17.
        doc.sheetCorner = 0;
        for (EtkObject& obj : doc.objects)
            obj.locked = false;
        QVERIFY(etkNeedsExtendedFormat(doc));
        // A written key replaces a kept key of the same name.
        doc.labelExtension.insert("customPaper", "alt");
        doc.customPaper = true;
        // The document's customPaper of true wins over the kept string of the same name.
        QCOMPARE(writtenJson(encoded(doc)).value("label").toObject().value("customPaper"), QJsonValue(true));
    }

    void choicesAreCut()
    {
        QJsonArray choices;
        for (int i = 0; i < 600; ++i)
            choices.append(QString::number(i));
        const QJsonObject json{{"objects", QJsonArray{QJsonObject{{"ref", "T1"}, {"input", QJsonObject{{"choices", choices}}}}}}};
        const EtkDocument doc = decoded(labelWithExtension(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        // 600 choices are cut to 500.
        QCOMPARE(objectOf(doc, ObjectKind::Text, 1).inputRules->choices.size(), 500);
    }

    void extremeNumbersAreHarmless()
    {
        // Every numeric member with values far outside every range.
        for (const char* value : {"1e300", "-1e300", "2147483648", "-2147483649", "0.5", "-0"}) {
            // Each value replaces every V, covering huge numbers, numbers past 32 bits, a fraction
            // and negative zero.
            QByteArray json = R"({"label":{"order":{"corner":V,"direction":V},"background":{"image":"","fit":V}},)"
                              R"("objects":[{"ref":"T1","group":V,"angleDeg":V,"fit":{"minMm":V,"maxMm":V},)"
                              R"("input":{"minLength":V,"maxLength":V},"date":{"days":V,"months":V,"years":V}},)"
                              R"({"ref":"B1","barcode":{"ecc":V,"eci":V}},)"
                              R"({"ref":"O1","shape":{"strokeStyle":V,"cornerRadiusMm":V,"fillOpacity":V,"lineDirection":V}}]})";
            json.replace("V", value);
            const EtkDocument doc = decoded(labelWithExtension(json));
            // All ten objects must survive decoding, and re-encoding must still produce bytes.
            QCOMPARE(doc.objects.size(), 10);
            QVERIFY(!encoded(doc).isEmpty());
        }
    }
};

// Runs the test class through the project's test entry macro.
MARVOLECT_TEST_MAIN(EtkFileExtensionTest)
#include "tst_etkfile_extension.moc"
