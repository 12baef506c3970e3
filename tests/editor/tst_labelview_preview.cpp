// The previews of a view: the pages of a prepared print job (kept apart
// from later edits, dropped by a failed preparation) and the label preview,
// each as a PNG data URL.

#include "../print/print_fixtures.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "language/Translation.h"

using namespace marvolect;
using namespace marvolect::testing;

namespace {

const QByteArray kPrefix = "data:image/png;base64,";

// The PNG bytes of a preview URL; empty when it is no PNG data URL.
QByteArray pngOf(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded();
    if (!encoded.startsWith(kPrefix))
        return {};
    const QByteArray png = QByteArray::fromBase64(encoded.mid(kPrefix.size()));
    return png.startsWith("\x89PNG") ? png : QByteArray();
}

QImage imageOf(const QUrl& url)
{
    return QImage::fromData(pngOf(url), "PNG");
}

EtkDocument counterLabel()
{
    EtkDocument document = page(120, 60); // 1600 px stay below 16 px per mm
    EtkObject counter = text(QStringLiteral("0001"), 5, 5, 50, 30, -1);
    counter.dataMode = 1;
    counter.counter = EtkCounter{0, 1, 1, 1, false};
    document.objects = {counter};
    return document;
}

} // namespace

class TestLabelViewPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        withoutPrinters();
    }

    // Every page a 1600-pixel PNG; pages outside the job give nothing and
    // no status; an edit afterwards leaves the pages as prepared.
    void printJobPages()
    {
        auto view = viewWith(counterLabel());
        QCOMPARE(view->preparePrintPreview({{"quantity", 3}}), 3);
        view->setStatus(QStringLiteral("vorher"), false);
        QList<QByteArray> pages;
        for (int page = 1; page <= 3; ++page) {
            const QUrl url = view->printPreviewPage(page);
            QVERIFY(url.toEncoded().startsWith(kPrefix));
            const QImage image = imageOf(url);
            QCOMPARE(std::max(image.width(), image.height()), 1600);
            pages.append(pngOf(url));
        }
        QVERIFY(pages.at(0) != pages.at(1)); // the counter advanced
        QVERIFY(view->printPreviewPage(0).isEmpty());
        QVERIFY(view->printPreviewPage(4).isEmpty());
        QCOMPARE(view->status(), QStringLiteral("vorher"));

        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].text = QStringLiteral("9999"); }));
        QCOMPARE(pngOf(view->printPreviewPage(1)), pages.at(0));

        view->clearPrintPreview();
        QVERIFY(view->printPreviewPage(1).isEmpty());
    }

    // A failed preparation returns 0 and drops the job prepared before.
    void invalidOptionsDropJob()
    {
        auto view = viewWith(counterLabel());
        QCOMPARE(view->preparePrintPreview({}), 1);
        QCOMPARE(view->preparePrintPreview({{"rotation", 45}}), 0);
        QCOMPARE(view->status(),
                 QStringLiteral("Druckmenge, Kopien, Sätze, Datensatzbereich, Startfeld oder Drehung ist ungültig."));
        QVERIFY(view->error());
        QVERIFY(view->printPreviewPage(1).isEmpty());
    }

    void labelPreview()
    {
        LabelView empty;
        empty.setStatus(QStringLiteral("vorher"), false);
        QVERIFY(empty.printPreviewImage().isEmpty());
        QCOMPARE(empty.status(), QStringLiteral("vorher"));
        QVERIFY(empty.preparePrintPreview({}) == 0);
        QCOMPARE(empty.status(), QStringLiteral("vorher"));

        auto view = viewWith(counterLabel());
        const QImage image = imageOf(view->printPreviewImage());
        QCOMPARE(image.size(), QSize(1600, 800));
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPreview)

#include "tst_labelview_preview.moc"
