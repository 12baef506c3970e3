// Page content extraction over pages written by the test PDF writer: text
// runs and their merging, rotations, fonts, rectangles, counted objects, the
// object and page limits, and clip paths.

#include "helpers_pdfimport.h"
#include "language/Translation.h"
#include "pdf_fixtures.h"
#include "pdfimport/PdfContent.h"
#include "testmain.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

using namespace marvolect;
namespace fixture = marvolect::testing;

namespace {

// One text object: Helvetica ("F1") 10 pt unless said otherwise.
QByteArray text(double x, double y, const QByteArray& string, const QByteArray& font = "F1", double size = 10,
                const QByteArray& state = {})
{
    // The state operators sit between BT and Tf, so colour or render mode reach this run's Tj. Td
    // starts from the identity text matrix that BT sets, so x and y are absolute user-space
    // points. The string goes in unescaped, so callers write PDF escapes themselves: the C++
    // literal "Hel\\nlo" puts a backslash-n into the stream, which the PDF reader turns into a
    // line feed.
    return "BT " + state + " /" + font + " " + fixture::pdfReal(size) + " Tf " + fixture::pdfReal(x) + " " +
           fixture::pdfReal(y) + " Td (" + string + ") Tj ET\n";
}

// "Hello" in Helvetica 10 pt is 22.78 pt wide, a space 2.78 pt.
constexpr double Hello = 22.78;

// Input to document(). Rows build it by aggregate initialisation, as Page{content} or {content,
// rotate}, so the field order matters.
struct Page
{
    QByteArray content;
    // Written as the page's /Rotate. The rotations test uses 0, 90, 180 and 270.
    int rotate = 0;
    // Number of Square annotations put on the page. The "annotations" row expects each one counted
    // in skipped, so 2 here gives skipped 2.
    int annotations = 0;
};

// A 200 x 100 pt page with fonts F1..F9, an image, a form and a shading.
QByteArray document(const Page& page)
{
    fixture::PdfBuilder pdf;
    QByteArray fonts;
    // Index i becomes resource name F(i + 1). fonts_data depends on this order: F1 is Helvetica,
    // through F5 Courier.
    const QList<QByteArray> standard{"Helvetica", "Times-Roman", "Helvetica-Bold", "Times-Italic", "Courier"};
    for (int i = 0; i < standard.size(); ++i)
        fonts += "/F" + QByteArray::number(i + 1) + " " + fixture::pdfRef(fixture::addStandardFont(pdf, standard[i])) + " ";
    // The subset tag ABCDEF+ is part of the name. The fonts test expects the family without it,
    // and bold taken from the font.
    fonts += "/F6 " + fixture::pdfRef(fixture::addEmbeddedTrueType(
                          pdf, fixture::liberationFontPath(QStringLiteral("LiberationSans-Bold.ttf")),
                          "ABCDEF+LiberationSans-Bold")) + " ";
    // A regular font program under a bold name: its OS/2 table decides.
    fonts += "/F7 " + fixture::pdfRef(fixture::addEmbeddedTrueType(
                          pdf, fixture::liberationFontPath(QStringLiteral("LiberationSans-Regular.ttf")),
                          "Label-Bold")) + " ";
    // A second subset of the bold font of F6, as writers split one font.
    fonts += "/F9 " + fixture::pdfRef(fixture::addEmbeddedTrueType(
                          pdf, fixture::liberationFontPath(QStringLiteral("LiberationSans-Bold.ttf")),
                          "GHIJKL+LiberationSans-Bold")) + " ";
    // Helvetica whose code A reads as U+FFFD.
    const int toUnicode = pdf.addStream(
        {}, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def "
            "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <FFFD> endbfchar endcmap "
            "CMapName currentdict /CMap defineresource pop end end");
    // The CMap maps only code 0x41 (A) to U+FFFD. "HelAlo" in F8 therefore reads as Hel, a
    // replacement character, then lo, and the row expects the whole run skipped.
    fonts += "/F8 " + fixture::pdfRef(pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                                              "/WinAnsiEncoding /ToUnicode " + fixture::pdfRef(toUnicode) + " >>")) + " ";
    // A 4 x 4 black image, registered as /Im1. The "image" row scales it to 50 x 40 points with
    // cm.
    QImage image(4, 4, QImage::Format_Grayscale8);
    image.fill(Qt::black);
    const int picture = fixture::addGrayImage(pdf, image);
    // The form Fm1 carries its own F1 resource and draws "Inside". The "form" row still expects no
    // text and one skipped object, so the form's contents are not read as separate text.
    const int form = fixture::addForm(pdf, {0, 0, 100, 50}, text(10, 10, "Inside"),
                                      "/Font << /F1 " + fixture::pdfRef(fixture::addStandardFont(pdf, "Helvetica")) + " >>");
    // An axial gray shading, registered as /Sh1. Painting it with sh counts as one skipped object.
    const int shading = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function "
                                "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>");
    fixture::PdfPage out;
    // Every row's coordinates assume this 200 x 100 point box. The edge and "beyond the page" rows
    // are measured against it.
    out.mediaBox = {0, 0, 200, 100};
    out.rotate = page.rotate;
    out.content = page.content;
    // These resource names must match the ones used in the rows: F1 to F9, Im1, Fm1 and Sh1.
    out.resources = "/Font << " + fonts + ">> /XObject << /Im1 " + fixture::pdfRef(picture) + " /Fm1 " +
                    fixture::pdfRef(form) + " >> /Shading << /Sh1 " + fixture::pdfRef(shading) + " >>";
    for (int i = 0; i < page.annotations; ++i)
        out.annots.append("/Subtype /Square /Rect [0 0 10 10]");
    pdf.addPage(out);
    return pdf.finish();
}

// Writes the bytes to a fresh temporary directory and returns what PdfFile::content reads from
// page 0. If the write fails it returns a default PdfPage, so the comparisons that follow fail
// instead of the test crashing.
PdfPage extract(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    if (!fixture::writeBytes(path, bytes))
        return {};
    // Declared after dir, so it is destroyed first, before the directory and its file are removed.
    const PdfFile file(path);
    // This can throw PdfFailure. pageLimits relies on that, because the exception passes straight
    // out through extract().
    return file.content(0);
}

// Lines of text written by cairo in DejaVu Sans 12 pt, each a string shown
// from (x, y) on a 200 x 100 pt page: cairo puts characters of WinAnsi in
// one subset of the font and all others in a second.
struct CairoLine
{
    // Cairo's user space has y pointing down, and cairo_move_to sets the start of the baseline. So
    // y is the baseline measured from the top of the page, and cairoSubsets checks the run's box
    // against it.
    double x;
    double y;
    // The text is UTF-8 and not owned; the rows pass string literals.
    const char* utf8;
};

QByteArray cairoPdf(const QList<CairoLine>& lines)
{
    QByteArray out;
    // A lambda without captures converts to cairo's plain write-callback pointer. The closure
    // argument carries the target buffer.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
        return CAIRO_STATUS_SUCCESS;
    };
    {
        // Cairo's PDF surface is only finished, and its last bytes written into out, when the
        // surface is destroyed. That is why this block closes before out is returned.
        const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
            cairo_pdf_surface_create_for_stream(append, &out, 200, 100), cairo_surface_destroy);
        // Declared after the surface, so it is destroyed first and releases its reference before
        // the surface is finished.
        const std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
        cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr.get(), 12);
        for (const CairoLine& line : lines) {
            cairo_move_to(cr.get(), line.x, line.y);
            cairo_show_text(cr.get(), line.utf8);
        }
    }
    return out;
}

// Returns only the strings, in the order page.texts holds them, which is what the rows compare
// against.
QStringList texts(const PdfPage& page)
{
    QStringList out;
    for (const PdfText& t : page.texts)
        out << t.text;
    return out;
}

} // namespace

// Needed so QList<CairoLine> can serve as a QTest data column.
Q_DECLARE_METATYPE(CairoLine)

class TestPdfContent : public QObject
{
    Q_OBJECT

private slots:
    void textRuns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped");

        // Hello covers x 20 to 42.78, so next is the end of its advance.
        const QByteArray hello = text(20, 50, "Hello");
        const double next = 20 + Hello;
        // A gap of exactly one space width (2.78 pt) merges the two runs, and a space is inserted
        // between them.
        QTest::newRow("two words") << hello + text(next + 2.78, 50, "World") << QStringList{"Hello World"} << 0;
        // Helvetica's H, e and l advance 7.22, 5.56 and 2.22 pt, so "Hel" ends at exactly 35. The
        // pieces touch and join without a space.
        QTest::newRow("word pieces") << text(20, 50, "Hel") + text(35, 50, "lo") << QStringList{"Hello"} << 0;
        QTest::newRow("trailing blank") << text(20, 50, "Hello ") + text(next + 2.78, 50, "World")
                                        << QStringList{"Hello World"} << 0;
        // A separate blank shown at the joint counts as the space; the expected text still has
        // only one.
        QTest::newRow("blank point") << hello + text(next, 50, " ") + text(next, 50, "World")
                                     << QStringList{"Hello World"} << 0;
        // At 6.6 pt the gap is too wide to be a space, and at 2.6 pt of overlap the runs overlap
        // too far. Both cases stay as two runs.
        QTest::newRow("gap too wide") << hello + text(next + 6.6, 50, "World") << QStringList{"Hello", "World"} << 0;
        QTest::newRow("overlap too deep") << hello + text(next - 2.6, 50, "World") << QStringList{"Hello", "World"} << 0;
        // The only difference here is the fill colour, and that alone keeps the runs apart.
        QTest::newRow("colour") << hello + text(next, 50, "World", "F1", 10, "1 0 0 rg")
                                << QStringList{"Hello", "World"} << 0;
        QTest::newRow("font") << hello + text(next, 50, "World", "F2") << QStringList{"Hello", "World"} << 0;
        // "Hello" in Liberation Sans Bold 10 pt is 24.45 pt wide.
        QTest::newRow("two subsets of one font") << text(20, 50, "Hello", "F6") + text(20 + 24.45, 50, "World", "F9")
                                                 << QStringList{"HelloWorld"} << 0;
        QTest::newRow("two subsets apart") << text(20, 50, "Hello", "F6") + text(20 + 24.45 + 4, 50, "World", "F9")
                                           << QStringList{"Hello", "World"} << 0;
        QTest::newRow("two subsets, other size")
            << text(20, 50, "Hello", "F6") + text(20 + 24.45, 50, "World", "F9", 11) << QStringList{"Hello", "World"} << 0;
        // A size difference of only 0.03 pt already keeps the runs apart.
        QTest::newRow("size") << hello + text(next, 50, "World", "F1", 10.03) << QStringList{"Hello", "World"} << 0;
        // A baseline raised by 2 pt counts as a different line.
        QTest::newRow("other line") << hello + text(next, 52, "World") << QStringList{"Hello", "World"} << 0;
        // The curve path drawn between the runs is skipped, and the runs are not merged across it
        // even though they sit one space apart.
        QTest::newRow("skipped between") << hello + "10 10 m 20 10 l 20 20 l 15 25 10 25 10 20 c h f\n" +
                                                text(next + 2.78, 50, "World")
                                         << QStringList{"Hello", "World"} << 1;
        // A control character in the string drops the whole run, which is then counted as one
        // skipped object.
        QTest::newRow("line feed") << text(20, 50, "Hel\\nlo") << QStringList{} << 1;
        QTest::newRow("carriage return") << text(20, 50, "Hel\\rlo") << QStringList{} << 1;
        QTest::newRow("replacement character") << text(20, 50, "HelAlo", "F8") << QStringList{} << 1;
        QTest::newRow("invisible") << text(20, 50, "Hello", "F1", 10, "3 Tr") << QStringList{} << 1;
        // Both a mirrored text matrix and a skewed one are skipped instead of being approximated.
        QTest::newRow("mirrored") << QByteArray("BT /F1 10 Tf -1 0 0 1 100 50 Tm (Hello) Tj ET") << QStringList{} << 1;
        QTest::newRow("skewed") << QByteArray("BT /F1 10 Tf 1 0 0.5 1 20 50 Tm (Hello) Tj ET") << QStringList{} << 1;
        // 200 - 22.78 + 0.01 puts the run's end at 200.01. That is still accepted; one ending at
        // 200.03 is not.
        QTest::newRow("right edge within 0.02") << text(200 - Hello + 0.01, 50, "Hello") << QStringList{"Hello"} << 0;
        QTest::newRow("right edge beyond 0.02") << text(200 - Hello + 0.03, 50, "Hello") << QStringList{} << 1;
        // What the glyphs ink counts, not the font's line: digits stand on
        // their baseline, descenders reach below it.
        QTest::newRow("digits 1.5 above the bottom edge") << text(20, 1.5, "1234") << QStringList{"1234"} << 0;
        // The descenders of y and p reach more than 1.5 pt below the baseline, so the run crosses
        // the page's bottom edge and is skipped.
        QTest::newRow("descenders 1.5 above the bottom edge") << text(20, 1.5, "Typ 4") << QStringList{} << 1;
        QTest::newRow("cedilla 1.5 above the bottom edge") << text(20, 1.5, "Fa\347ade") << QStringList{} << 1;
        // Liberation Sans declares an ascent of 0.905 em, above its letters.
        QTest::newRow("capitals 8 below the top edge") << text(20, 92, "ABC", "F7") << QStringList{"ABC"} << 0;
        // The umlaut dots rise above the top edge, where the plain capitals did not.
        QTest::newRow("umlaut capitals 8 below the top edge") << text(20, 92, "\304BC", "F7") << QStringList{} << 1;
        QTest::newRow("annotations") << hello << QStringList{"Hello"} << 2;
    }

    void textRuns()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        Page page{content};
        // Annotations are not a data column. They are switched on by this tag, so renaming the row
        // would silently drop them.
        if (QByteArray(QTest::currentDataTag()) == "annotations")
            page.annotations = 2;
        const PdfPage result = extract(document(page));
        QCOMPARE(texts(result), expected);
        QCOMPARE(result.skipped, skipped);
    }

    // A line cairo writes in two subsets of one font is one text over the
    // whole line; lines and words apart stay apart.
    void cairoSubsets_data()
    {
        QTest::addColumn<QList<CairoLine>>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<double>>("widths");
        // DejaVu Sans 12 pt: "Grüße €" is 48.23 pt wide, a space 3.81 pt,
        // "Ωμέγα" 38.30 pt.
        QTest::newRow("Latin first") << QList<CairoLine>{{20, 50, "Grüße € Ωμέγα"}}
                                     << QStringList{QStringLiteral("Grüße € Ωμέγα")} << QList<double>{90.34};
        QTest::newRow("Greek first") << QList<CairoLine>{{20, 50, "Ωμέγα Grüße €"}}
                                     << QStringList{QStringLiteral("Ωμέγα Grüße €")} << QList<double>{90.34};
        QTest::newRow("other lines") << QList<CairoLine>{{20, 50, "Grüße €"}, {20, 70, "Ωμέγα"}}
                                     << QStringList{QStringLiteral("Grüße €"), QStringLiteral("Ωμέγα")}
                                     << QList<double>{48.23, 38.30};
        // "Grüße €" ends at 20 + 48.23 = 68.23, leaving a 20 pt gap before 88.23, which is far too
        // wide for a space.
        QTest::newRow("words far apart") << QList<CairoLine>{{20, 50, "Grüße €"}, {88.23, 50, "Ωμέγα"}}
                                         << QStringList{QStringLiteral("Grüße €"), QStringLiteral("Ωμέγα")}
                                         << QList<double>{48.23, 38.30};
    }
    void cairoSubsets()
    {
        QFETCH(QList<CairoLine>, lines);
        QFETCH(QStringList, expected);
        QFETCH(QList<double>, widths);
        const QByteArray bytes = cairoPdf(lines);
        QVERIFY(bytes.startsWith("%PDF"));
        // The Greek letters live outside WinAnsi, so cairo must have written them in a second
        // subset; without one this test would not exercise the merging at all.
        QVERIFY(bytes.contains("/Identity-H")); // the second subset
        const PdfPage page = extract(bytes);
        QCOMPARE(texts(page), expected);
        QCOMPARE(page.skipped, 0);
        // Assumes the runs come back in the same order as the lines they were drawn from.
        for (size_t i = 0; i < page.texts.size(); ++i) {
            const PdfText& run = page.texts[i];
            QCOMPARE(run.fontFamily, QStringLiteral("DejaVu Sans"));
            QCOMPARE(run.fontSize, 12.0);
            QCOMPARE(run.angle, 0.0);
            // y is the top of the box: more than 8 pt above the baseline. The box must still reach
            // below the baseline.
            QVERIFY2(qAbs(run.x - lines[qsizetype(i)].x) < 0.5 && qAbs(run.width - widths[qsizetype(i)]) < 0.5 &&
                         run.y < lines[qsizetype(i)].y - 8 && run.y + run.height > lines[qsizetype(i)].y,
                     qPrintable(QStringLiteral("%1, %2: %3 x %4").arg(run.x).arg(run.y).arg(run.width).arg(run.height)));
        }
    }

    void mergedRunBox()
    {
        const PdfPage page = extract(document({text(20, 50, "Hello") + text(20 + Hello + 2.78, 50, "World", "F1", 10)}));
        QCOMPARE(page.texts.size(), size_t(1));
        const PdfText& run = page.texts.front();
        QCOMPARE(run.order, 0);
        QCOMPARE(run.fontSize, 10.0);
        // ARGB, fully opaque black: the fill colour the page never changes.
        QCOMPARE(run.color, 0xFF000000u);
        QCOMPARE(run.x, 20.0);
        QVERIFY(run.y < 50 - 6 && run.y > 50 - 12); // the top of the line box
        // 22.78 + 2.78 + 26.11 = 51.67 pt: the merged box spans both words and the space between
        // them.
        QVERIFY(qAbs(run.width - (Hello + 2.78 + 26.11)) < 0.05); // World is 26.11 pt wide
        QVERIFY(run.height > 8 && run.height < 14);
    }

    void rotations_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("start");
        QTest::newRow("0") << 0 << 0.0 << QSizeF(200, 100) << QPointF(20, 50);
        // On a page turned by 90 degrees the size swaps to 100 x 200, and the run's start at (20,
        // 50) lands at (50, 20).
        QTest::newRow("90") << 90 << 90.0 << QSizeF(100, 200) << QPointF(50, 20);
        QTest::newRow("180") << 180 << 180.0 << QSizeF(200, 100) << QPointF(180, 50);
        QTest::newRow("270") << 270 << 270.0 << QSizeF(100, 200) << QPointF(50, 180);
    }

    void rotations()
    {
        QFETCH(int, rotate);
        QFETCH(double, angle);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, start);
        const PdfPage page = extract(document({text(20, 50, "Hello"), rotate}));
        QCOMPARE(QSizeF(page.width, page.height), size);
        QCOMPARE(page.texts.size(), size_t(1));
        const PdfText& run = page.texts.front();
        QCOMPARE(run.angle, angle);
        QCOMPARE(run.text, QStringLiteral("Hello"));
        // The box starts where the baseline starts, on the glyphs' top side.
        const double along = angle == 0 || angle == 180 ? run.x : run.y;
        const double baseline = angle == 0 || angle == 180 ? start.x() : start.y();
        QVERIFY2(qAbs(along - baseline) < 0.01, qPrintable(QString::number(along)));
        const double across = angle == 0 || angle == 180 ? run.y : run.x;
        const double line = angle == 0 || angle == 180 ? start.y() : start.x();
        // Toward the glyph tops means a smaller coordinate at 0 and 270 degrees, and a larger one
        // at 90 and 180 degrees.
        const bool above = angle == 0 || angle == 270 ? across < line : across > line;
        QVERIFY2(above && qAbs(across - line) < 12, qPrintable(QString::number(across)));
        // Turning the page changes where the box lies but not its length along the baseline.
        QVERIFY(qAbs(run.width - Hello) < 0.001);

        // The box's bottom-left corner is the page's origin for a quarter turn.
        PageMap map;
        map.box = {0, 100, 200, 0};
        map.rotation = 1;
        QCOMPARE(map.map(0, 0), QPointF(0, 0));
    }

    void fonts_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        // The standard 14 font names come back as common system families, with bold and italic
        // read from the name.
        QTest::newRow("Helvetica") << QByteArray("F1") << "Arial" << false << false;
        QTest::newRow("Times-Roman") << QByteArray("F2") << "Times New Roman" << false << false;
        QTest::newRow("Helvetica-Bold") << QByteArray("F3") << "Arial" << true << false;
        QTest::newRow("Times-Italic") << QByteArray("F4") << "Times New Roman" << false << true;
        QTest::newRow("Courier") << QByteArray("F5") << "Courier New" << false << false;
        QTest::newRow("embedded bold, subset prefix") << QByteArray("F6") << "Liberation Sans" << true << false;
        // Despite "Bold" in its name, F7's font program is regular, and the test expects bold
        // false.
        QTest::newRow("embedded regular, bold name") << QByteArray("F7") << "Liberation Sans" << false << false;
    }

    void fonts()
    {
        QFETCH(QByteArray, font);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        const PdfPage page = extract(document({text(20, 50, "Hello", font)}));
        QCOMPARE(page.texts.size(), size_t(1));
        QCOMPARE(page.texts.front().fontFamily, family);
        QCOMPARE(page.texts.front().bold, bold);
        QCOMPARE(page.texts.front().italic, italic);
    }

    void rectangles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<int>("skipped");
        // Rectangles come back with y measured from the top. For example, "10 20 30 40 re" on the
        // 100 pt page gives y = 100 - 20 - 40 = 40.
        const QList<QRectF> one{QRectF(10, 40, 30, 40)};
        QTest::newRow("filled") << QByteArray("10 20 30 40 re f") << one << 0;
        // The stroked box equals the path: it is not widened by the 2 pt line width, which is
        // reported separately.
        QTest::newRow("stroked") << QByteArray("2 w 10 20 30 40 re S") << one << 0;
        QTest::newRow("two in one path") << QByteArray("10 20 30 40 re 50 20 30 40 re f")
                                         << QList<QRectF>{QRectF(10, 40, 30, 40), QRectF(50, 40, 30, 40)} << 0;
        // A closed four-corner polygon drawn with lines is taken as a rectangle, just like re.
        QTest::newRow("lines, closed") << QByteArray("10 20 m 40 20 l 40 60 l 10 60 l h f") << one << 0;
        // A hole punched by a second rectangle cannot be one rectangle, so the path counts as one
        // skipped object.
        QTest::newRow("frame") << QByteArray("10 10 80 80 re 20 20 60 60 re f") << QList<QRectF>{} << 1;
        QTest::newRow("dashed") << QByteArray("[2 2] 0 d 10 20 30 40 re S") << QList<QRectF>{} << 1;
        QTest::newRow("curve") << QByteArray("10 20 m 40 20 l 40 60 l 20 70 10 70 10 60 c h f") << QList<QRectF>{} << 1;
        // B fills and strokes in two different colours, so the path is skipped.
        QTest::newRow("stroke colour differs") << QByteArray("1 0 0 rg 0 0 1 RG 10 20 30 40 re B") << QList<QRectF>{} << 1;
        QTest::newRow("filled, not closed") << QByteArray("10 20 m 40 20 l 40 60 l 10 60 l f") << QList<QRectF>{} << 1;
        // A horizontal scale of 2 with a vertical scale of 1 would stretch the stroke width
        // unevenly.
        QTest::newRow("uneven scale") << QByteArray("2 0 0 1 0 0 cm 10 20 30 40 re S") << QList<QRectF>{} << 1;
        // 190 + 30 = 220 runs past the page's 200 pt width.
        QTest::newRow("beyond the page") << QByteArray("190 20 30 40 re f") << QList<QRectF>{} << 1;
        QTest::newRow("image") << QByteArray("q 50 0 0 40 10 20 cm /Im1 Do Q") << QList<QRectF>{} << 1;
        QTest::newRow("form") << QByteArray("/Fm1 Do") << QList<QRectF>{} << 1;
        QTest::newRow("shading") << QByteArray("/Sh1 sh") << QList<QRectF>{} << 1;
    }

    void rectangles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QRectF>, rects);
        QFETCH(int, skipped);
        const PdfPage page = extract(document({content}));
        QList<QRectF> found;
        for (const PdfRect& r : page.rects) {
            found << QRectF(r.x, r.y, r.width, r.height);
            QCOMPARE(r.order, 0);
            // Derives the expected mode from the row: only the stroked row ends in " S" and yields
            // a rectangle.
            QCOMPARE(r.filled, !content.endsWith(" S"));
            QCOMPARE(r.strokeWidth, content.endsWith(" S") ? 2.0 : 0.0);
        }
        QCOMPARE(found, rects);
        QCOMPARE(page.skipped, skipped);
        QVERIFY(page.texts.empty());
        // The image row also expects an image box: x 10 to 60, and from top y 100 - 20 - 40 = 40
        // to 80.
        if (content.contains("/Im1")) {
            QCOMPARE(page.images.size(), size_t(1));
            const PdfImageBox& box = page.images.front();
            QCOMPARE(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)), QRectF(10, 40, 50, 40));
        } else {
            QVERIFY(page.images.empty());
        }
    }

    void clips_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("taken");
        const QByteArray hello = text(20, 50, "Hello");
        const QByteArray rect = "2 w 10 20 30 40 re S\n";
        // A clip the size of the page cuts nothing, so the object is kept.
        QTest::newRow("page clip, text") << "0 0 200 100 re W n " + hello << 1;
        QTest::newRow("page clip, path") << "0 0 200 100 re W n " + rect << 1;
        // The two clips intersect to x 5 to 105 and y 5 to 95, which still holds both the text and
        // the stroked box.
        QTest::newRow("page and box clip") << "0 0 200 100 re W n 5 5 100 90 re W n " + hello + rect << 2;
        // The clip ends at x 30, while Hello reaches to 42.78.
        QTest::newRow("clip cuts the text") << "0 0 30 100 re W n " + hello << 0;
        // A 2 pt stroke reaches 1 pt beyond its path, which is also the clip's edge.
        QTest::newRow("clip cuts the stroke") << "10 20 30 40 re W n " + rect << 0;
        // The clip spans 8.99 to 41.01 and 18.99 to 61.01. The stroke's outer edges sit at 9 to 41
        // and 19 to 61, 0.01 pt inside it.
        QTest::newRow("stroke within 0.02") << "8.99 18.99 32.02 42.02 re W n " + rect << 1;
        QTest::newRow("triangle clip") << "0 0 m 200 0 l 100 100 l h W n " + hello << 0;
        // One clip that is not a rectangle is enough to drop the object, even after a page-sized
        // rectangular clip.
        QTest::newRow("second clip not a rectangle") << "0 0 200 100 re W n 0 0 m 200 0 l 100 100 l h W n " + rect << 0;
    }

    void clips()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, taken);
        const PdfPage page = extract(document({content}));
        const int objects = int(page.texts.size() + page.rects.size());
        QCOMPARE(objects, taken);
        // Counts the objects drawn. text() writes " Tj ET" and rect ends in " S\n", so every
        // object not taken must show up as skipped.
        QCOMPARE(page.skipped, int(content.count(" Tj ") + content.count(" S\n")) - taken);
    }

    void pageLimits()
    {
        const QByteArray square = "0 0 1 1 re f\n";
        // 25000 squares: 12000 come back as rectangles and the remaining 13000 as skipped.
        const PdfPage most = extract(document({square.repeated(25000)}));
        QCOMPARE(most.rects.size() + size_t(most.skipped), size_t(25000));
        QCOMPARE(most.rects.size(), size_t(12000)); // the page's rectangle limit
        try {
            // One object more than 25000 fails the whole page instead of skipping.
            extract(document({square.repeated(25001)}));
            QFAIL("25001 objects read");
        } catch (const PdfFailure& failure) {
            QCOMPARE(failure.message, tx("Die PDF-Seite enthält zu viele Zeichenobjekte für die bearbeitbare Übernahme."));
        }
    }

    void thinningAndBarcodeSpace()
    {
        std::vector<int> items{0, 1, 2, 3, 4};
        // Entries flagged true are removed, and the rest keep their order.
        removeMarked(items, {true, false, true, false, false});
        QCOMPARE(items, (std::vector<int>{1, 3, 4}));

        // A symbol reading down the page: u points down, v to the left.
        const Space space{100, 10, 0, 1, -1, 0, 50, 20};
        // The rectangle at x 82 to 98 fits. The one at 78 sticks out on the left and passes only
        // with a fourth argument of 3. Starting at y 8 instead of 12 passes with a third argument
        // of 2, so the two allowances act across and along the symbol.
        QVERIFY(insideBarcode(space, PdfRect{82, 12, 16, 40}, 0, 0));
        QVERIFY(!insideBarcode(space, PdfRect{78, 12, 16, 40}, 0, 0));
        QVERIFY(insideBarcode(space, PdfRect{78, 12, 16, 40}, 0, 3));
        QVERIFY(insideBarcode(space, PdfRect{82, 8, 16, 40}, 2, 0));
    }
};

MARVOLECT_TEST_MAIN(TestPdfContent)
#include "tst_pdf_content.moc"
