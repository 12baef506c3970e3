// Load and save times of label files: a full label (99 texts, 99 barcodes)
// and a label carrying one large embedded image.

#include "document/EtkFile.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace marvolect;

namespace {

// Builds 99 texts in `objects`, each with a CRLF line break and every third one turned by 10
// degrees, and 99 barcodes in `outsideObjects`, so both lists go through the encoder.
EtkDocument fullLabel()
{
    EtkDocument doc = newEtkDocument();
    for (int i = 0; i < 99; ++i) {
        EtkObject text;
        text.x = i % 10;
        text.y = i / 10;
        text.width = 20;
        text.height = 5;
        text.text = QStringLiteral("Zeile %1\r\nzweite Zeile").arg(i);
        text.fontFamily = QStringLiteral("Arial");
        text.angleDeg = i % 3 == 0 ? 10 : 0;
        doc.objects.append(text);
        EtkObject barcode;
        barcode.kind = ObjectKind::Barcode;
        // Cycles the barcode type through 1 to 43 and puts 1 in place of 20, so i = 19 gives type
        // 1 rather than 20.
        const int type = 1 + i % 43;
        barcode.barcodeType = type == 20 ? 1 : type;
        barcode.width = 30;
        barcode.height = 10;
        barcode.text = QStringLiteral("4006381333931");
        // Undrawn objects are written all the same.
        doc.outsideObjects.append(barcode);
    }
    return doc;
}

// Each run encodes `doc` and then decodes those same bytes, summing the two times apart and
// dividing by `runs`. The first error prints it and ends the case with no timing line; the byte
// count shown is that of the last encode.
void measure(const char* name, const EtkDocument& doc, int runs)
{
    QByteArray bytes;
    QString error;
    qint64 save = 0, load = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // `bytes` is passed in again on every run, so decodeEtk always reads the output of this
        // run's encode.
        if (!encodeEtk(doc, bytes, error)) {
            std::printf("%s: %s\n", name, qPrintable(error));
            return;
        }
        save += timer.nsecsElapsed();
        timer.restart();
        EtkDocument back;
        if (!decodeEtk(bytes, back, error)) {
            std::printf("%s: %s\n", name, qPrintable(error));
            return;
        }
        load += timer.nsecsElapsed();
    }
    // Saving includes the verifying read of its own output.
    std::printf("%-28s %10lld bytes: save %9.2f ms, load %9.2f ms\n", name, qlonglong(bytes.size()),
                double(save) / 1e6 / runs, double(load) / 1e6 / runs);
}

} // namespace

int main(int argc, char** argv)
{
    // Set without checking the environment, so an existing QT_QPA_PLATFORM is overridden.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Fewer runs for heavier documents: 200 for the empty label, 20 for the full one and 3 for the
    // 64 MiB image.
    measure("empty label", newEtkDocument(), 200);
    measure("99 texts, 99 barcodes", fullLabel(), 20);

    EtkDocument image = newEtkDocument();
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    graphic.width = graphic.height = 50;
    // 64 MiB of one byte value whose first two bytes are replaced by "BM", so the data opens as a
    // BMP file does.
    graphic.imageData = QByteArray(64 * 1024 * 1024, '\x7f');
    graphic.imageData.replace(0, 2, "BM");
    image.objects.append(graphic);
    // A stored image is carried without being measured again.
    auto source = std::make_shared<EtkSourceRecord>();
    source->object = graphic;
    // The source record keeps a copy of the graphic and a 96-byte body block, and is shared with
    // the object through the shared_ptr.
    source->bodyBlock = QByteArray(96, '\0');
    image.objects[0].source = source;
    measure("64 MiB embedded image", image, 3);
    return 0;
}
