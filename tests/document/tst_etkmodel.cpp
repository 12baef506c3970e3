// Label objects and documents: defaults, warnings, copy links and copies.

#include "document/EtkDocument.h"
#include "etk_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace marvolect::testing;

Q_DECLARE_METATYPE(marvolect::EtkCopyField)

namespace {

// Builds a copy link as an EtkCopyField aggregate; the last two fields default to 1 and 0, so
// link('T', 1) equals EtkCopyField{'T', 1, 1, 0}.
EtkCopyField link(char letter, int number, int from = 1, int count = 0)
{
    return EtkCopyField{letter, number, from, count};
}

} // namespace

class EtkModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Pins two different starting points: the member initialisers of a default-constructed
    // EtkObject, EtkCounter and EtkDocument, and the values newEtkDocument fills in on top of
    // them.
    void defaults()
    {
        const EtkObject object;
        QCOMPARE(object.kind, ObjectKind::Text);
        QCOMPARE(object.storedWidth, -1.0);
        QCOMPARE(object.storedHeight, -1.0);
        QCOMPARE(object.foreground, QColor(Qt::black));
        QCOMPARE(object.background, QColor(Qt::white));
        QVERIFY(object.printVisible);
        QCOMPARE(object.textWidthPercent, 100.0);
        QCOMPARE(object.textFitMode, -1);
        QCOMPARE(object.barcodeRenderingMode, 1);
        QCOMPARE(object.fillOpacity, 100);
        // Every optional part of a plain object starts disengaged, so code reading them must check
        // before dereferencing.
        QVERIFY(!object.counter && !object.savedBounds && !object.source && !object.inputRules
                && !object.dateFormat && !object.fit && !object.condition && !object.imageSource);
        // Each copy slot starts equal to a value-initialised EtkCopyField, which later tests treat
        // as an empty slot.
        for (const EtkCopyField& slot : object.copyFields)
            QCOMPARE(slot, EtkCopyField{});

        const EtkCounter counter;
        QCOMPARE(counter.counterLength, 0);
        QCOMPARE(counter.counterStart, 1);
        QCOMPARE(counter.counterStep, 1);
        QCOMPARE(counter.counterRepeat, 1);
        QVERIFY(!counter.counterGlobal);

        // A constructed document is version 0 with -1 sizes and no print settings; only
        // newEtkDocument gives version 16, a 100 by 60 label and page, zero spacing and engaged
        // default print settings.
        const EtkDocument constructed;
        QCOMPARE(constructed.version, 0);
        QCOMPARE(constructed.labelWidth, -1.0);
        QCOMPARE(constructed.pageHeight, -1.0);
        QCOMPARE(constructed.spacingX, -1.0);
        QCOMPARE(constructed.spacingY, -1.0);
        QCOMPARE(constructed.sheetDirection, 1);
        QCOMPARE(constructed.backgroundFit, 1);
        QCOMPARE(constructed.resolution, 96);
        QVERIFY(!constructed.printSettings);
        QVERIFY(constructed.database.sqliteReadOnly);
        QVERIFY(!constructed.database.sqliteWal);
        QVERIFY(constructed.database.foreignKeys);
        QCOMPARE(constructed.database.busyTimeout, 5000);
        QCOMPARE(constructed.database.loginTimeout, 5);

        const EtkDocument fresh = newEtkDocument();
        QCOMPARE(fresh.version, 16);
        QCOMPARE(fresh.labelWidth, 100.0);
        QCOMPARE(fresh.labelHeight, 60.0);
        QCOMPARE(fresh.pageWidth, 100.0);
        QCOMPARE(fresh.pageHeight, 60.0);
        QCOMPARE(fresh.spacingX, 0.0);
        QCOMPARE(fresh.spacingY, 0.0);
        QCOMPARE(fresh.columns, 1);
        QCOMPARE(fresh.rows, 1);
        QVERIFY(fresh.printSettings.has_value());
        QCOMPARE(*fresh.printSettings, EtkPrintSettings{});
        QVERIFY(fresh.objects.isEmpty() && fresh.outsideObjects.isEmpty());
    }

    // addEtkWarning drops an exact repeat, but the check is case-sensitive: adding "Achtung" twice
    // keeps one entry, while "ACHTUNG" is kept as a second one.
    void warningsAreDistinct()
    {
        EtkDocument document;
        addEtkWarning(document, QStringLiteral("Achtung"));
        addEtkWarning(document, QStringLiteral("Achtung"));
        QCOMPARE(document.warnings, QStringList{QStringLiteral("Achtung")});
        addEtkWarning(document, QStringLiteral("ACHTUNG"));
        QCOMPARE(document.warnings, (QStringList{QStringLiteral("Achtung"), QStringLiteral("ACHTUNG")}));
    }

    // The document built in copySource has Graphic 1, Text 1 and Barcode 1 in objects, then Text 2
    // and Barcode 1 in outsideObjects. Number 0, a negative number and letter 0 find nothing, and
    // so does letter G even though a Graphic 1 exists. Barcode 1 exists in both lists and resolves
    // to objects:2, so objects is searched before outsideObjects.
    void copySource_data()
    {
        QTest::addColumn<EtkCopyField>("link");
        QTest::addColumn<QString>("found"); // "list:index", or empty for none
        QTest::newRow("number 0") << link('T', 0) << QString();
        QTest::newRow("negative number") << link('T', -1) << QString();
        QTest::newRow("letter G") << link('G', 1) << QString();
        QTest::newRow("empty letter") << link(0, 1) << QString();
        QTest::newRow("text 1 in the drawing order") << link('T', 1) << QStringLiteral("objects:1");
        QTest::newRow("text 2 only outside") << link('T', 2) << QStringLiteral("outside:0");
        QTest::newRow("barcode 1, first match wins") << link('B', 1) << QStringLiteral("objects:2");
        QTest::newRow("barcode 2 missing") << link('B', 2) << QString();
        QTest::newRow("text 5 missing") << link('T', 5) << QString();
    }

    // The expected "list:index" is turned into an address and compared by pointer, so
    // etkCopySource must return a pointer into the document's own list rather than to a copy.
    void copySource()
    {
        QFETCH(EtkCopyField, link);
        QFETCH(QString, found);
        EtkDocument document = newEtkDocument();
        document.objects = {makeObject(ObjectKind::Graphic, {}, 1), makeObject(ObjectKind::Text, {}, 1),
                            makeObject(ObjectKind::Barcode, {}, 1)};
        document.outsideObjects = {makeObject(ObjectKind::Text, {}, 2),
                                   makeObject(ObjectKind::Barcode, {}, 1)};
        const EtkObject* source = etkCopySource(document, link);
        if (found.isEmpty()) {
            QCOMPARE(source, nullptr);
            return;
        }
        const QStringList parts = found.split(QLatin1Char(':'));
        const QList<EtkObject>& list =
            parts[0] == QLatin1String("objects") ? document.objects : document.outsideObjects;
        QCOMPARE(source, &list.at(parts[1].toInt()));
    }

    // Columns: the object's starting dataMode, the slot that gets an unresolvable link, the
    // expected return value, the dataMode afterwards, and whether that slot ends empty.
    void detachMissingSources_data()
    {
        QTest::addColumn<int>("dataMode");
        QTest::addColumn<int>("missingSlot");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<bool>("cleared");
        // Expected outcomes: with mode 4, a lost link in slot 3 is cleared, the mode drops to 0
        // and the call returns true; with mode 2 the slot is still cleared but mode and result
        // stay 2 and false. Slot 11 resets mode 6 but not mode 4, and slot 0 is not looked at.
        QTest::newRow("takeover row gone") << 4 << 3 << true << 0 << true;
        QTest::newRow("row gone, user input") << 2 << 3 << false << 2 << true;
        QTest::newRow("whole text gone, other field") << 6 << 11 << true << 0 << true;
        QTest::newRow("whole text gone, takeover") << 4 << 11 << false << 4 << true;
        QTest::newRow("slot 0 never examined") << 4 << 0 << false << 4 << false;
    }

    // The document holds Text 1 and Barcode 4, so slots 1 and 2 resolve and must survive
    // unchanged; only the T42 link in missingSlot points at nothing.
    void detachMissingSources()
    {
        QFETCH(int, dataMode);
        QFETCH(int, missingSlot);
        QFETCH(bool, result);
        QFETCH(int, modeAfter);
        QFETCH(bool, cleared);
        EtkDocument document = newEtkDocument();
        document.objects = {makeObject(ObjectKind::Text, {}, 1), makeObject(ObjectKind::Barcode, {}, 4)};
        EtkObject object = makeObject(ObjectKind::Text, {}, 9);
        object.dataMode = dataMode;
        object.copyFields[1] = link('T', 1, 2, 3);
        object.copyFields[2] = link('B', 4, 1, 1);
        object.copyFields[5] = link('G', 77, 1, 1); // not a text or barcode letter: left alone
        // The rows use slots 0, 3 and 11, so this write never lands on slots 1, 2 or 5 set above.
        object.copyFields[missingSlot] = link('T', 42, 1, 2);
        object.text = QStringLiteral("kept");

        QCOMPARE(detachMissingEtkCopySources(document, object), result);
        QCOMPARE(object.dataMode, modeAfter);
        QCOMPARE(object.copyFields[missingSlot] == EtkCopyField{}, cleared);
        QCOMPARE(object.copyFields[1], link('T', 1, 2, 3));
        QCOMPARE(object.copyFields[2], link('B', 4, 1, 1));
        QCOMPARE(object.copyFields[5], link('G', 77, 1, 1));
        QCOMPARE(object.text, QStringLiteral("kept"));
    }

    // Copying an object or a document must deep-copy its optional counter, bounds and input rules,
    // its copy slots, printer and print settings, while the source record stays one shared object.
    void copiesAreIndependent()
    {
        auto record = std::make_shared<EtkSourceRecord>();
        record->object.text = QStringLiteral("gelesen");
        record->bodyBlock = QByteArray(176, '\x01');

        EtkObject original = makeObject(ObjectKind::Text, {1, 2, 30, 5}, 1);
        original.text = QStringLiteral("gelesen");
        original.source = record;
        original.counter = EtkCounter{};
        original.savedBounds = QRectF(0, 0, 3, 4);
        original.inputRules = EtkInputRules{};
        original.inputRules->choices = {QStringLiteral("a")};

        // Each member of the copy is changed below, and the original must still show its first
        // value for every one of them.
        EtkObject copy = original;
        copy.text = QStringLiteral("geändert");
        copy.counter->counterStep = 5;
        copy.savedBounds->setWidth(99);
        copy.inputRules->choices.append(QStringLiteral("b"));
        copy.copyFields[1] = link('T', 2);
        QCOMPARE(original.text, QStringLiteral("gelesen"));
        QCOMPARE(original.counter->counterStep, 1);
        QCOMPARE(original.savedBounds->width(), 3.0);
        QCOMPARE(original.inputRules->choices, QStringList{QStringLiteral("a")});
        QCOMPARE(original.copyFields[1], EtkCopyField{});
        // Both copies point at the same EtkSourceRecord, and changing the copy's text leaves that
        // record's text untouched.
        QCOMPARE(copy.source.get(), record.get()); // shared, not copied
        QCOMPARE(record->object.text, QStringLiteral("gelesen"));

        EtkDocument first = newEtkDocument();
        first.objects = {original};
        first.outsideObjects = {makeObject(ObjectKind::Barcode, {}, 3)};
        first.printerSettings.cups.insert(QStringLiteral("media"), QStringLiteral("A4"));
        // before is a snapshot; second is changed in objects, outsideObjects, printer and print
        // settings, and first must still compare equal to the snapshot.
        const EtkDocument before = first;
        EtkDocument second = first;
        second.objects[0].x = 50;
        second.objects[0].counter->counterRepeat = 7;
        second.outsideObjects[0].text = QStringLiteral("x");
        second.printerSettings.cups.insert(QStringLiteral("media"), QStringLiteral("A5"));
        // Dereferencing is valid because newEtkDocument always engages printSettings.
        second.printSettings->recordCount = QStringLiteral("3");
        QVERIFY(first == before);
        QVERIFY(!(second == before));
        // The copied document's object still shares the record that original.source held.
        QCOMPARE(second.objects[0].source.get(), record.get());
    }

    // The print write-back keeps a changed object only when it still equals
    // the one the print started with, read again from the same file.
    void objectsCompareTheirRecordsByValue_data()
    {
        // Rows compare a record holding 176 bytes of 0x01 with one holding the same bytes, one
        // whose last byte is 0x02, or no record at all.
        QTest::addColumn<QByteArray>("otherBody");
        QTest::addColumn<bool>("otherHasRecord");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same bytes") << QByteArray(176, '\x01') << true << true;
        QTest::newRow("one byte differs") << QByteArray(175, '\x01') + '\x02' << true << false;
        QTest::newRow("no record") << QByteArray() << false << false;
    }

    void objectsCompareTheirRecordsByValue()
    {
        QFETCH(QByteArray, otherBody);
        QFETCH(bool, otherHasRecord);
        QFETCH(bool, equal);
        // Each call makes a new record, so first and second never share a pointer and any equality
        // must come from the record contents.
        const auto read = [](const QByteArray& body) {
            auto record = std::make_shared<EtkSourceRecord>();
            record->object.text = QStringLiteral("gelesen");
            record->bodyBlock = body;
            EtkObject object = makeObject(ObjectKind::Text, {1, 2, 30, 5}, 1);
            object.source = record;
            return object;
        };
        const EtkObject first = read(QByteArray(176, '\x01'));
        EtkObject second = read(otherBody);
        if (!otherHasRecord)
            second.source.reset();
        // Guards the premise: with distinct pointers, the "same bytes" row can only pass if ==
        // compares the records by value.
        QVERIFY(first.source.get() != second.source.get());
        QCOMPARE(first == second, equal);
        // Equality must be symmetric, including when only one side has a record.
        QCOMPARE(second == first, equal);
        QVERIFY(first == first);
    }
};

MARVOLECT_TEST_MAIN(EtkModelTest)
#include "tst_etkmodel.moc"
