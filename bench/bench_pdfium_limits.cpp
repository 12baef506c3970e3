// How long FPDF_LoadPage of libpdfium.so takes to refuse each generated bomb
// (or to load the pages just inside the limits); the goal is about two
// seconds at most, in an optimised build without sanitizers.

#include "../tests/pdfimport/engine/pdf_bombs.h"
#include "PdfiumAbi.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace marvolect::testing;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FPDF_InitLibrary();
    for (const PdfBomb& bomb : pdfBombs()) {
        FPDF_DOCUMENT document = FPDF_LoadMemDocument(bomb.bytes.constData(), int(bomb.bytes.size()), nullptr);
        QElapsedTimer timer;
        timer.start();
        FPDF_PAGE page = document != nullptr ? FPDF_LoadPage(document, 0) : nullptr;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%-44s %8lld bytes: %9.1f ms, %s\n", bomb.name, qlonglong(bomb.bytes.size()), ms,
                    page != nullptr ? "loaded" : "refused");
        if (page != nullptr)
            FPDF_ClosePage(page);
        if (document != nullptr)
            FPDF_CloseDocument(document);
    }
    FPDF_DestroyLibrary();
    return 0;
}
