// The label printers people own, through Debian's own drivers on a private
// cupsd: a DYMO LabelWriter and a Brother QL. Their driver file is what the
// queue sends, and the device raster, decoded here, holds the label at its
// size with a barcode that reads.

#include "code_reading.h"
#include "cups_fixtures.h"
#include "document/EtkFile.h"
#include "print_fixtures.h"
#include "run_program.h"
#include "test_files.h"
#include "testmain.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

constexpr double kDotsPerMm = 300 / 25.4;

using Run = ProgramRun;

Run runProgramWith(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARVOLECT_EXECUTABLE), arguments);
    return finishProgram(process);
}

// Rows of dots (1 = black, first dot in the high bit) as a white image
// with black dots; rows shorter than the widest are white to the right.
QImage dotImage(const QList<QByteArray>& rows)
{
    qsizetype width = 0;
    for (const QByteArray& row : rows)
        width = std::max(width, row.size() * 8);
    QImage image(int(width), int(rows.size()), QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        const QByteArray& row = rows.at(y);
        for (int x = 0; x < row.size() * 8; ++x) {
            if (uchar(row.at(x / 8)) & (0x80 >> (x % 8)))
                line[x] = 0;
        }
    }
    return image;
}

// A device stream read command by command: the rows of dots gathered so
// far and the labels they ended. Both printers' decoders run on it.
struct RasterStream
{
    const QByteArray& bytes;
    QList<QImage>& labels;
    QString& error;
    qsizetype i = 0;
    QList<QByteArray> rows;

    // Whether `count` more bytes follow; else says where the stream ends.
    bool need(qsizetype count)
    {
        if (i + count <= bytes.size())
            return true;
        error = QStringLiteral("stream ends inside a command at %1").arg(i);
        return false;
    }

    void endLabel()
    {
        labels.append(dotImage(rows));
        rows.clear();
    }

    bool unexpected(uchar c)
    {
        error = QStringLiteral("unexpected byte 0x%1 at %2").arg(int(c), 0, 16).arg(i - 1);
        return false;
    }
};

// Hands every command byte of `bytes` to `command`, which takes its
// arguments from the stream and returns false on a fault; every row must
// belong to a label that ended.
template<typename Command>
bool decodeRaster(const QByteArray& bytes, QList<QImage>& labels, QString& error, Command command)
{
    RasterStream stream{bytes, labels, error, 0, {}};
    while (stream.i < bytes.size()) {
        if (!command(stream, uchar(bytes.at(stream.i++))))
            return false;
    }
    if (!stream.rows.isEmpty())
        error = QStringLiteral("lines after the last label");
    return stream.rows.isEmpty();
}

// A LabelWriter stream: ESC commands, SYN lines of "bytes per line" bytes
// and ETB lines in runs (high bit black, low bits run length - 1), each
// shifted right by the dot tab; ESC E or ESC G ends a label.
bool decodeLabelWriter(const QByteArray& bytes, QList<QImage>& labels, QString& error)
{
    int perLine = 0;
    int tab = 0;
    return decodeRaster(bytes, labels, error, [&](RasterStream& stream, uchar c) {
        qsizetype& i = stream.i;
        if (c == 0x1b) {
            if (!stream.need(1))
                return false;
            const char command = bytes.at(i);
            if (command == 0x1b) // the synchronising run of ESC
                return true;
            ++i;
            int arguments = 0;
            switch (command) {
            case 'B': // dot tab
            case 'D': // bytes per line
                if (!stream.need(1))
                    return false;
                (command == 'B' ? tab : perLine) = uchar(bytes.at(i));
                arguments = 1;
                break;
            case 'f': // '1', lines to skip
                if (!stream.need(2))
                    return false;
                stream.rows.append(QList<QByteArray>(uchar(bytes.at(i + 1)), QByteArray()));
                arguments = 2;
                break;
            case 'L': // label length
            case 'Q': // top of form
                arguments = 2;
                break;
            case 'E': // form feed (after the short one of the last label)
            case 'G': // short form feed
                if (!stream.rows.isEmpty())
                    stream.endLabel();
                break;
            case 'A': // status request
            case '@': // reset
            case 'h': // 300 x 300 dpi
            case 'i': // 300 x 600 dpi
            case 'c': // densities
            case 'd':
            case 'e':
            case 'g':
                break;
            default:
                error = QStringLiteral("unknown command ESC 0x%1 at %2").arg(int(uchar(command)), 0, 16).arg(i - 1);
                return false;
            }
            if (!stream.need(arguments))
                return false;
            i += arguments;
        } else if (c == 0x16) {
            if (!stream.need(perLine))
                return false;
            stream.rows.append(QByteArray(tab, '\0') + bytes.mid(i, perLine));
            i += perLine;
        } else if (c == 0x17) {
            QByteArray row(tab + perLine, '\0');
            int dot = tab * 8;
            while (dot < (tab + perLine) * 8) {
                if (!stream.need(1))
                    return false;
                const uchar run = uchar(bytes.at(i++));
                for (int n = 0; n <= (run & 0x7f); ++n, ++dot) {
                    if ((run & 0x80) && dot / 8 < row.size())
                        row[dot / 8] = char(uchar(row.at(dot / 8)) | (0x80 >> (dot % 8)));
                }
            }
            stream.rows.append(row);
        } else {
            return stream.unexpected(c);
        }
        return true;
    });
}

// PackBits: a count n < 128 copies n + 1 bytes, n > 128 repeats the next
// byte 257 - n times.
QByteArray unpackBits(const QByteArray& packed)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < packed.size();) {
        const int n = qint8(packed.at(i++));
        if (n >= 0) {
            bytes += packed.mid(i, n + 1);
            i += n + 1;
        } else if (n != -128 && i < packed.size()) {
            bytes += QByteArray(1 - n, packed.at(i++));
        }
    }
    return bytes;
}

// A Brother QL stream: invalidate bytes, ESC @, ESC i commands, 'M'
// (compression), raster lines 'g' 0 n with n bytes (PackBits when
// compressed), 'Z' blank lines; FF or SUB ends a label.
bool decodeQl(const QByteArray& bytes, QList<QImage>& labels, QString& error)
{
    bool packed = false;
    return decodeRaster(bytes, labels, error, [&](RasterStream& stream, uchar c) {
        qsizetype& i = stream.i;
        if (c == 0x00)
            return true;
        if (c == 0x1b) {
            if (!stream.need(1))
                return false;
            const char command = bytes.at(i++);
            if (command == '@')
                return true;
            if (command != 'i' || !stream.need(1)) {
                error = QStringLiteral("unknown command ESC 0x%1 at %2").arg(int(uchar(command)), 0, 16).arg(i - 2);
                return false;
            }
            const char sub = bytes.at(i++);
            static const QHash<char, int> lengths{{'z', 10}, {'M', 1}, {'K', 1}, {'A', 1},
                                                  {'d', 2},  {'a', 1}, {'S', 0}, {'U', 15}};
            if (!lengths.contains(sub)) {
                error = QStringLiteral("unknown command ESC i 0x%1 at %2").arg(int(uchar(sub)), 0, 16).arg(i - 3);
                return false;
            }
            if (!stream.need(lengths.value(sub)))
                return false;
            i += lengths.value(sub);
        } else if (c == 'M') {
            if (!stream.need(1))
                return false;
            packed = bytes.at(i++) == 0x02;
        } else if (c == 'g') {
            if (!stream.need(2))
                return false;
            const int length = uchar(bytes.at(i + 1));
            i += 2;
            if (!stream.need(length))
                return false;
            const QByteArray data = bytes.mid(i, length);
            stream.rows.append(packed ? unpackBits(data) : data);
            i += length;
        } else if (c == 'Z') {
            stream.rows.append(QByteArray());
        } else if (c == 0x0c || c == 0x1a) {
            stream.endLabel();
        } else {
            return stream.unexpected(c);
        }
        return true;
    });
}

// The box around the dark dots of an image.
QRect inkBox(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (line[x] < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The value of the barcode; a white border gives a symbol at the edge of
// the print head its quiet zone.
QString readCode(const QImage& image)
{
    QImage gray(image.width() + 80, image.height() + 80, QImage::Format_Grayscale8);
    gray.fill(255);
    QPainter(&gray).drawImage(40, 40, image.convertToFormat(QImage::Format_Grayscale8));
    return barcodeText(gray);
}

} // namespace

class TestLabelPrinters : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_dir;
    QString m_label;
    QImage m_reference; // the label's own PDF at 300 dpi

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        QVERIFY2(m_server.addQueue(QStringLiteral("labelwriter"), QStringLiteral("dymo:0/cups/model/lw450dl.ppd"),
                                   {QStringLiteral("-o"), QStringLiteral("PageSize=w79h252")}, error),
                 qPrintable(error));
        QVERIFY2(m_server.addQueue(QStringLiteral("ql"),
                                   QStringLiteral("ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd"),
                                   {QStringLiteral("-o"), QStringLiteral("PageSize=29x90mm")}, error),
                 qPrintable(error));

        // An address label: a Code 128 symbol 60 mm long and a line of text.
        EtkDocument document = newEtkDocument();
        document.labelWidth = document.pageWidth = 89;
        document.labelHeight = document.pageHeight = 28;
        document.spacingX = document.spacingY = 0;
        EtkObject code;
        code.kind = ObjectKind::Barcode;
        code.barcodeType = 21; // Code 128
        code.text = QStringLiteral("DYMO-12345");
        code.x = 10;
        code.y = 3;
        code.width = code.storedWidth = 60;
        code.height = code.storedHeight = 12;
        document.objects.append(code);
        EtkObject text = textObject(QStringLiteral("Marvolect Etikett"));
        text.fontFamily = QStringLiteral("Liberation Sans");
        text.textFitMode = 0;
        text.textHeightMm = 4;
        text.x = 10;
        text.y = 18;
        text.width = text.storedWidth = 60;
        text.height = text.storedHeight = 6;
        document.objects.append(text);
        m_label = path(QStringLiteral("adresse.etk"));
        QVERIFY2(saveEtk(m_label, document, error), qPrintable(error));

        const Run exported = runProgramWith({m_label, QStringLiteral("--pdf"), path(QStringLiteral("adresse.pdf"))});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        QVERIFY2(runProgram({QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("300"),
                             QStringLiteral("-gray"), QStringLiteral("-singlefile"), path(QStringLiteral("adresse.pdf")),
                             path(QStringLiteral("adresse"))},
                            error),
                 qPrintable(error));
        QVERIFY(m_reference.load(path(QStringLiteral("adresse.pgm"))));
        QCOMPARE(readCode(m_reference), QStringLiteral("DYMO-12345"));
    }

    // The driver file holds the queue's bytes; its labels, decoded, are the
    // label at its size, and the barcode reads.
    void driverFileIsTheDeviceStream_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("copies");
        QTest::newRow("LabelWriter") << "labelwriter" << 1;
        QTest::newRow("LabelWriter, 3 copies") << "labelwriter" << 3;
        // Its driver states no width limit: the label, wider than the 62 mm
        // head, goes along the tape.
        QTest::newRow("QL") << "ql" << 2;
    }
    void driverFileIsTheDeviceStream()
    {
        QFETCH(QString, queue);
        QFETCH(int, copies);
        const QStringList arguments{m_label, QStringLiteral("--printer"), queue, QStringLiteral("--copies"),
                                    QString::number(copies)};
        const Run queued = runProgramWith(arguments);
        QCOMPARE(queued.err, QString());
        QCOMPARE(queued.exitCode, 0);
        QString error;
        QVERIFY2(m_server.waitIdle(queue, error), qPrintable(error));
        const QByteArray device = m_server.output(queue);

        const QString file = path(queue + QString::number(copies) + QStringLiteral(".prn"));
        const Run filtered = runProgramWith(arguments + QStringList{QStringLiteral("--printer-output"), file});
        QCOMPARE(filtered.err, QString());
        QCOMPARE(filtered.exitCode, 0);
        const QByteArray bytes = fileBytes(file);
        QVERIFY2(bytes == device, qPrintable(QStringLiteral("%1 bytes in the file, %2 sent to the device")
                                                 .arg(bytes.size())
                                                 .arg(device.size())));

        QList<QImage> labels;
        QVERIFY2(queue == QLatin1String("ql") ? decodeQl(device, labels, error)
                                              : decodeLabelWriter(device, labels, error),
                 qPrintable(error));
        QCOMPARE(labels.size(), copies);
        const QRect wanted = inkBox(m_reference);
        for (const QImage& label : labels) {
            // The device may hold the label turned by a quarter.
            const QRect box = inkBox(label);
            const QSize size = box.width() > box.height() ? box.size() : box.size().transposed();
            for (const auto& [got, expected] : {std::pair{size.width(), wanted.width()},
                                                std::pair{size.height(), wanted.height()}}) {
                const int tolerance = std::max(2, int(std::ceil(expected / kDotsPerMm / 10)));
                QVERIFY2(std::abs(got - expected) <= tolerance,
                         qPrintable(QStringLiteral("%1 x %2 dots printed, %3 x %4 in the label")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(wanted.width())
                                        .arg(wanted.height())));
            }
            QCOMPARE(readCode(label), QStringLiteral("DYMO-12345"));
        }
    }

    // Their drivers' settings are printer features.
    void driverSettingsAreFeatures_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("LabelWriter") << "labelwriter"
                                     << QStringList{"DymoPrintDensity", "DymoPrintQuality", "DymoHalftoning"};
        QTest::newRow("QL") << "ql" << QStringList{"PrintDensity", "PrintQuality", "AutoCut", "CutLabel"};
    }
    void driverSettingsAreFeatures()
    {
        QFETCH(QString, queue);
        QFETCH(QStringList, keys);
        const Run listed = runProgramWith({QStringLiteral("--printer-features"), queue});
        QCOMPARE(listed.exitCode, 0);
        for (const QString& key : keys)
            QVERIFY2(listed.out.contains(QStringLiteral("ppd}") + key + QStringLiteral("]: ")), qPrintable(listed.out));
    }
};

MARVOLECT_TEST_MAIN(TestLabelPrinters)
#include "tst_label_printers.moc"
