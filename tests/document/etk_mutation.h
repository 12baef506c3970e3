#pragma once
// The checking loop of the label-file mutation tests: bytes from outside
// either load or fail with a message, and whatever loads saves again or fails
// with a message, and what it saves loads.

#include "document/EtkFile.h"
#include "etkfile_fixtures.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QTest>

namespace etkmutation {

// Loads the bytes; a loaded document is encoded and the result loaded again.
inline void exercise(const QByteArray& bytes, int& loaded)
{
    marvolect::EtkDocument doc;
    QString error;
    if (!marvolect::decodeEtk(bytes, doc, error)) {
        QVERIFY2(!error.isEmpty(), "failure without a message");
        return;
    }
    ++loaded;
    QByteArray out;
    if (!marvolect::encodeEtk(doc, out, error)) {
        QVERIFY2(!error.isEmpty(), "failed save without a message");
        return;
    }
    marvolect::EtkDocument again;
    QVERIFY2(marvolect::decodeEtk(out, again, error), qPrintable(error));
}

inline void everyPrefix(const QList<QByteArray>& fixtures)
{
    for (const QByteArray& bytes : fixtures) {
        int loaded = 0;
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            exercise(bytes.left(n), loaded);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
        }
    }
}

// One to six edits at or after `from`; `farDouble` is the special double
// besides NaN.
inline void mutate(QRandomGenerator& rng, QByteArray& bytes, qsizetype from, double farDouble)
{
    const int edits = 1 + rng.bounded(6);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = from + rng.bounded(int(bytes.size() - from));
        switch (rng.bounded(5)) {
        case 0: // one random byte
            bytes[at] = char(rng.bounded(256));
            break;
        case 1: // a large or negative count, length or offset
            if (at + 4 <= bytes.size())
                etkfix::putU32(bytes, at, rng.bounded(2) ? 0xFFFFFFFFu - rng.bounded(16) : 0x7FFFFFF0u);
            break;
        case 2: // a bit flip
            bytes[at] = char(bytes[at] ^ (1 << rng.bounded(8)));
            break;
        case 3: // cut or insert bytes
            if (rng.bounded(2))
                bytes.remove(at, 1 + rng.bounded(16));
            else
                bytes.insert(at, etkfix::randomBytes(rng, 1 + rng.bounded(16)));
            break;
        default: // a special double
            if (at + 8 <= bytes.size())
                etkfix::putF64(bytes, at, rng.bounded(2) ? qQNaN() : farDouble);
            break;
        }
    }
}

} // namespace etkmutation
