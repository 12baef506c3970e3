// Writes PDFs of the tests' PDF writer as a seed corpus for fuzz_pdf_page:
//   seed-pdfs FOLDER

#include "pdf_fixtures.h"

#include <QCoreApplication>

using namespace marvolect::testing;

namespace {

// Builds a PDF of two identical pages sharing one content stream. Each page has an 8×8 black gray
// image, a form XObject, two standard fonts and an annotation showing that form, so one seed
// reaches the image, form, font and annotation handling of the import. rotate and flate set the
// page's rotation and the compression of its stream.
QByteArray page(const QByteArray& content, int rotate = 0, bool flate = false)
{
    PdfBuilder pdf;
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(Qt::black);
    const int picture = addGrayImage(pdf, image);
    const int form = addForm(pdf, {0, 0, 50, 50}, "0 0 10 10 re f");
    PdfPage out;
    out.mediaBox = {0, 0, 200, 100};
    out.rotate = rotate;
    out.flate = flate;
    out.content = content;
    out.resources = "/Font << /F1 " + pdfRef(addStandardFont(pdf, "Helvetica")) + " /F2 " +
                    pdfRef(addStandardFont(pdf, "Times-BoldItalic")) + " >> /XObject << /Im1 " + pdfRef(picture) +
                    " /Fm1 " + pdfRef(form) + " >>";
    out.annots.append(pdfAnnotation({0, 0, 20, 20}, form));
    pdf.addPage(out);
    pdf.addPage(out);
    return pdf.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Three content streams. words draws two text runs, plus a third turned by the 0 1 -1 0 text
    // matrix. shapes fills and strokes rectangles and a closed path, then draws the image under a
    // scaling cm and the form.
    const QByteArray words = "BT /F1 10 Tf 20 50 Td (Hello) Tj ET BT /F1 10 Tf 45.56 50 Td (World) Tj ET "
                             "BT /F2 12 Tf 0 1 -1 0 150 10 Tm (Up) Tj ET\n";
    const QByteArray shapes = "1 0 0 rg 10 10 30 20 re 50 10 30 20 re f 2 w 0 0 1 RG 100 10 30 20 re S "
                              "10 60 m 40 60 l 40 90 l 10 90 l h f q 40 0 0 30 120 50 cm /Im1 Do Q /Fm1 Do\n";
    // clips nests three clipping paths (W n) around the words and the shapes, so clip handling
    // runs over both kinds of content.
    const QByteArray clips = "0 0 200 100 re W n 5 5 150 90 re W n " + words + "0 0 m 200 0 l 100 100 l h W n " + shapes;
    const std::pair<const char*, QByteArray> seeds[] = {
        {"words.pdf", page(words)},
        {"shapes.pdf", page(shapes, 90)},
        {"clips.pdf", page(clips, 270, true)},
        {"empty.pdf", pdfWithPageCount(1)},
    };
    // Any file that cannot be opened or fully written ends the program with 1.
    for (const auto& [name, bytes] : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
