// English without a usable dictionary: texts stay German and nothing is
// installed, while the program language is still reported as English.
// Built once per broken dictionary (none, a JSON array, no usable values).

#include "language/Translation.h"
#include "testmain.h"

using namespace marvolect;

class DictionaryFallbackTest : public QObject
{
    Q_OBJECT

private slots:
    void englishWithoutDictionary()
    {
        applyProgramLanguage(QStringLiteral("en"));
        QCOMPARE(programLanguage(), QStringLiteral("en"));
        QCOMPARE(tx("Inhalt"), QStringLiteral("Inhalt"));
        QCOMPARE(tx("Inhalt", "Hilfe"), QStringLiteral("Inhalt"));
        applyProgramLanguage(QStringLiteral("de"));
        QCOMPARE(tx("Inhalt"), QStringLiteral("Inhalt"));
    }
};

MARVOLECT_TEST_MAIN(DictionaryFallbackTest)
#include "tst_dictionary_fallback.moc"
