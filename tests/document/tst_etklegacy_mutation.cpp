// Old label files come from outside too: every prefix of the predecessor
// fixtures and thousands of seeded mutations either load or fail with a
// message, and whatever loads saves again or fails with a message (run under
// ASan and UBSan).

#include "document/EtkFile.h"
#include "etk_mutation.h"
#include "etklegacy_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace legacyfix;
using etkmutation::exercise;

namespace {

// Every kind in every version, plus the packed layouts, both graphic
// layouts of version 11 with each image type, byte-counting records and
// shapes bound to frames.
QList<QByteArray> fixtures()
{
    QList<QByteArray> list;
    for (int version : {6, 10, 11})
        list.append(everyKind(version).bytes());

    Label l;
    l.version = 11;
    l.database.source = QStringLiteral("Q");
    l.database.byteCounts = true;
    Text packed;
    packed.packed = true;
    packed.text = QStringLiteral("Packt");
    packed.copies = {copyEntry('B', 1, 1, 2)};
    packed.assignment = oldAssignment(1, 1, 2, 0.5, 1);
    Text bytesText;
    bytesText.byteCounts = true;
    bytesText.mask = QStringLiteral("0.0");
    bytesText.copyCount = 2;
    Barcode barcode;
    barcode.packed = true;
    barcode.label = QStringLiteral("L");
    Barcode typeless;
    typeless.body = Barcode::defaultBody(0);
    Graphic named;
    named.lead = 36;
    named.name = QStringLiteral("Bild");
    named.image = bmp24(true);
    Graphic wmf;
    wmf.lead = 20;
    wmf.body = oldGraphicBody(0, 0, 10, 20, true);
    wmf.image = placeableWmf();
    Graphic emfShort;
    emfShort.body = oldGraphicBody(0, 0, 10, 20, true);
    emfShort.image = emf();
    Shape frame;
    frame.letter = 'F';
    frame.body = oldShapeBody(0, 0, 50, 80, 0);
    Shape bound;
    bound.name = QString(QChar(0xEDED));
    bound.assignment = oldAssignment(1, 1, 1, 0, 0);
    l.order = {{'T', 1}, {'T', 2}, {'B', 1}, {'B', 2}, {'G', 1}, {'G', 2}, {'G', 3}, {'F', 1}, {'O', 1}, {'T', 9}};
    l.records = {packed.bytes(11), bytesText.bytes(11), barcode.bytes(11), typeless.bytes(11), named.bytes(11),
                 wmf.bytes(11), emfShort.bytes(11), frame.bytes(11), bound.bytes(11), Text().bytes(11)};
    list.append(l.bytes());
    return list;
}

} // namespace

class EtkLegacyMutationTest : public QObject
{
    Q_OBJECT

private slots:
    void fixturesLoad()
    {
        for (const QByteArray& bytes : fixtures()) {
            EtkDocument doc;
            QString error;
            QVERIFY2(decodeEtk(bytes, doc, error), qPrintable(error));
            QVERIFY(doc.legacy);
        }
    }

    void everyPrefix()
    {
        etkmutation::everyPrefix(fixtures());
    }

    void seededMutations()
    {
        QRandomGenerator rng(20261214);
        const QList<QByteArray> list = fixtures();
        int loaded = 0;
        for (int round = 0; round < 5000; ++round) {
            QByteArray bytes = list[rng.bounded(int(list.size()))];
            // Most rounds aim past the format block, where the records are.
            const qsizetype from = rng.bounded(4) ? qMin<qsizetype>(948, bytes.size() - 1) : 0;
            etkmutation::mutate(rng, bytes, from, -1e300);
            exercise(bytes, loaded);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("mutation round %1").arg(round)));
        }
        qInfo("%d of 5000 mutated files loaded", loaded);
        QVERIFY(loaded > 200);
    }
};

MARVOLECT_TEST_MAIN(EtkLegacyMutationTest)
#include "tst_etklegacy_mutation.moc"
