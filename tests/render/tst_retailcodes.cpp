// Retail codes: lengths, splitting of stored input, and the check through
// zint with its messages.

#include "language/Translation.h"
#include "render/RetailCodes.h"
#include "testmain.h"

using namespace marvolect;

class RetailCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void lengths()
    {
        // Entries are indexed by type minus 1 for types 1 to 17; for example type 9 has a 13-digit
        // main code and a 2-digit add-on, and type 16 has 8 and 5.
        const int mains[] = {13, 8, 12, 8, 0, 0, 0, 0, 13, 13, 8, 8, 12, 12, 8, 8, 0};
        const int addOns[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 2, 5, 2, 5, 2, 5, 0};
        for (int type = 1; type <= 17; ++type) {
            QCOMPARE(retailMainLength(type), mains[type - 1]);
            QCOMPARE(retailAddOnLength(type), addOns[type - 1]);
        }
        // Types outside the table, such as 0, 44 or negative numbers, report length 0 instead of
        // reading past it.
        QCOMPARE(retailMainLength(0), 0);
        QCOMPARE(retailMainLength(44), 0);
        QCOMPARE(retailAddOnLength(-3), 0);
    }

    void split_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("addOn");
        // Type 10 takes 5 add-on digits from the end: 17 digits split into 12 and 5 when the check
        // digit is missing, 18 digits into 13 and 5.
        QTest::newRow("12 digits then add-on") << 10 << "40063813339312345" << "400638133393" << "12345";
        QTest::newRow("13 digits then add-on") << 10 << "400638133393112345" << "4006381333931" << "12345";
        QTest::newRow("plus sign") << 10 << "400638133393+123" << "400638133393" << "123";
        // A type with no add-on keeps the plus sign and everything after it in the main part.
        QTest::newRow("no add-on type keeps plus") << 1 << "4006381333931+12" << "4006381333931+12" << "";
        QTest::newRow("completed 13+2") << 9 << "400638133393112" << "4006381333931" << "12";
        // Data too short to hold both parts stays whole in the main part.
        QTest::newRow("short data") << 9 << "40063" << "40063" << "";
        QTest::newRow("empty") << 9 << "" << "" << "";
        QTest::newRow("not a retail type") << 21 << "ABC+1" << "ABC+1" << "";
        QTest::newRow("UPC-E 7+5") << 16 << "012345612345" << "0123456" << "12345";
    }

    void split()
    {
        QFETCH(int, type);
        QFETCH(QString, data);
        QFETCH(QString, main);
        QFETCH(QString, addOn);
        // The outputs start as "x" and "y" so that each row, even the empty one, proves split
        // overwrites both of them.
        QString gotMain = QStringLiteral("x"), gotAddOn = QStringLiteral("y");
        splitRetailCode(type, data, gotMain, gotAddOn);
        QCOMPARE(gotMain, main);
        QCOMPARE(gotAddOn, addOn);
    }

    void check_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("addOn");
        // The complete column is left empty for rows that only check the message, such as the
        // UPC-E system 1 row.
        QTest::addColumn<QString>("complete"); // empty: expect the message
        QTest::addColumn<QString>("message");
        // The length message takes the digit counts without and with the check digit, for example
        // 11 and 12 for UPC-A.
        const QString lengths = tx("Bitte %1 Ziffern ohne Prüfziffer oder %2 Ziffern mit Prüfziffer eingeben.");
        const QString addOnLength = tx("Die Zusatzdaten müssen genau %1 Ziffern enthalten.");
        const QString wrongCheck = tx("Die eingegebene Prüfziffer ist falsch.");
        const QString digits = tx("Der Barcode darf nur die Ziffern 0 bis 9 enthalten.");
        QTest::newRow("EAN-13 computed") << 1 << "400638133393" << "" << "4006381333931" << "";
        QTest::newRow("EAN-13 checked") << 1 << "4006381333931" << "" << "4006381333931" << "";
        QTest::newRow("EAN-13+2") << 9 << "400638133393" << "12" << "400638133393112" << "";
        // A 13-digit main code with a check digit passes unchanged, and the 5 add-on digits follow
        // it without a separator.
        QTest::newRow("EAN-13+5") << 10 << "4006381333931" << "12345" << "400638133393112345" << "";
        // For EAN-8 the seven digits 1234567 get the check digit 0.
        QTest::newRow("EAN-8 computed") << 2 << "1234567" << "" << "12345670" << "";
        QTest::newRow("EAN-8 checked") << 2 << "12345670" << "" << "12345670" << "";
        QTest::newRow("EAN-8+5") << 12 << "1234567" << "54321" << "1234567054321" << "";
        QTest::newRow("UPC-A computed") << 3 << "01234567890" << "" << "012345678905" << "";
        QTest::newRow("UPC-A+2 checked") << 13 << "012345678905" << "07" << "01234567890507" << "";
        QTest::newRow("UPC-E computed") << 4 << "0123456" << "" << "01234565" << "";
        QTest::newRow("UPC-E system 1") << 15 << "1234567" << "99" << "" << "";
        // In main, a plus sign is not a digit but only adds to its length; 16 characters fit
        // neither 12 nor 13, so the length message comes first.
        QTest::newRow("EAN-13 plus kept in main") << 1 << "4006381333931+12" << "" << "" << lengths.arg(12).arg(13);
        QTest::newRow("EAN-13 wrong check") << 1 << "4006381333932" << "" << "" << wrongCheck;
        QTest::newRow("EAN-8 wrong check") << 2 << "12345671" << "" << "" << wrongCheck;
        QTest::newRow("UPC-A wrong check") << 3 << "012345678906" << "" << "" << wrongCheck;
        QTest::newRow("UPC-E starts with 2") << 4 << "2123456" << "" << "" << tx("Die erste UPC-E-Ziffer muss 0 oder 1 sein.");
        // An add-on given to a type that takes none asks for exactly 0 digits.
        QTest::newRow("EAN-8 with add-on") << 2 << "1234567" << "12" << "" << addOnLength.arg(0);
        QTest::newRow("EAN-8+5 with 2 digits") << 12 << "1234567" << "12" << "" << addOnLength.arg(5);
        QTest::newRow("letter") << 1 << "40063813339A" << "" << "" << digits;
        // Full-width and Arabic-Indic digits are rejected, so only the ASCII digits 0 to 9 count.
        QTest::newRow("full-width digits") << 1 << QString(12, QChar(0xFF11)) << "" << "" << digits;
        QTest::newRow("Arabic-Indic digits") << 2 << QString(7, QChar(0x0663)) << "" << "" << digits;
        QTest::newRow("full-width add-on") << 9 << "400638133393" << QString(2, QChar(0xFF12)) << ""
                                           << tx("Die Zusatzdaten dürfen nur die Ziffern 0 bis 9 enthalten.");
        QTest::newRow("no retail type") << 21 << "123" << "" << ""
                                        << tx("Dieser Barcodetyp hat keine feste EAN- oder UPC-Länge.");
        // Three digits for UPC-A give the length message with 11 and 12.
        QTest::newRow("too short") << 3 << "123" << "" << "" << lengths.arg(11).arg(12);
    }

    void check()
    {
        QFETCH(int, type);
        QFETCH(QString, main);
        QFETCH(QString, addOn);
        QFETCH(QString, complete);
        QFETCH(QString, message);
        QString result = QStringLiteral("untouched");
        const QString error = checkRetailCode(type, main, addOn, result);
        QCOMPARE(error, message);
        // On success, the complete code is compared only when the row gives one.
        if (message.isEmpty() && !complete.isEmpty())
            QCOMPARE(result, complete);
        // On any error the result keeps its preset value, so a failed check never writes a partial
        // code.
        if (!message.isEmpty())
            QCOMPARE(result, QStringLiteral("untouched"));
    }

    void completeSplitsBack()
    {
        QString complete;
        // A type 9 check makes the check digit 1 and appends the add-on, giving 15 digits.
        QVERIFY(checkRetailCode(9, QStringLiteral("400638133393"), QStringLiteral("12"), complete).isEmpty());
        QString main, addOn;
        // Splitting those 15 digits gives back a 13-digit main code with its check digit and the
        // 2-digit add-on.
        splitRetailCode(9, complete, main, addOn);
        QCOMPARE(main, QStringLiteral("4006381333931"));
        QCOMPARE(addOn, QStringLiteral("12"));
    }
};

MARVOLECT_TEST_MAIN(RetailCodesTest)
#include "tst_retailcodes.moc"
