// Label files come from outside: every prefix of the fixtures and thousands
// of seeded mutations either load or fail with a message, and whatever loads
// saves again or fails with a message (run under ASan and UBSan).

#include "document/EtkFile.h"
#include "etk_mutation.h"
#include "etkfile_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace etkfix;
using etkmutation::exercise;

namespace {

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
        etkmutation::everyPrefix(fixtures());
    }

    void seededMutations()
    {
        QRandomGenerator rng(20261214);
        const QList<QByteArray> list = fixtures();
        int loaded = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray bytes = list[rng.bounded(int(list.size()))];
            etkmutation::mutate(rng, bytes, 0, 1e300);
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
