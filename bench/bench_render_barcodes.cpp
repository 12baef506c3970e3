// Labels per second: a 100 × 60 mm label with 10 barcodes of mixed types and
// 10 texts, and a label whose fitted text is one word of a million
// characters, each prepared and painted into a 300-dpi image.

#include "document/EtkDocument.h"
#include "render/LabelRenderer.h"

#include "bench_main.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace marvolect;

namespace {

EtkDocument mixedLabel()
{
    EtkDocument document = newEtkDocument();
    struct Code
    {
        int type;
        const char* text;
        int display;
    };
    // Each entry gives a barcode type, its content and a display setting; the contents include a
    // line break, a URL and bracketed groups.
    const Code codes[10] = {
        {1, "400638133393", 2},
        {21, "MV-2026-000123", 2},
        {26, "https://example.com/label/000123", 0},
        {25, "Charge 4711\r\nMHD 2027-01-31", 2},
        {28, "PDF417 Etikett 000123", 0},
        {17, "(01)04006381333931(10)ABC123", 2},
        {8, "12345678", 2},
        {3, "01234567890", 2},
        {30, "Aztec 000123", 0},
        {6, "CODE39-123", 1},
    };
    // Objects sit 19.5 mm apart, five to a row, 18 mm wide, leaving 1.5 mm gaps. For example, i =
    // 7 puts its barcode at x 41, y 22 and its text at y 51.
    for (int i = 0; i < 10; ++i) {
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.barcodeType = codes[i].type;
        barcode.text = QString::fromUtf8(codes[i].text);
        barcode.barcodeDisplay = codes[i].display;
        barcode.barcodeRenderingMode = 0;
        barcode.fontFamily = QStringLiteral("Liberation Sans");
        barcode.x = 2 + (i % 5) * 19.5;
        barcode.y = 2 + (i / 5) * 20;
        barcode.width = barcode.storedWidth = 18;
        barcode.height = barcode.storedHeight = 16;
        document.objects.append(barcode);

        EtkObject text;
        text.kind = ObjectKind::Text;
        // Each text has a line break and non-ASCII characters, so layout handles two lines and
        // characters outside Latin-1.
        text.text = QStringLiteral("Artikel %1 – Größe M\nLos %2").arg(i + 1).arg(1000 + i);
        text.fontFamily = QStringLiteral("Liberation Sans");
        text.textFitMode = 0;
        text.textHeightMm = 3;
        text.x = 2 + (i % 5) * 19.5;
        text.y = 43 + (i / 5) * 8;
        text.width = text.storedWidth = 18;
        text.height = text.storedHeight = 7;
        document.objects.append(text);
    }
    return document;
}

EtkDocument longWordLabel()
{
    EtkDocument document = newEtkDocument();
    EtkObject text;
    text.kind = ObjectKind::Text;
    // The million characters contain no space, so the layout finds nowhere to break the word
    // within its 20 x 5 mm box.
    text.text = QString(1000000, u'x');
    text.fontFamily = QStringLiteral("Liberation Sans");
    text.textFitMode = 0;
    text.textHeightMm = 3;
    text.x = text.y = 2;
    text.width = text.storedWidth = 20;
    text.height = text.storedHeight = 5;
    document.objects.append(text);
    return document;
}

void prepareAndPaint(benchmark::State& state, const EtkDocument& document)
{
    // At 300 dpi there are about 11.81 px per mm, so a 100 mm page becomes qRound(1181.1) = 1181
    // px.
    const double pxPerMm = 300 / 25.4;
    QImage image(qRound(document.pageWidth * pxPerMm), qRound(document.pageHeight * pxPerMm), QImage::Format_RGB32);
    for (auto _ : state) {
        // The renderer is built and prepared on every iteration, so each measured label includes
        // its preparation and not only its painting.
        LabelRenderer renderer(document);
        QString error;
        if (!renderer.prepare(error, LabelRenderer::Print)) {
            state.SkipWithError(error.toStdString());
            // Breaking after SkipWithError stops the loop at the first failed preparation.
            break;
        }
        // Each label starts on a white image, so the previous iteration's painting is never drawn
        // over.
        image.fill(Qt::white);
        QPainter painter(&image);
        // The scale lets the renderer paint in millimetres while pixels land at 300 dpi.
        painter.scale(pxPerMm, pxPerMm);
        renderer.paint(painter, true);
        painter.end();
        // Ending the painter first finishes the drawing, and DoNotOptimize keeps the painted
        // pixels from being discarded as unused.
        benchmark::DoNotOptimize(image.constBits());
    }
    // kIsRate divides the iteration count by the elapsed time, which gives labels per second.
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void mixedBarcodes(benchmark::State& state)
{
    prepareAndPaint(state, mixedLabel());
}

void millionCharacterWord(benchmark::State& state)
{
    prepareAndPaint(state, longWordLabel());
}

BENCHMARK(mixedBarcodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(millionCharacterWord)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

MARVOLECT_GUI_BENCHMARK_MAIN()
