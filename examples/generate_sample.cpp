// Writes the sample label shipped in examples/ with the program's own writer:
//   generate-sample examples/sample.etk

#include "document/EtkFile.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace marvolect;

namespace {

// Sets the current and the stored size to the same values. text() and barcode() start from this,
// so every object of the sample gets its kind, position and size here.
EtkObject box(ObjectKind kind, double x, double y, double width, double height)
{
    EtkObject object;
    object.kind = kind;
    object.x = x;
    object.y = y;
    object.width = object.storedWidth = width;
    object.height = object.storedHeight = height;
    return object;
}

EtkObject text(double x, double y, double width, double height, const QString& content, double heightMm)
{
    EtkObject object = box(ObjectKind::Text, x, y, width, height);
    object.text = content;
    object.fontFamily = QStringLiteral("Arial");
    object.textHeightMm = heightMm;
    object.textFitMode = 1; // fitted into its box, left-aligned
    return object;
}

EtkObject barcode(double x, double y, double width, double height, int type, const QString& data)
{
    EtkObject object = box(ObjectKind::Barcode, x, y, width, height);
    object.barcodeType = type;
    object.text = data;
    object.fontFamily = QStringLiteral("Arial");
    object.barcodeDisplay = 2;
    return object;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the output path, is accepted. Anything else prints the usage and exits
    // with 2, distinct from the 1 of a failed save.
    if (argc != 2) {
        QTextStream(stderr) << "usage: generate-sample OUTPUT.etk\n";
        return 2;
    }

    // Starting from newEtkDocument() keeps that function's label settings; only the format name
    // and the objects are set below.
    EtkDocument document = newEtkDocument();
    document.formatName = QStringLiteral("Versandetikett 100 × 60 mm");

    EtkObject title = text(5, 3, 90, 8, QStringLiteral("Marvolect Vyx Versand"), 6);
    title.bold = true;

    EtkObject serial = text(5, 11, 40, 6, QStringLiteral("Nr. 0001"), 4.5);
    serial.dataMode = 1; // counter over the four digits
    EtkCounter counter;
    counter.counterLength = 4;
    counter.counterStart = 5;
    serial.counter = counter;

    EtkObject frame = box(ObjectKind::Shape, 1, 1, 98, 58);
    frame.shapeType = 0;
    frame.strokeMm = 0.4;
    frame.cornerRadiusMm = 2;

    // The objects go into the file in this order, with the frame last.
    document.objects = {
        title,
        serial,
        barcode(5, 19, 60, 16, 21, QStringLiteral("MV-2026-0001")), // Code 128
        barcode(5, 38, 42, 19, 1, QStringLiteral("4006381333931")), // EAN-13
        barcode(70, 19, 25, 25, 26, QStringLiteral("https://example.org/label/0001")), // QR code
        frame,
    };

    QString error;
    // fromLocal8Bit turns the argument into a path using the system's encoding. On failure,
    // saveEtk's message goes to stderr and the exit code is 1.
    if (!saveEtk(QString::fromLocal8Bit(argv[1]), document, error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
