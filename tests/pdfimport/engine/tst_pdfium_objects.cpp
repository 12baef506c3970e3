// Page objects of libpdfium.so: generated constructs against the objects
// FPDF_LoadPage records (types, matrices, segments, texts, bounds, colours,
// forms, images, shadings, clips), fonts, and the kept-data bounds.

#include "pdf_fixtures.h"
#include "pdfium_handles.h"
#include "testmain.h"

using namespace marvolect::testing;

namespace {

// Holds the input bytes together with the document and page built from them. The members are
// destroyed in reverse order, so the page is closed before the document and the document before
// the bytes it was opened from.
struct Loaded
{
    QByteArray bytes;
    PdfDocument document;
    PdfPageHandle page;
};

std::unique_ptr<Loaded> load(const QByteArray& bytes)
{
    // The struct lives on the heap so that returning it never moves the member whose bytes openPdf
    // received.
    auto loaded = std::make_unique<Loaded>();
    loaded->bytes = bytes;
    loaded->document = openPdf(loaded->bytes);
    // When the document fails to open, the page stays null; callers check page before they use it.
    if (loaded->document)
        loaded->page = loadPdfPage(loaded->document);
    return loaded;
}

// One page with Helvetica as /F1 (and as /F2, whose "b" maps to no Unicode),
// ExtGState /Half (fill opacity 0.5), a form /Fm drawing a square, a gray
// image /Im and an axial shading /Sh, also as pattern /P.
QByteArray pageWith(const QByteArray& content)
{
    PdfBuilder pdf;
    const int font = addStandardFont(pdf, "Helvetica");
    // A ToUnicode map that maps "b" to nothing.
    const int unmapped = pdf.addStream(QByteArray(), "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                                     "1 begincodespacerange <00> <FF> endcodespacerange "
                                                     "1 beginbfchar <62> <> endbfchar endcmap "
                                                     "CMapName currentdict /CMap defineresource pop end end");
    // Same base font as /F1 but with the ToUnicode map above, so text drawn with /F2 shows the
    // unmapped case.
    const int odd = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + pdfRef(unmapped) + " >>");
    const int form = addForm(pdf, PdfBox{0, 0, 10, 10}, "0 0 10 10 re f");
    QImage gray(2, 2, QImage::Format_Grayscale8);
    gray.fill(0x80);
    const int image = addGrayImage(pdf, gray);
    const QByteArray shading = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
                               "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    const int sh = pdf.add(shading);
    // The pattern reuses the shading object sh, which is why the "sh and a pattern fill" row
    // expects two shading objects.
    const int pattern = pdf.add("<< /PatternType 2 /Shading " + pdfRef(sh) + " >>");
    PdfPage page;
    page.content = content;
    // These resource names (/F1, /F2, /Half, /Fm, /Im, /Sh, /P) are the names that content streams
    // in this file refer to.
    page.resources = "/Font << /F1 " + pdfRef(font) + " /F2 " + pdfRef(odd) + " >> /ExtGState << /Half << /ca 0.5 >> >> /XObject << /Fm " +
                     pdfRef(form) + " /Im " + pdfRef(image) + " >> /Shading << /Sh " + pdfRef(sh) +
                     " >> /Pattern << /P " + pdfRef(pattern) + " >>";
    pdf.addPage(page);
    return pdf.finish();
}

// Lists a path as "kind x y" per segment, with " h" after segments that close the subpath. For "10
// 20 30 40 re f" it gives "m 10 20, l 40 20, l 40 60, l 10 60, l 10 20 h". A non-path object
// reports a count of -1, so the loop never runs and the result is empty.
QString segmentsOf(FPDF_PAGEOBJECT object)
{
    QStringList out;
    const int count = FPDFPath_CountSegments(object);
    for (int i = 0; i < count; ++i) {
        FPDF_PATHSEGMENT segment = FPDFPath_GetPathSegment(object, i);
        float x = 0, y = 0;
        FPDFPathSegment_GetPoint(segment, &x, &y);
        // Indexed by segment type: 0 line, 1 Bézier, 2 move. Each of a curve's three points is its
        // own "c" segment.
        const char* kinds[] = {"l", "c", "m"};
        out << QStringLiteral("%1 %2 %3%4")
                   .arg(QLatin1String(kinds[FPDFPathSegment_GetType(segment)]))
                   .arg(double(x))
                   .arg(double(y))
                   .arg(FPDFPathSegment_GetClose(segment) ? QStringLiteral(" h") : QString());
    }
    return out.join(QStringLiteral(", "));
}

QString textOf(FPDF_PAGEOBJECT object, FPDF_TEXTPAGE textPage)
{
    // The first call, with no buffer, returns the byte size needed, including a two-byte UTF-16
    // terminator. Fewer than 2 bytes means no text at all.
    const unsigned long bytes = FPDFTextObj_GetText(object, textPage, nullptr, 0);
    if (bytes < 2)
        return QStringLiteral("<none>");
    QList<FPDF_WCHAR> buffer(qsizetype(bytes / 2));
    // The second call must report the same size as the first; any other count is shown as a marker
    // rather than as partial text.
    if (FPDFTextObj_GetText(object, textPage, buffer.data(), bytes) != bytes)
        return QStringLiteral("<size changed>");
    // Drops the terminator. "Hallo" needs 12 bytes, which is 6 code units, and yields 5
    // characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.constData()), buffer.size() - 1);
}

QString matrixOf(FPDF_PAGEOBJECT object)
{
    FS_MATRIX m{};
    if (!FPDFPageObj_GetMatrix(object, &m))
        return QStringLiteral("<none>");
    // Floats go through QString::arg's default formatting, so whole numbers print without decimals
    // ("1 0 0 1 100 700") and fractions print in short form ("48.955").
    return QStringLiteral("%1 %2 %3 %4 %5 %6").arg(m.a).arg(m.b).arg(m.c).arg(m.d).arg(m.e).arg(m.f);
}

QString boundsOf(FPDF_PAGEOBJECT object)
{
    FS_QUADPOINTSF q{};
    if (!FPDFPageObj_GetRotatedBounds(object, &q))
        return QStringLiteral("<none>");
    // Rounds the four corners to integers. They are the unit square's corners (0,0), (1,0), (1,1),
    // (0,1) mapped to page space, so an image matrix [50 0 0 40 10 20] gives "10 20, 60 20, 60 60,
    // 10 60".
    return QStringLiteral("%1 %2, %3 %4, %5 %6, %7 %8")
        .arg(qRound(q.x1)).arg(qRound(q.y1)).arg(qRound(q.x2)).arg(qRound(q.y2))
        .arg(qRound(q.x3)).arg(qRound(q.y3)).arg(qRound(q.x4)).arg(qRound(q.y4));
}

// "type: details" per object, in page order.
QStringList describe(FPDF_PAGE page)
{
    QStringList out;
    // One text page serves every text object on the page, and it stays loaded until the loop ends.
    PdfTextPage textPage(FPDFText_LoadPage(page));
    for (int i = 0; i < FPDFPage_CountObjects(page); ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page, i);
        switch (FPDFPageObj_GetType(object)) {
        case FPDF_PAGEOBJ_TEXT: {
            float size = 0;
            // The size is the Tf operand, not scaled by the text matrix: "50 Tz" shows up in the
            // matrix, while the size stays 10.
            FPDFTextObj_GetFontSize(object, &size);
            out << QStringLiteral("text '%1' size %2 mode %3 [%4]")
                       .arg(textOf(object, textPage.get()))
                       .arg(double(size))
                       .arg(int(FPDFTextObj_GetTextRenderMode(object)))
                       .arg(matrixOf(object));
            break;
        }
        case FPDF_PAGEOBJ_PATH: {
            // Starts at -1 so that a failed query would be visible in the output.
            int fill = -1;
            FPDF_BOOL stroke = 0;
            FPDFPath_GetDrawMode(object, &fill, &stroke);
            out << QStringLiteral("path fill %1 stroke %2 [%3] %4").arg(fill).arg(stroke).arg(matrixOf(object),
                                                                                               segmentsOf(object));
            break;
        }
        case FPDF_PAGEOBJ_IMAGE:
            out << QStringLiteral("image [%1] %2").arg(matrixOf(object), boundsOf(object));
            break;
        case FPDF_PAGEOBJ_SHADING:
            out << QStringLiteral("shading");
            break;
        case FPDF_PAGEOBJ_FORM:
            out << QStringLiteral("form [%1]").arg(matrixOf(object));
            break;
        default:
            // Any other object type is listed by its numeric type.
            out << QStringLiteral("type %1").arg(FPDFPageObj_GetType(object));
        }
    }
    return out;
}

} // namespace

class TestPdfiumObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void constructs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("objects");
        QTest::newRow("Tj") << QByteArray("BT /F1 12 Tf 1 0 0 1 100 700 Tm (Hallo) Tj ET")
                            << QStringList{"text 'Hallo' size 12 mode 0 [1 0 0 1 100 700]"};
        // 50 Tz halves a and 3 Ts raises f to 30 + 3 = 33. The second TJ starts after the first's
        // advance: Helvetica widths 5391 plus the 300 and 100 gaps make 5791/1000 × 10 × 0.5 =
        // 28.955, plus 20 = 48.955. Only the -300 gap becomes a space.
        QTest::newRow("TJ gaps, scaling, rise, mode") << QByteArray(
            "BT /F1 10 Tf 50 Tz 3 Ts 2 Tr 20 30 Td [(Lie) -300 (fer) -100 (schein)] TJ [(A ) -500 (B)] TJ ET")
                                                       << QStringList{
                                                              "text 'Lie ferschein' size 10 mode 2 [0.5 0 0 1 20 33]",
                                                              "text 'A B' size 10 mode 2 [0.5 0 0 1 48.955 33]"};
        // TL 14 moves each ' and " down one line, so 100 - 14 = 86 and then 72. The empty string
        // yields no object.
        QTest::newRow("' and \" and an empty string")
            << QByteArray("BT /F1 10 Tf 14 TL 0 100 Td (a) ' () Tj 1 2 (b) \" ET")
            << QStringList{"text 'a' size 10 mode 0 [1 0 0 1 0 86]", "text 'b' size 10 mode 0 [1 0 0 1 0 72]"};
        // /F2 maps "b" to nothing, so that glyph comes out as U+FFFD.
        QTest::newRow("glyph without Unicode") << QByteArray("BT /F2 10 Tf (abc) Tj ET")
                                               << QStringList{"text 'a\uFFFDc' size 10 mode 0 [1 0 0 1 0 0]"};
        // The Td offset goes through cm: x = -1 × 20 + 200 = 180, y = 1 × 10 = 10.
        QTest::newRow("text under cm") << QByteArray("q 0 1 -1 0 200 0 cm BT /F1 8 Tf 10 20 Td (x) Tj ET Q")
                                       << QStringList{"text 'x' size 8 mode 0 [0 1 -1 0 180 10]"};
        // Fill mode 2 is nonzero winding and 1 is even-odd. The re operator yields a move, three
        // lines and a closing line back to the start.
        QTest::newRow("rectangle fill") << QByteArray("10 20 30 40 re f")
                                        << QStringList{"path fill 2 stroke 0 [1 0 0 1 0 0] m 10 20, l 40 20, "
                                                       "l 40 60, l 10 60, l 10 20 h"};
        // Segments stay in user space; the cm lands in the object's matrix.
        QTest::newRow("curve stroke under cm") << QByteArray("q 2 0 0 2 5 5 cm 0 0 m 10 10 20 10 30 0 c S Q")
                                               << QStringList{"path fill 0 stroke 1 [2 0 0 2 5 5] m 0 0, c 10 10, "
                                                              "c 20 10, c 30 0"};
        QTest::newRow("B is one object") << QByteArray("0 0 5 5 re B")
                                         << QStringList{"path fill 2 stroke 1 [1 0 0 1 0 0] m 0 0, l 5 0, l 5 5, "
                                                        "l 0 5, l 0 0 h"};
        // The same rectangle filled and then stroked with no state change in between is expected
        // as a single object that both fills and strokes.
        QTest::newRow("f then S of the same path") << QByteArray("0 0 5 5 re f 0 0 5 5 re S")
                                                   << QStringList{"path fill 2 stroke 1 [1 0 0 1 0 0] m 0 0, l 5 0, "
                                                                  "l 5 5, l 0 5, l 0 0 h"};
        // The line-width change between f and S keeps the fill and the stroke as two objects.
        QTest::newRow("f, w, S") << QByteArray("0 0 5 5 re f 2 w 0 0 5 5 re S")
                                 << QStringList{"path fill 2 stroke 0 [1 0 0 1 0 0] m 0 0, l 5 0, l 5 5, l 0 5, l 0 0 h",
                                                "path fill 0 stroke 1 [1 0 0 1 0 0] m 0 0, l 5 0, l 5 5, l 0 5, l 0 0 h"};
        // The path ended by n produces no object. The f* path has no h, so no segment is marked
        // closed.
        QTest::newRow("f* b* and n") << QByteArray("0 0 m 5 0 l 5 5 l f* 0 0 m 1 1 l n 0 0 m 2 0 l 2 2 l h b*")
                                     << QStringList{"path fill 1 stroke 0 [1 0 0 1 0 0] m 0 0, l 5 0, l 5 5",
                                                    "path fill 1 stroke 1 [1 0 0 1 0 0] m 0 0, l 2 0, l 2 2, l 0 0 h"};
        // The form is one object carrying its matrix; the square drawn inside it is not listed.
        QTest::newRow("form lists nothing inside") << QByteArray("q 2 0 0 2 10 10 cm /Fm Do Q 0 0 1 1 re S")
                                                   << QStringList{"form [2 0 0 2 10 10]",
                                                                  "path fill 0 stroke 1 [1 0 0 1 0 0] m 0 0, l 1 0, "
                                                                  "l 1 1, l 0 1, l 0 0 h"};
        QTest::newRow("image XObject") << QByteArray("q 50 0 0 40 10 20 cm /Im Do Q")
                                       << QStringList{"image [50 0 0 40 10 20] 10 20, 60 20, 60 60, 10 60"};
        QTest::newRow("inline image") << QByteArray("q 0 40 -50 0 60 20 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04 EI Q "
                                                    "0 0 1 1 re f")
                                      << QStringList{"image [0 40 -50 0 60 20] 60 20, 60 60, 10 60, 10 20",
                                                     "path fill 2 stroke 0 [1 0 0 1 0 0] m 0 0, l 1 0, l 1 1, l 0 1, "
                                                     "l 0 0 h"};
        // Both the sh operator and the pattern-filled rectangle are expected as shading objects;
        // the rectangle is not listed as a path.
        QTest::newRow("sh and a pattern fill") << QByteArray("/Sh sh /Pattern cs /P scn 0 0 10 10 re f")
                                               << QStringList{"shading", "shading"};
    }
    void constructs()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, objects);
        auto loaded = load(pageWith(content));
        QVERIFY(loaded->page);
        QCOMPARE(describe(loaded->page.get()), objects);
    }

    void coloursWidthsAndDashes()
    {
        // /Half sets fill opacity 0.5, which appears as fill alpha 128; the stroke alpha stays
        // 255.
        auto loaded = load(pageWith("/Half gs 1 0 0 rg 0 0 1 RG 3 w [3 2] 0 d 0 0 5 5 re B"));
        FPDF_PAGEOBJECT path = FPDFPage_GetObject(loaded->page.get(), 0);
        unsigned r = 0, g = 0, b = 0, a = 0;
        QVERIFY(FPDFPageObj_GetFillColor(path, &r, &g, &b, &a));
        QCOMPARE(QList<unsigned>({r, g, b, a}), QList<unsigned>({255, 0, 0, 128}));
        QVERIFY(FPDFPageObj_GetStrokeColor(path, &r, &g, &b, &a));
        QCOMPARE(QList<unsigned>({r, g, b, a}), QList<unsigned>({0, 0, 255, 255}));
        float width = 0;
        QVERIFY(FPDFPageObj_GetStrokeWidth(path, &width));
        QCOMPARE(width, 3.f);
        QCOMPARE(FPDFPageObj_GetDashCount(path), 2);
        QCOMPARE(FPDFPageObj_GetClipPath(path), nullptr);
        // Queries that do not fit the object fail cleanly.
        QCOMPARE(FPDFTextObj_GetFont(path), nullptr);
        QCOMPARE(FPDFTextObj_GetTextRenderMode(path), FPDF_TEXTRENDERMODE_UNKNOWN);
        // The page has exactly one object, so index 1 and index -1 are both out of range.
        QCOMPARE(FPDFPage_GetObject(loaded->page.get(), 1), nullptr);
        QCOMPARE(FPDFPage_GetObject(loaded->page.get(), -1), nullptr);

        auto shaded = load(pageWith("/Sh sh"));
        // A shading object has no fill colour, no draw mode and a segment count of -1.
        QVERIFY(!FPDFPageObj_GetFillColor(FPDFPage_GetObject(shaded->page.get(), 0), &r, &g, &b, &a));
        int fill = 0;
        FPDF_BOOL stroke = 0;
        QVERIFY(!FPDFPath_GetDrawMode(FPDFPage_GetObject(shaded->page.get(), 0), &fill, &stroke));
        QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(shaded->page.get(), 0)), -1);
    }

    void textBounds()
    {
        // Helvetica: ascent 0.718, descent -0.207 as Poppler reads it; "H" is 0.722 em wide.
        auto loaded = load(pageWith("BT /F1 10 Tf 100 200 Td (H) Tj ( ) Tj ET"));
        FPDF_PAGEOBJECT word = FPDFPage_GetObject(loaded->page.get(), 0);
        FS_QUADPOINTSF q{};
        QVERIFY(FPDFPageObj_GetRotatedBounds(word, &q));
        // x2 = 100 + 0.722 × 10 = 107.22, checked as 10722 hundredths. y1 = 200 - 2.07 = 197.93
        // and y3 = 200 + 7.18 = 207.18 fall inside the checked ranges.
        QCOMPARE(q.x1, 100.f);
        QCOMPARE(qRound(q.x2 * 100), 10722);
        QVERIFY(q.y1 < 200 && q.y1 > 197);
        QVERIFY(q.y3 > 206 && q.y3 < 210);
        QCOMPARE(q.x4, q.x1);
        // A lone space is only its origin.
        FPDF_PAGEOBJECT space = FPDFPage_GetObject(loaded->page.get(), 1);
        QVERIFY(FPDFPageObj_GetRotatedBounds(space, &q));
        // The space starts where H's advance ends, at 107.22, so all four corners sit on that
        // point at the baseline.
        QCOMPARE(QList<float>({q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, q.x4, q.y4}),
                 QList<float>({107.22f, 200, 107.22f, 200, 107.22f, 200, 107.22f, 200}));
    }

    void clipsInPageSpace()
    {
        // The clip 10 10 20 20 under a 2× cm spans 20 to 60 in page space. The rectangle after Q
        // is drawn without a clip.
        auto loaded = load(pageWith("q 2 0 0 2 0 0 cm 10 10 20 20 re W n 0 0 5 5 re f Q 0 0 5 5 re f"));
        FPDF_CLIPPATH clip = FPDFPageObj_GetClipPath(FPDFPage_GetObject(loaded->page.get(), 0));
        QVERIFY(clip);
        QCOMPARE(FPDFClipPath_CountPaths(clip), 1);
        // Five segments: a move, three lines and the closing line. Segment 2 is the third corner,
        // (60, 60).
        QCOMPARE(FPDFClipPath_CountPathSegments(clip, 0), 5);
        float x = 0, y = 0;
        QVERIFY(FPDFPathSegment_GetPoint(FPDFClipPath_GetPathSegment(clip, 0, 2), &x, &y));
        QCOMPARE(QPointF(x, y), QPointF(60, 60));
        // Only clip path 0 exists, so asking for path 1 gives null.
        QCOMPARE(FPDFClipPath_GetPathSegment(clip, 1, 0), nullptr);
        QCOMPARE(FPDFPageObj_GetClipPath(FPDFPage_GetObject(loaded->page.get(), 1)), nullptr);
    }

    // Type 3 glyphs are text too (their procedures draw nothing listed).
    void type3Glyphs()
    {
        PdfBuilder pdf;
        // One procedure serves both glyph names, "a" and "b".
        const int proc = pdf.addStream(QByteArray(), "1000 0 0 0 750 750 d1 0 0 750 750 re f");
        const int font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] "
                                 "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /b " + pdfRef(proc) +
                                 " /a " + pdfRef(proc) + " >> /Encoding << /Differences [97 /a /b] >> "
                                 "/FirstChar 97 /LastChar 98 /Widths [1000 1000] >>");
        PdfPage page;
        page.content = "BT /T3 10 Tf 10 10 Td (ab) Tj ET";
        page.resources = "/Font << /T3 " + pdfRef(font) + " >>";
        pdf.addPage(page);
        auto loaded = load(pdf.finish());
        // Both glyphs form one text object with the Tf size 10; the square drawn by the procedure
        // is not listed as a path.
        QCOMPARE(describe(loaded->page.get()), QStringList{QStringLiteral("text 'ab' size 10 mode 0 [1 0 0 1 10 10]")});
    }

    void annotationsListNothing()
    {
        PdfBuilder pdf;
        const int form = addForm(pdf, PdfBox{0, 0, 10, 10}, "0 0 10 10 re f");
        PdfPage page;
        page.content = "0 0 1 1 re f";
        page.annots = {pdfAnnotation(PdfBox{10, 10, 20, 20}, form)};
        pdf.addPage(page);
        auto loaded = load(pdf.finish());
        // Only the page's own rectangle is counted; the annotation's appearance adds no object.
        QCOMPARE(FPDFPage_CountObjects(loaded->page.get()), 1);
    }

    void fonts_data()
    {
        QTest::addColumn<QByteArray>("baseFont");
        QTest::addColumn<QString>("program"); // embedded TrueType, or none
        QTest::addColumn<QByteArray>("descriptorExtra");
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("flags");
        // Flags follow the PDF font descriptor bits: 2 serif, 32 nonsymbolic, 64 italic, 0x40000
        // force bold.
        QTest::newRow("Helvetica-Bold") << QByteArray("Helvetica-Bold") << QString() << QByteArray()
                                        << QByteArray("Helvetica") << 700 << (32 | 0x40000);
        QTest::newRow("Times-Italic") << QByteArray("Times-Italic") << QString() << QByteArray()
                                      << QByteArray("Times") << 400 << (2 | 32 | 64);
        QTest::newRow("embedded Liberation Sans Bold")
            << QByteArray("ABCDEF+LiberationSans-Bold") << liberationFontPath(QStringLiteral("LiberationSans-Bold.ttf"))
            << QByteArray("/FontWeight 700") << QByteArray("Liberation Sans") << 700 << 32;
        // With no /FontWeight in the descriptor, the bold program is expected to report weight
        // 400.
        QTest::newRow("weight from StemV")
            << QByteArray("ABCDEF+LiberationSans-Bold") << liberationFontPath(QStringLiteral("LiberationSans-Bold.ttf"))
            << QByteArray() << QByteArray("Liberation Sans") << 400 << 32;
    }
    void fonts()
    {
        QFETCH(QByteArray, baseFont);
        QFETCH(QString, program);
        QFETCH(QByteArray, descriptorExtra);
        QFETCH(QByteArray, family);
        QFETCH(int, weight);
        QFETCH(int, flags);
        PdfBuilder pdf;
        const int font = program.isEmpty() ? addStandardFont(pdf, baseFont)
                                           : addEmbeddedTrueType(pdf, program, baseFont, 32, descriptorExtra);
        QVERIFY(font > 0);
        PdfPage page;
        page.content = "BT /F1 12 Tf 10 10 Td (Ab) Tj (c) Tj ET";
        page.resources = "/Font << /F1 " + pdfRef(font) + " >>";
        pdf.addPage(page);
        auto loaded = load(pdf.finish());
        QVERIFY(loaded->page);
        FPDF_FONT handle = FPDFTextObj_GetFont(FPDFPage_GetObject(loaded->page.get(), 0));
        QVERIFY(handle);
        // Both Tj operators use the same font dictionary, so both text objects must return the
        // same font handle.
        QCOMPARE(FPDFTextObj_GetFont(FPDFPage_GetObject(loaded->page.get(), 1)), handle); // one per dictionary

        char name[64] = {};
        // A 2-byte buffer is too small for the name and its terminator; the call still returns the
        // full required length and leaves name[0] at 0.
        QCOMPARE(FPDFFont_GetBaseFontName(handle, name, 2), size_t(baseFont.size() + 1)); // too small: nothing copied
        QCOMPARE(name[0], '\0');
        QCOMPARE(FPDFFont_GetBaseFontName(handle, name, sizeof name), size_t(baseFont.size() + 1));
        QCOMPARE(QByteArray(name), baseFont);
        QCOMPARE(FPDFFont_GetFamilyName(handle, name, sizeof name), size_t(family.size() + 1));
        QCOMPARE(QByteArray(name), family);
        QCOMPARE(FPDFFont_GetWeight(handle), weight);
        QCOMPARE(FPDFFont_GetFlags(handle), flags);
        QCOMPARE(FPDFFont_GetIsEmbedded(handle), program.isEmpty() ? 0 : 1);

        size_t size = 0;
        if (program.isEmpty()) {
            // Standard fonts carry no program, so the data query fails and the test ends here.
            QVERIFY(!FPDFFont_GetFontData(handle, nullptr, 0, &size));
            return;
        }
        QFile file(program);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = file.readAll();
        // First queries the size with no buffer, then copies into a buffer of exactly that size;
        // the bytes must match the font file.
        QVERIFY(FPDFFont_GetFontData(handle, nullptr, 0, &size));
        QCOMPARE(size, size_t(expected.size()));
        QByteArray data(qsizetype(size), '\0');
        QVERIFY(FPDFFont_GetFontData(handle, reinterpret_cast<uint8_t*>(data.data()), size, &size));
        QVERIFY(data == expected);
    }

    // Objects beyond 100,000 are counted, not kept; text and points beyond
    // 4 Mi per page make their object fail.
    void keptDataBounds()
    {
        // Counts all 100,001 rectangles, but only indexes 0 to 99,999 return objects.
        auto many = load(pageWith(QByteArray("0 0 1 1 re f\n").repeated(100'001)));
        QCOMPARE(FPDFPage_CountObjects(many->page.get()), 100'001);
        QVERIFY(FPDFPage_GetObject(many->page.get(), 99'999));
        QCOMPARE(FPDFPage_GetObject(many->page.get(), 100'000), nullptr);

        // "a" maps to 32 characters and a rectangle adds 5 points, so the
        // budgets fill with few operators.
        PdfBuilder pdf;
        const int cmap = pdf.addStream(QByteArray(), "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                                     "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <61> <" +
                                                         QByteArray("0041").repeated(32) +
                                                         "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + pdfRef(cmap) + " >>");
        // 4 Mi is 4,194,304. The text needs 131,072 + 1 glyphs, or 4,194,336 characters, and the
        // rectangles need 838,860 + 1, or 838,861 × 5 = 4,194,305 points; each is one unit past
        // its budget.
        const int glyphs = 4 * 1024 * 1024 / 32 + 1;
        const int rectangles = 4 * 1024 * 1024 / 5 + 1;
        PdfPage page;
        // Compresses the multi-megabyte content stream.
        page.flate = true;
        page.resources = "/Font << /F1 " + pdfRef(font) + " >>";
        page.content = "BT /F1 1 Tf (" + QByteArray(glyphs, 'a') + ") Tj (a) Tj ET " +
                       QByteArray("0 0 1 1 re ").repeated(rectangles) + "S 0 0 m 1 1 l S";
        pdf.addPage(page);
        auto large = load(pdf.finish());
        QVERIFY(large->page);
        PdfTextPage textPage(FPDFText_LoadPage(large->page.get()));
        // The oversized text object reports 0 bytes, while the following "(a)" object still yields
        // its 32 characters.
        QCOMPARE(FPDFTextObj_GetText(FPDFPage_GetObject(large->page.get(), 0), textPage.get(), nullptr, 0), 0ul);
        QCOMPARE(textOf(FPDFPage_GetObject(large->page.get(), 1), textPage.get()), QString(32, QLatin1Char('A')));
        // The rectangles' path fails with -1, while the later two-point line keeps its 2 segments.
        QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(large->page.get(), 2)), -1);
        QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(large->page.get(), 3)), 2);
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumObjects)
#include "tst_pdfium_objects.moc"
