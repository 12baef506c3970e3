// Feeds arbitrary bytes as a PDF file to the PDF import: open, then read the
// content of up to three pages, find vector barcodes and lay the page out.
// Nothing may crash, hang or leak; refusals are the PdfFailure messages.

#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/PdfContent.h"
#include "pdfimport/PdfLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The engine is loaded from the program's folder.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.pdf"));
    {
        // A fresh file each time: truncating and rewriting one makes the
        // file system flush it on close, and the waits then dominate.
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    try {
        const marvolect::PdfFile pdf(path);
        for (int page = 0; page < std::min(pdf.pageCount(), 3); ++page) {
            try {
                // Recognition and layout as the editable import runs them
                // (the gray rendering and its scan are too slow per input).
                marvolect::PdfPage content = pdf.content(page);
                const std::vector<marvolect::PdfBarcode> barcodes = marvolect::recognizeVectorBarcodes(content);
                marvolect::EtkDocument document = marvolect::newEtkDocument();
                marvolect::layoutObjects(document, content, barcodes);
            } catch (const marvolect::PdfFailure&) {
            }
        }
    } catch (const marvolect::PdfFailure&) {
    }
    return 0;
}
