// What the canvas asks of the printer, against a private cupsd: the
// printable area (drawn only when it lies inside the page by more than
// 0.05 mm) and the raster resolution the editor imitates.

#include "../print/cups_fixtures.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include <QProcess>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// A label printer PPD with one 100 x 60 mm paper whose printable area
// starts `marginMm` from every edge.
QByteArray labelPpd(double marginMm)
{
    // Points per millimetre, about 2.8346, so the 100 x 60 mm paper becomes about 283.46 x 170.08
    // pt and a 0.04 mm margin about 0.1134 pt.
    const double pt = 72 / 25.4;
    const double w = 100 * pt, h = 60 * pt, m = marginMm * pt;
    const QByteArray paper = QByteArray::number(w, 'f', 4) + ' ' + QByteArray::number(h, 'f', 4);
    // ImageableArea takes lower-left x and y, then upper-right x and y, in points, so the margin
    // is cut from every edge; four decimals keep 0.04 mm (0.1134 pt) apart from 0.06 mm (0.1701
    // pt).
    const QByteArray area = QByteArray::number(m, 'f', 4) + ' ' + QByteArray::number(m, 'f', 4) + ' '
        + QByteArray::number(w - m, 'f', 4) + ' ' + QByteArray::number(h - m, 'f', 4);
    // The PPD offers one paper, keyed w283h170 after its rounded point size, and two resolutions:
    // 203dpi as the default and 300dpi as the alternative that the raster test selects.
    return QByteArrayLiteral("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                             "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"LABEL.PPD\"\n"
                             "*Manufacturer: \"Marvolect\"\n*Product: \"(Label Test)\"\n"
                             "*ModelName: \"Marvolect Label Test\"\n*ShortNickName: \"Marvolect Label Test\"\n"
                             "*NickName: \"Marvolect Label Test\"\n*PSVersion: \"(3010.000) 0\"\n"
                             "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                             "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                             "*TTRasterizer: Type42\n"
                             "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                             "*DefaultPageSize: w283h170\n*PageSize w283h170/100 x 60 mm: \"\"\n*CloseUI: *PageSize\n"
                             "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
                             "*DefaultPageRegion: w283h170\n*PageRegion w283h170/100 x 60 mm: \"\"\n"
                             "*CloseUI: *PageRegion\n*DefaultImageableArea: w283h170\n"
                             "*ImageableArea w283h170/100 x 60 mm: \"")
        + area + QByteArrayLiteral("\"\n*DefaultPaperDimension: w283h170\n*PaperDimension w283h170/100 x 60 mm: \"")
        + paper
        + QByteArrayLiteral("\"\n*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 20 AnySetup *Resolution\n"
                            "*DefaultResolution: 203dpi\n*Resolution 203dpi/203 dpi: \"\"\n"
                            "*Resolution 300dpi/300 dpi: \"\"\n*CloseUI: *Resolution\n"
                            "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
}

// Writes the PPD into the server's folder and registers it with lpadmin as an enabled queue that
// prints to a file; on failure it returns false and leaves the reason in `error`.
bool addQueue(const CupsServer& server, const QString& name, const QByteArray& ppd, QString& error)
{
    const QString ppdPath = server.folder() + QLatin1Char('/') + name + QStringLiteral(".ppd");
    QFile file(ppdPath);
    // A short write counts as a failure, so lpadmin never gets a truncated PPD.
    if (!file.open(QIODevice::WriteOnly) || file.write(ppd) != ppd.size()) {
        error = QStringLiteral("cannot write ") + ppdPath;
        return false;
    }
    // Closing flushes the PPD to disk before lpadmin reads it.
    file.close();
    QProcess lpadmin;
    // With merged channels, readAll below also returns lpadmin's error messages.
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                              QStringLiteral("file://") + server.outputPath(name),
                                              QStringLiteral("-P"), ppdPath});
    // A timeout of 60 s or a nonzero exit code fails the setup, and lpadmin's output becomes the
    // message.
    if (!lpadmin.waitForFinished(60000) || lpadmin.exitCode() != 0) {
        error = QString::fromLocal8Bit(lpadmin.readAll());
        return false;
    }
    return true;
}

// Red dashes of the printable area along the top page edge.
bool areaDrawn(const QImage& image)
{
    // Scans the band x 16..515, y 15..18 for a single strongly red pixel (red above 180, green and
    // blue below 80); one pixel is enough, so gaps between dashes do not matter.
    for (int x = 16; x < 516; ++x) {
        for (int y = 15; y <= 18; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

} // namespace

// All rows share the server and its two queues, which initTestCase sets up once.
class TestLabelViewPrinter : public QObject
{
    Q_OBJECT

    CupsServer server;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(server.start(error), qPrintable(error));
        // The two queues differ only in their margin, one on each side of the 0.05 mm threshold.
        QVERIFY2(addQueue(server, QStringLiteral("edge004"), labelPpd(0.04), error), qPrintable(error));
        QVERIFY2(addQueue(server, QStringLiteral("edge006"), labelPpd(0.06), error), qPrintable(error));
    }
    // Clears stored settings before each test function so that none sees what an earlier one
    // stored.
    void init() { clearSettings(); }

    // In the margin column, a value above zero is the expected inset of the area, zero skips the
    // position check, and a negative value expects an empty area.
    void printableAreaFollowsTheQueue_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("0.04 mm") << QStringLiteral("edge004") << QSizeF(100, 60) << 0.04 << false;
        QTest::newRow("0.06 mm") << QStringLiteral("edge006") << QSizeF(100, 60) << 0.06 << true;
        // The queue stays on its own paper; the area covers the page.
        QTest::newRow("size the queue lacks") << QStringLiteral("edge006") << QSizeF(70, 30) << 0.0 << false;
        // An unknown queue has no printable area at all, so printableArea returns an empty
        // rectangle.
        QTest::newRow("unknown printer") << QStringLiteral("nowhere") << QSizeF(100, 60) << -1.0 << false;
    }
    void printableAreaFollowsTheQueue()
    {
        QFETCH(QString, printer);
        QFETCH(QSizeF, pageMm);
        QFETCH(double, margin);
        QFETCH(bool, drawn);
        // The page size comes from the row, so a 70 x 30 mm page can be checked against a queue
        // that has only 100 x 60 mm paper.
        EtkDocument document = page(pageMm.width(), pageMm.height());
        document.printerName = printer;
        auto view = viewWith(document);
        const QRectF area = view->printableArea();
        if (margin < 0) {
            QVERIFY(area.isEmpty());
        } else if (margin > 0) {
            // Both the left and the top inset must match the PPD margin within 0.001 mm.
            QVERIFY2(qAbs(area.x() - margin) < 0.001 && qAbs(area.y() - margin) < 0.001,
                     qPrintable(QStringLiteral("%1 %2").arg(area.x()).arg(area.y())));
            // The right edge is the page width less the margin, for example 100 - 0.06 = 99.94.
            QVERIFY(qAbs(area.right() - (100 - margin)) < 0.001);
        }
        const QImage image = painted(*view);
        // The image is saved only in the drawn case, for looking at by eye; the check follows.
        if (drawn)
            saveForLooking(image, "editor-printable-area.png");
        QCOMPARE(areaDrawn(image), drawn);
        // Turning the display off must remove the dashes in every row, including the rows where
        // they were drawn.
        view->setShowPrintableArea(false);
        QVERIFY(!areaDrawn(painted(*view)));
    }

    // Changing the document's printer goes through an undoable edit, and the area must follow both
    // the change and its undo.
    void printableAreaFollowsTheDocumentsPrinter()
    {
        EtkDocument document = page();
        document.printerName = QStringLiteral("edge004");
        auto view = viewWith(document);
        QVERIFY(!areaDrawn(painted(*view)));
        // The change from the 0.04 mm queue to the 0.06 mm queue must bring the dashes in.
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.printerName = QStringLiteral("edge006"); }));
        QVERIFY(areaDrawn(painted(*view)));
        // Undo restores edge004, whose margin is too small for the area to be drawn.
        QVERIFY(view->undo());
        QVERIFY(!areaDrawn(painted(*view)));
    }

    void rasterFollowsTheLabelsSettings_data()
    {
        QTest::addColumn<QString>("settingsPrinter");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<int>("dpi");
        // With no settings carried, the PPD's DefaultResolution of 203dpi applies.
        QTest::newRow("queue default") << QString() << QString() << 203;
        QTest::newRow("label's own setting") << QStringLiteral("edge006") << QStringLiteral("300dpi") << 300;
        // The settings name another queue than the document's printer, so their 300dpi is ignored
        // and 203 stays.
        QTest::newRow("settings of another printer") << QStringLiteral("edge004") << QStringLiteral("300dpi") << 203;
    }
    void rasterFollowsTheLabelsSettings()
    {
        QFETCH(QString, settingsPrinter);
        QFETCH(QString, resolution);
        QFETCH(int, dpi);
        EtkDocument document = page();
        document.printerName = QStringLiteral("edge006");
        auto view = viewWith(document);
        // Before the edit the raster always starts at the queue default.
        QCOMPARE(view->editorRasterDpi(), 203);
        QVERIFY(commitEdit(*view, [&](EtkDocument& d) {
            // The settings count as carried in the label only when a printer is named.
            d.printerSettings.inLabel = !settingsPrinter.isEmpty();
            d.printerSettings.printer = settingsPrinter;
            // The key is the PPD option name, Resolution, and it is inserted only when the row
            // gives a value.
            if (!resolution.isEmpty())
                d.printerSettings.cups.insert(QStringLiteral("Resolution"), resolution);
        }));
        QCOMPARE(view->editorRasterDpi(), dpi);
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPrinter)
#include "tst_labelview_printer.moc"
