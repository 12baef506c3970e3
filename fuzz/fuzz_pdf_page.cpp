// Feeds arbitrary bytes as a PDF file to the PDF import: open, then read the
// content of up to three pages. Nothing may crash, hang or leak; refusals are
// the PdfFailure messages.

#include "pdfimport/PdfContent.h"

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
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    try {
        const marvolect::PdfFile pdf(path);
        for (int page = 0; page < std::min(pdf.pageCount(), 3); ++page) {
            try {
                pdf.content(page);
            } catch (const marvolect::PdfFailure&) {
            }
        }
    } catch (const marvolect::PdfFailure&) {
    }
    return 0;
}
