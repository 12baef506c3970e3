/*
 * PDFs built from code for the import limit tests, each made small on disk but heavy to parse or
 * render. Each helper places its payload in one kind of object (form XObject, font program, image,
 * Type 3 glyph, annotation appearance, tiling pattern) and has one page use it. pdfBombs() names
 * each document and says whether it should load. Several entries are pairs on either side of one
 * limit, so a limit that moves shows up in one of them.
 */
#pragma once
// Small generated PDFs that each hit one hard limit of libpdfium.so (or stay
// just inside it): shared by the limit tests and the limit benchmark.

#include "../pdf_fixtures.h"

namespace marvolect::testing {

// One named document together with the result the limit tests expect for it.
struct PdfBomb
{
    const char* name;
    QByteArray bytes;
    // false means loading or rendering should fail at a limit.
    bool loads; // the page stays within the limits
};

inline constexpr qsizetype kMiB = 1024 * 1024;

// Every helper builds its page through this function, so each page content stream is written with
// flate set.
inline PdfPage flatePage(const QByteArray& content, const QByteArray& resources = {})
{
    PdfPage page;
    page.content = content;
    page.flate = true;
    page.resources = resources;
    return page;
}

inline QByteArray onePage(const QByteArray& content)
{
    return pdfDocument({flatePage(content)});
}

// A page whose resources name `count` form XObjects of `content` each.
inline QByteArray withForms(int count, const QByteArray& content, const QByteArray& pageContent)
{
    PdfBuilder pdf;
    QByteArray names;
    for (int i = 0; i < count; ++i) {
        const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", content, true);
        // For example, count 2 gives "/F0 <ref> /F1 <ref> " inside the /XObject dictionary.
        names += "/F" + QByteArray::number(i) + " " + pdfRef(form) + " ";
    }
    pdf.addPage(flatePage(pageContent, "/XObject << " + names + ">>"));
    return pdf.finish();
}

// A TrueType font whose embedded program is `bytes` zero bytes. /Length1 declares that length, and
// the page shows one glyph so the program is loaded.
inline QByteArray withFontProgram(qsizetype bytes)
{
    PdfBuilder pdf;
    const int program = pdf.addStream("/Length1 " + QByteArray::number(bytes), QByteArray(bytes, '\0'), true);
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1000 1000] "
                                   "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " +
                                   pdfRef(program) + " >>");
    const int font = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 32 /LastChar 32 "
                             "/Widths [500] /FontDescriptor " +
                             pdfRef(descriptor) + " >>");
    pdf.addPage(flatePage("BT /F1 12 Tf 10 10 Td (A) Tj ET", "/Font << /F1 " + pdfRef(font) + " >>"));
    return pdf.finish();
}

// Only 1000 bytes of data are stored, so any limit is reached from the declared size alone. 20000
// × 20000 = 400,000,000 pixels is above 2^28 = 268,435,456, and 16384 × 16384 equals 2^28 exactly.
inline QByteArray withImage(int width, int height)
{
    PdfBuilder pdf;
    const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) +
                                        " /Height " + QByteArray::number(height) +
                                        " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                    QByteArray(1000, '\x80'), true);
    // The image is drawn scaled into a 100 × 100 square.
    pdf.addPage(flatePage("q 100 0 0 100 10 10 cm /Im Do Q", "/XObject << /Im " + pdfRef(image) + " >>"));
    return pdf.finish();
}

// A Type 3 font whose one glyph runs `operators` operators, shown `glyphs` times.
inline QByteArray withType3(int operators, int glyphs)
{
    PdfBuilder pdf;
    // After d1, each "n" ends a path without painting it: the operator is cheap but is still
    // counted. For example, withType3(1'000'000, 11) shows the glyph 11 times, for 11 million
    // operators.
    const int proc = pdf.addStream(QByteArray(), "1000 0 0 0 750 750 d1 " + QByteArray("n\n").repeated(operators), true);
    const int font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
                             "/CharProcs << /a " + pdfRef(proc) + " >> /Encoding << /Differences [97 /a] >> "
                             "/FirstChar 97 /LastChar 97 /Widths [1000] >>");
    pdf.addPage(flatePage("BT /T3 12 Tf 10 10 Td (" + QByteArray(glyphs, 'a') + ") Tj ET",
                         "/Font << /T3 " + pdfRef(font) + " >>"));
    return pdf.finish();
}

inline QByteArray withAppearance(const QByteArray& content)
{
    PdfBuilder pdf;
    // The payload is the annotation's appearance stream, so the page has no content of its own.
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", content, true);
    PdfPage page;
    page.annots = {pdfAnnotation(PdfBox{10, 10, 20, 20}, form)};
    pdf.addPage(page);
    return pdf.finish();
}

inline QByteArray withTilingPattern(const QByteArray& content)
{
    PdfBuilder pdf;
    const int pattern = pdf.addStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                      "/YStep 10 /Resources << >>",
                                      content, true);
    // The pattern is painted by filling a 100 × 100 rectangle with it.
    pdf.addPage(flatePage("/Pattern cs /P scn 0 0 100 100 re f", "/Pattern << /P " + pdfRef(pattern) + " >>"));
    return pdf.finish();
}

// Forms nested `depth` deep, each painting the next `fanOut` times: a few
// kilobytes that paint the innermost rectangle fanOut^depth times.
inline QByteArray withNestedForms(int depth, int fanOut)
{
    PdfBuilder pdf;
    // The loop wraps depth − 1 more forms around this one. The page's own fanOut calls add the
    // last factor, so depth 4 with fan-out 10 paints the rectangle 10^4 = 10,000 times, and depth
    // 9 paints it 10^9 times.
    int inner = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 1 re f", true);
    for (int level = 1; level < depth; ++level) {
        inner = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F " +
                                  pdfRef(inner) + " >> >>",
                              QByteArray("/F Do\n").repeated(fanOut), true);
    }
    pdf.addPage(flatePage(QByteArray("/F Do\n").repeated(fanOut), "/XObject << /F " + pdfRef(inner) + " >>"));
    return pdf.finish();
}

inline QList<PdfBomb> pdfBombs()
{
    // One 33 MiB buffer of spaces fills three entries that each go just above 32 MiB.
    const QByteArray spaces = QByteArray(33 * kMiB, ' ');
    return {
        {"3 million q", onePage(QByteArray("q\n").repeated(3'000'000)), false},
        {"512 nested q", onePage(QByteArray("q\n").repeated(510) + "0 0 10 10 re f"), true},
        {"content above 32 MiB", onePage(spaces + "0 0 10 10 re f"), false},
        {"forms above 64 MiB together", withForms(3, QByteArray(24 * kMiB, ' '), "/F0 Do"), false},
        {"forms of 60 MiB together", withForms(3, QByteArray(20 * kMiB, ' '), "/F0 Do"), true},
        {"forms run 11 million operators",
         withForms(1, QByteArray("n\n").repeated(1'000'000), QByteArray("/F0 Do\n").repeated(11)), false},
        {"forms nested 9 deep, each painting the next 10 times", withNestedForms(9, 10), false},
        {"forms nested 4 deep, each painting the next 10 times", withNestedForms(4, 10), true},
        {"a path of 2 million rectangles", onePage(QByteArray("0 0 1 1 re\n").repeated(2'000'000) + "f"), false},
        {"glyph procedures run 11 million operators", withType3(1'000'000, 11), false},
        {"font program above 32 MiB", withFontProgram(33 * kMiB), false},
        {"image above 2^28 pixels", withImage(20000, 20000), false},
        {"image of 2^28 pixels", withImage(16384, 16384), true},
        {"inline image above 2^28 pixels",
         onePage("q 10 0 0 10 0 0 cm BI /W 20000 /H 20000 /CS /G /BPC 8 ID \x80\x80\x80 EI Q"), false},
        {"appearance above 32 MiB", withAppearance(spaces), false},
        {"tiling pattern above 32 MiB", withTilingPattern(spaces), false},
    };
}

} // namespace marvolect::testing
