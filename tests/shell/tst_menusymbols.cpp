// The menu symbols provider: image sizes, names, the outline drawings by
// their relations to each other, and requests from several threads.

#include "shell/MenuSymbols.h"
#include "testmain.h"

#include <QFontDatabase>
#include <QImage>

#include <atomic>
#include <thread>
#include <vector>

using namespace marvolect;

namespace {

// The 55 names the provider is expected to know, spelled exactly as requested; the ink test checks
// the count, and the thread test uses one position in this list for a name and for its serial
// image.
const QStringList kNames = {
    "new", "open", "save", "save-as", "preview", "print", "undo", "redo", "cut", "copy", "paste", "delete",
    "align-left", "align-horizontal-center", "align-right", "align-top", "align-vertical-center", "align-bottom",
    "distribute-horizontal", "distribute-vertical", "rotate-left", "rotate-right", "rotate-page", "variable",
    "select", "text", "barcode", "graphic", "shape", "frame", "zoom-out", "zoom-in", "zoom", "page-setup",
    "settings", "help", "about", "close", "exit", "export", "database", "records", "refresh", "toolbar",
    "cascade", "tile-horizontal", "tile-vertical", "maximize", "import", "add", "password", "linked", "raise",
    "lower", "select-all"};

// Alpha steps that two antialiased drawings of one shape may differ by.
constexpr int kAlphaTolerance = 40;

// True when a family of the name below is installed, compared without regard to case; with it the
// symbols are glyphs of that font, so outlinesRelate cannot expect its mirror and transpose
// relations.
bool iconFontInstalled()
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [](const QString& family) {
        return family.compare(QStringLiteral("Segoe MDL2 Assets"), Qt::CaseInsensitive) == 0;
    });
}

// The smallest rectangle holding every pixel with alpha above zero, built by uniting one-pixel
// rectangles; a fully transparent image leaves a null QRect of width and height 0, so a blank
// symbol fails the ink test's size check.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Swaps rows and columns, moving the pixel at (x, y) to (y, x); a bar along the top row of a 48 ×
// 48 drawing becomes a bar down its left column.
QImage transposed(const QImage& image)
{
    QImage result(image.height(), image.width(), image.format());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(y, x, image.pixel(x, y));
    return result;
}

// Empty when the two drawings agree, else where they differ first.
QString difference(const QImage& a, const QImage& b)
{
    // Sizes are compared first so the loop never reads outside b; a failure names the first
    // differing pixel in row order.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Only alpha is compared, with slack for antialiasing: alphas 200 and 230 agree, 200 and 250
    // differ.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > kAlphaTolerance)
                return QStringLiteral("pixel %1,%2: alpha %3 against %4")
                    .arg(x).arg(y).arg(qAlpha(a.pixel(x, y))).arg(qAlpha(b.pixel(x, y)));
    return {};
}

} // namespace

class MenuSymbolsTest : public QObject
{
    Q_OBJECT

    MenuSymbols symbols;

    // Every drawing goes through the one provider member, without asking for the reported size.
    QImage draw(const QString& name, QSize requested = QSize(48, 48))
    {
        return symbols.requestImage(name, nullptr, requested);
    }

private slots:
    // A missing or zero side takes the other side (16 × 0 gives 16 × 16), both missing give 24 ×
    // 24, larger sides are capped at 512 (1000 gives 512), and a wide request keeps its own 40 ×
    // 20.
    void sizes_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("no size") << QSize() << QSize(24, 24);
        QTest::newRow("zero") << QSize(0, 0) << QSize(24, 24);
        QTest::newRow("width only") << QSize(16, 0) << QSize(16, 16);
        QTest::newRow("height only") << QSize(0, 30) << QSize(30, 30);
        QTest::newRow("too large") << QSize(1000, 1000) << QSize(512, 512);
        QTest::newRow("too high") << QSize(0, 900) << QSize(512, 512);
        QTest::newRow("wide") << QSize(40, 20) << QSize(40, 20);
    }

    // The returned size, the size written through the pointer and the premultiplied format must
    // all hold for every row.
    void sizes()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QSize reported;
        const QImage image = symbols.requestImage(QStringLiteral("print"), &reported, requested);
        QCOMPARE(image.size(), expected);
        QCOMPARE(reported, expected);
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    }

    void unknownNamesGiveNoImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("other case") << QStringLiteral("Save");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("nope");
        QTest::newRow("with space") << QStringLiteral("save ");
    }

    // Matching is exact, so another case or a trailing space counts as unknown; the reported size
    // starts at an impossible -7 × -7 so the test sees it left untouched when no image comes back.
    void unknownNamesGiveNoImage()
    {
        QFETCH(QString, name);
        QSize reported(-7, -7);
        QVERIFY(symbols.requestImage(name, &reported, QSize(24, 24)).isNull());
        QCOMPARE(reported, QSize(-7, -7));
    }

    // In a 40 × 20 request the 24-unit box is 20 pixels high and centred, so
    // every symbol keeps to x 10..30; each one draws something in the ink.
    void everySymbolHasInkInsideItsBox()
    {
        QCOMPARE(kNames.size(), 55);
        for (const QString& name : kNames) {
            const QImage image = draw(name, QSize(40, 20));
            const QRect bounds = inkBounds(image);
            // More than 4 pixels each way, so a symbol that draws a dot or nothing fails, with its
            // name as the message.
            QVERIFY2(bounds.width() > 4 && bounds.height() > 4, qPrintable(name));
            QVERIFY2(bounds.left() >= 10 && bounds.right() < 30,
                     qPrintable(QStringLiteral("%1 inks x %2..%3").arg(name).arg(bounds.left()).arg(bounds.right())));
            // Its most opaque pixel, at a size where strokes cover whole pixels, is the ink.
            const QImage large = draw(name).convertToFormat(QImage::Format_ARGB32);
            // Starts at alpha 0, so the first inked pixel replaces it and a later one wins only
            // with strictly more alpha; conversion to ARGB32 above lets pixel() return the colour
            // without the alpha folded in.
            QRgb darkest = 0;
            for (int y = 0; y < large.height(); ++y)
                for (int x = 0; x < large.width(); ++x)
                    if (qAlpha(large.pixel(x, y)) > qAlpha(darkest))
                        darkest = large.pixel(x, y);
            // The most opaque pixel must be exactly the pen colour at full alpha, as rgba() of a
            // colour read from a hex name is opaque.
            QCOMPARE(darkest, QColor(QStringLiteral("#20242a")).rgba());
        }
    }

    void outlinesRelate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("relation");
        QTest::newRow("redo") << "redo" << "undo" << "mirrored";
        QTest::newRow("rotate-left") << "rotate-left" << "rotate-right" << "mirrored";
        QTest::newRow("align-right") << "align-right" << "align-left" << "mirrored";
        QTest::newRow("align-top") << "align-top" << "align-left" << "transposed";
        QTest::newRow("align-bottom") << "align-bottom" << "align-right" << "transposed";
        QTest::newRow("align-vertical-center") << "align-vertical-center" << "align-horizontal-center" << "transposed";
        QTest::newRow("distribute-horizontal") << "distribute-horizontal" << "distribute-vertical" << "transposed";
        QTest::newRow("refresh") << "refresh" << "rotate-right" << "same";
        QTest::newRow("export") << "export" << "exit" << "same";
        QTest::newRow("import") << "import" << "exit" << "different";
        QTest::newRow("lower") << "lower" << "raise" << "different";
    }

    void outlinesRelate()
    {
        if (iconFontInstalled())
            QSKIP("the icon font is installed here: these symbols are glyphs");
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, relation);
        const QImage image = draw(name);
        const QImage original = draw(base);
        // Rows marked different only ask that the two drawings differ, with no shape relation
        // between them.
        if (relation == QLatin1String("different")) {
            QVERIFY(!difference(image, original).isEmpty());
            return;
        }
        // mirrored(true, false) flips left and right; any relation other than mirrored or
        // transposed compares with the base unchanged.
        const QImage expected = relation == QLatin1String("mirrored")     ? original.mirrored(true, false)
                                : relation == QLatin1String("transposed") ? transposed(original)
                                                                          : original;
        const QString differs = difference(image, expected);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // A symmetric drawing would pass the relation trivially.
        if (relation != QLatin1String("same"))
            QVERIFY(!difference(image, original).isEmpty());
    }

    // The provider is called from QML's image threads at the same time.
    void threadsDrawWhatOneThreadDraws()
    {
        // The reference images are drawn one after another on the test thread before any worker
        // starts.
        QList<QImage> serial;
        for (const QString& name : kNames)
            serial.append(draw(name, QSize(32, 32)));
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        // The eight workers share the provider, the names, the serial images and the counter by
        // reference, and all are joined before the count is read.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (qsizetype i = 0; i < kNames.size(); ++i) {
                    // Each worker starts t × 7 names further on, so at one moment they ask for
                    // different symbols; since i covers all 55 positions each worker still draws
                    // every name once, worker 2 starting at 14 and wrapping from 54 to 0.
                    const qsizetype k = (i + t * 7) % kNames.size();
                    // Increments may come from all workers at once, hence the atomic counter.
                    if (symbols.requestImage(kNames.at(k), nullptr, QSize(32, 32)) != serial.at(k))
                        ++mismatches;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

MARVOLECT_TEST_MAIN(MenuSymbolsTest)
#include "tst_menusymbols.moc"
