// Label files come from outside: every prefix of the fixtures and thousands
// of seeded mutations either load or fail with a message, and whatever loads
// saves again or fails with a message (run under ASan and UBSan).

#include "document/EtkFile.h"
#include "etkfile_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace etkfix;

namespace {

// Loads the bytes; a loaded document is encoded and the result loaded again.
void exercise(const QByteArray& bytes, int& loaded)
{
    EtkDocument doc;
    QString error;
    if (!decodeEtk(bytes, doc, error)) {
        QVERIFY2(!error.isEmpty(), "failure without a message");
        return;
    }
    ++loaded;
    QByteArray out;
    if (!encodeEtk(doc, out, error)) {
        QVERIFY2(!error.isEmpty(), "failed save without a message");
        return;
    }
    EtkDocument again;
    QVERIFY2(decodeEtk(out, again, error), qPrintable(error));
}

QList<QByteArray> fixtures()
{
    QList<QByteArray> list{Label().bytes()};
    for (int version : {11, 13, 14, 16, 17})
        list.append(allRecordsLabel(version));
    return list;
}

} // namespace

class EtkFileMutationTest : public QObject
{
    Q_OBJECT

private slots:
    void fixturesLoad()
    {
        for (const QByteArray& bytes : fixtures()) {
            EtkDocument doc;
            QString error;
            QVERIFY2(decodeEtk(bytes, doc, error), qPrintable(error));
        }
    }

    void everyPrefix()
    {
        for (const QByteArray& bytes : fixtures()) {
            int loaded = 0;
            for (qsizetype n = 0; n < bytes.size(); ++n) {
                exercise(bytes.left(n), loaded);
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
            }
        }
    }

    void seededMutations()
    {
        QRandomGenerator rng(20261214);
        const QList<QByteArray> list = fixtures();
        int loaded = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray bytes = list[rng.bounded(int(list.size()))];
            const int edits = 1 + rng.bounded(6);
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = rng.bounded(int(bytes.size()));
                switch (rng.bounded(5)) {
                case 0: // one random byte
                    bytes[at] = char(rng.bounded(256));
                    break;
                case 1: // a large or negative count or length
                    if (at + 4 <= bytes.size())
                        putU32(bytes, at, rng.bounded(2) ? 0xFFFFFFFFu - rng.bounded(16) : 0x7FFFFFF0u);
                    break;
                case 2: // a bit flip
                    bytes[at] = char(bytes[at] ^ (1 << rng.bounded(8)));
                    break;
                case 3: // cut or insert bytes
                    if (rng.bounded(2))
                        bytes.remove(at, 1 + rng.bounded(16));
                    else
                        bytes.insert(at, randomBytes(rng, 1 + rng.bounded(16)));
                    break;
                default: // a special double
                    if (at + 8 <= bytes.size())
                        putF64(bytes, at, rng.bounded(2) ? qQNaN() : 1e300);
                    break;
                }
            }
            exercise(bytes, loaded);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("mutation round %1").arg(round)));
        }
        // The mutations reach past the header checks often enough to matter.
        QVERIFY(loaded > 100);
    }
};

MARVOLECT_TEST_MAIN(EtkFileMutationTest)
#include "tst_etkfile_mutation.moc"
