#pragma once
// A small PDF writer for the tests: numbered objects, content streams (plain or
// flate), pages with media and crop boxes, /Rotate and annotations, standard
// and embedded TrueType fonts, gray images, and a cross-reference table.
// Object bodies are written as given, so a test can build any construct,
// broken ones included.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QString>

#include <optional>

namespace marvolect::testing {

inline constexpr double kPointsPerMm = 72 / 25.4;

// FlateDecode data: qCompress's zlib stream without its 4-byte length prefix.
inline QByteArray pdfFlate(const QByteArray& data)
{
    return qCompress(data, 1).mid(4);
}

inline QByteArray pdfReal(double value)
{
    return QByteArray::number(value, 'f', 4);
}

inline QByteArray pdfRef(int object)
{
    return QByteArray::number(object) + " 0 R";
}

struct PdfBox
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 595.28;
    double y2 = 841.89;

    QByteArray array() const { return "[" + pdfReal(x1) + " " + pdfReal(y1) + " " + pdfReal(x2) + " " + pdfReal(y2) + "]"; }
};

struct PdfPage
{
    PdfBox mediaBox;
    std::optional<PdfBox> cropBox;
    int rotate = 0;
    QByteArray content;
    bool flate = false;
    QByteArray resources;      // the entries of the /Resources dictionary
    QList<QByteArray> annots;  // annotation dictionaries (entries only)
    QByteArray extra;          // further entries of the page dictionary
};

class PdfBuilder
{
public:
    int reserve()
    {
        m_objects.append(QByteArray());
        return int(m_objects.size());
    }
    void set(int object, const QByteArray& body) { m_objects[object - 1] = body; }
    int add(const QByteArray& body)
    {
        const int object = reserve();
        set(object, body);
        return object;
    }
    // `dict` holds the dictionary's entries; /Length (and /Filter) are added.
    int addStream(const QByteArray& dict, const QByteArray& data, bool flate = false)
    {
        const QByteArray bytes = flate ? pdfFlate(data) : data;
        return add("<< " + dict + (flate ? " /Filter /FlateDecode" : "") + " /Length " +
                   QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream");
    }

    int addPage(const PdfPage& page)
    {
        const int contents = addStream(QByteArray(), page.content, page.flate);
        QByteArray annots;
        for (const QByteArray& annot : page.annots)
            annots += pdfRef(add("<< /Type /Annot " + annot + " >>")) + " ";
        QByteArray dict = "<< /Type /Page /Parent " + pdfRef(pagesObject()) + " /MediaBox " + page.mediaBox.array();
        if (page.cropBox)
            dict += " /CropBox " + page.cropBox->array();
        if (page.rotate != 0)
            dict += " /Rotate " + QByteArray::number(page.rotate);
        dict += " /Resources << " + page.resources + " >> /Contents " + pdfRef(contents);
        if (!annots.isEmpty())
            dict += " /Annots [" + annots + "]";
        dict += " " + page.extra + " >>";
        const int object = add(dict);
        m_pages.append(object);
        return object;
    }

    // The root of the page tree, for a test that builds the tree itself.
    int pagesRoot() { return pagesObject(); }

    // The whole file: catalog, page tree, objects and cross-reference table.
    // `pagesRoot` replaces the root node of the page tree made from the pages added.
    QByteArray finish(const QByteArray& pagesRoot = {})
    {
        QByteArray kids;
        for (int page : m_pages)
            kids += pdfRef(page) + " ";
        set(pagesObject(), pagesRoot.isEmpty() ? "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                                      QByteArray::number(m_pages.size()) + " >>"
                                                : pagesRoot);
        const int catalog = add("<< /Type /Catalog /Pages " + pdfRef(pagesObject()) + " >>");

        QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root " + pdfRef(catalog) +
               " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    int pagesObject()
    {
        if (m_pagesObject == 0)
            m_pagesObject = reserve();
        return m_pagesObject;
    }

    QList<QByteArray> m_objects;
    QList<int> m_pages;
    int m_pagesObject = 0;
};

// A document of one page per entry.
inline QByteArray pdfDocument(const QList<PdfPage>& pages)
{
    PdfBuilder pdf;
    for (const PdfPage& page : pages)
        pdf.addPage(page);
    return pdf.finish();
}

// A document of `count` empty A4 pages.
inline QByteArray pdfWithPageCount(int count)
{
    return pdfDocument(QList<PdfPage>(count, PdfPage{}));
}

// One of the 14 standard fonts, WinAnsi-encoded.
inline int addStandardFont(PdfBuilder& pdf, const QByteArray& baseFont)
{
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding >>");
}

// Debian 13 ships Liberation 2 (fonts-liberation2 is a transitional name) here.
inline QString liberationFontPath(const QString& file)
{
    return QStringLiteral("/usr/share/fonts/truetype/liberation/") + file;
}

// A TrueType font embedded whole (WinAnsi codes 32..255), its widths measured
// with QRawFont. `baseFont` may carry a subset prefix ("ABCDEF+…"). Returns 0
// when the font file cannot be read.
inline int addEmbeddedTrueType(PdfBuilder& pdf, const QString& path, const QByteArray& baseFont, int flags = 32,
                               const QByteArray& descriptorExtra = QByteArray())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray program = file.readAll();
    const QRawFont raw(program, 1000);
    if (!raw.isValid())
        return 0;
    QByteArray widths;
    for (int code = 32; code <= 255; ++code) {
        const QString ch = QString::fromLatin1(QByteArray(1, char(code)));
        const QList<quint32> glyphs = raw.glyphIndexesForString(ch);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        widths += QByteArray::number(advances.isEmpty() ? 0 : qRound(advances.first().x())) + " ";
    }
    const int fontFile = pdf.addStream("/Length1 " + QByteArray::number(program.size()), program, true);
    const QRectF box = raw.boundingRect(raw.glyphIndexesForString(QStringLiteral("H")).value(0));
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " +
                                   QByteArray::number(flags) + " /FontBBox [-600 -300 2000 1000] /ItalicAngle 0 /Ascent " +
                                   QByteArray::number(qRound(raw.ascent())) + " /Descent " +
                                   QByteArray::number(-qRound(raw.descent())) + " /CapHeight " +
                                   QByteArray::number(qRound(-box.top())) + " /StemV 80 /FontFile2 " +
                                   pdfRef(fontFile) + " " + descriptorExtra + " >>");
    return pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont +
                   " /FirstChar 32 /LastChar 255 /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor " +
                   pdfRef(descriptor) + " >>");
}

// An 8-bit DeviceGray image XObject of `image` (converted to Grayscale8).
inline int addGrayImage(PdfBuilder& pdf, const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray samples;
    for (int y = 0; y < gray.height(); ++y)
        samples.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    return pdf.addStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(gray.width()) + " /Height " +
                             QByteArray::number(gray.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                         samples, true);
}

// A form XObject (usable as an annotation appearance) over `box`.
inline int addForm(PdfBuilder& pdf, const PdfBox& box, const QByteArray& content, const QByteArray& resources = {})
{
    return pdf.addStream("/Type /XObject /Subtype /Form /BBox " + box.array() + " /Resources << " + resources + " >>",
                         content);
}

// The entries of a square annotation over `box` whose normal appearance is `form`.
inline QByteArray pdfAnnotation(const PdfBox& box, int form)
{
    return "/Subtype /Square /F 4 /Rect " + box.array() + " /AP << /N " + pdfRef(form) + " >>";
}

} // namespace marvolect::testing
