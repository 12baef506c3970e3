// The executable's command line: the mode rules, batch export with its
// console lines and exit codes, inputs and variable folders, broken files.

#include "../print/badge_fixtures.h"
#include "../values/database_server_fixtures.h"
#include "document/EtkFile.h"
#include "testmain.h"

#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Holds the outcome of one program run. exitCode stays -1 when the process did not finish in time
// and becomes -2 when it crashed; out and err hold standard output and standard error decoded as
// UTF-8.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program; `maxFileBytes` > 0 limits the size of every file it
// writes, so that a write fails half-way as on a full disk.
Run run(const QStringList& arguments, const QByteArray& locale = "de_DE.UTF-8", rlim_t maxFileBytes = 0,
        const QStringList& environment = {})
{
    QProcess process;
    if (maxFileBytes > 0) {
        // The modifier runs in the child between fork and exec, so the limit binds only the
        // program. With SIGXFSZ ignored, a write past the limit fails with an error the program
        // must report instead of the signal killing it; with 4096, the 4097th byte of any file
        // fails.
        process.setChildProcessModifier([maxFileBytes] {
            const rlimit limit{maxFileBytes, maxFileBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LANG both carry the locale, which picks the language of the program's messages.
    // The expected texts are German unless a test passes another locale.
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    // Removing both display variables leaves the program no display server, which the window test
    // relies on for its message.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program picks offscreen itself
    // Extra entries have the form NAME=value. section splits at the first '=', so a value may
    // itself contain '='.
    for (const QString& entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARVOLECT_EXECUTABLE), arguments);
    Run result;
    // The run gets at most 120 s. On a timeout the result keeps exitCode -1 and empty texts, which
    // no expected outcome matches.
    if (!process.waitForFinished(120000))
        return result;
    // A crash or kill reports -2, so it never equals an exit code a test expects.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString sample()
{
    return QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk");
}

// Saves a new default document holding only the given objects. A failed save only warns, so the
// test then fails on how the program reacts to the missing file.
QString writeLabel(const QString& path, const QList<EtkObject>& objects)
{
    EtkDocument document = newEtkDocument();
    document.objects = objects;
    QString error;
    if (!saveEtk(path, document, error))
        qWarning() << error;
    return path;
}

// A 40 × 40 red picture encoded in the given Qt image format, used as embedded graphic data and as
// the bytes to search for in a saved label.
QByteArray encoded(const char* format)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A text of 80 x 10 mm at (5, 5) mm in Arial of 6 mm.
EtkObject printedText()
{
    EtkObject text;
    text.kind = ObjectKind::Text;
    text.x = 5;
    text.y = 5;
    text.width = text.storedWidth = 80;
    text.height = text.storedHeight = 10;
    text.fontFamily = QStringLiteral("Arial");
    text.textHeightMm = 6;
    return text;
}

// A label with one input field T:1 (checked by `rules` when given) and one
// fixed text T:2.
QString writeInputLabel(const QString& folder, const std::optional<EtkInputRules>& rules = std::nullopt)
{
    // The input object has dataMode 2 and the copy has dataMode 0 and a different text. The copy
    // keeps the font and size but is moved down to y 20 so the two texts do not overlap.
    EtkDocument document = newEtkDocument();
    EtkObject input = printedText();
    input.text = QStringLiteral("Vorgabe");
    input.dataMode = 2;
    input.inputRules = rules;
    EtkObject fixed = input;
    fixed.y = 20;
    fixed.dataMode = 0;
    fixed.text = QStringLiteral("Fest");
    document.objects = {input, fixed};
    // The name is always input.etk in the given folder, so each call overwrites the label of the
    // previous one.
    const QString path = folder + QStringLiteral("/input.etk");
    QString error;
    if (!saveEtk(path, document, error))
        qWarning() << error;
    return path;
}

// A text of 20 lines that may not shrink below 3 mm in a box of 4 mm: the
// first label built with it fails, naming its lines.
EtkObject overflowingText()
{
    // minMm and maxMm of 3 pin the text size at 3 mm, and 20 lines of it cannot fit a 4 mm box.
    // With overflowError set, this fit ends the build with an error instead of cutting the text.
    EtkObject tall;
    tall.kind = ObjectKind::Text;
    tall.x = tall.y = 5;
    tall.width = tall.storedWidth = 20;
    tall.height = tall.storedHeight = 4;
    tall.fontFamily = QStringLiteral("Arial");
    tall.textFitMode = 1;
    tall.textHeightMm = 3;
    tall.fit = EtkFitLimits{};
    tall.fit->minMm = 3;
    tall.fit->maxMm = 3;
    tall.fit->overflowError = true;
    // Each line is Z1 to Z20 followed by a newline. The one-line failure message joins them with
    // spaces, which is why oneLinePerFailure looks for "Z1 Z2 Z3".
    for (int i = 1; i <= 20; ++i)
        tall.text += QStringLiteral("Z%1\n").arg(i);
    return tall;
}

// A SQLite file with the table "artikel" of the numbers 1 to `rows` in "Nr".
bool writeNumbers(const QString& path, int rows)
{
    const QString name = QStringLiteral("numbers");
    bool written = false;
    {
        // A named connection keeps the default one untouched. The inner block destroys the
        // QSqlDatabase and QSqlQuery before removeDatabase, which needs them gone to drop the
        // connection.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        // The recursive query counts x from 1 while x is below rows, so rows 3 gives the values 1,
        // 2 and 3 in the column Nr.
        written = database.open()
            && query.exec(QStringLiteral("CREATE TABLE artikel AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                         "SELECT x + 1 FROM n WHERE x < %1) SELECT x AS Nr FROM n")
                              .arg(rows));
    }
    QSqlDatabase::removeDatabase(name);
    return written;
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    // With "-" as its output, pdftotext writes the extracted text to standard output. If the tool
    // fails, the result is an empty string, and the contains checks fail on it.
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Each test function starts the built executable as a child process and checks its exit code,
// console lines and written files. dir is one temporary folder shared by every function and row,
// so files written earlier may still be there.
class CommandLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void versionAndHelp()
    {
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("MarvolectVyx-Qt 0.15.0"));
        // The help is requested in English, so the value names and the records text below are
        // checked in English.
        const Run help = run({QStringLiteral("--help")}, "en_US.UTF-8");
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Marvolect Vyx – Label editor")));
        // One language: the value names are English too.
        QVERIFY(help.out.contains(QStringLiteral("--variables-dir <folder>")));
        QVERIFY(help.out.contains(QStringLiteral("--pdf <file>")));
        QVERIFY(help.out.contains(QStringLiteral("--copies <number>")));
        QVERIFY(help.out.contains(QStringLiteral("[label…]")));
        QVERIFY(!help.out.contains(QStringLiteral("<datei>")));
        QVERIFY(help.out.contains(QStringLiteral("Number of SQLite records (0 for all)")));
    }

    void refusedCombinationsShowHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // a and b are the same sample file passed twice, which counts as two labels on the command
        // line.
        const QString a = sample();
        const QString b = sample();
        QTest::newRow("pdf with two labels") << QStringList{a, b, QStringLiteral("--pdf"), path("x.pdf")};
        QTest::newRow("pdf without label") << QStringList{QStringLiteral("--pdf"), path("x.pdf")};
        QTest::newRow("pdf and printer")
            << QStringList{a, QStringLiteral("--pdf"), path("x.pdf"), QStringLiteral("--printer"), QStringLiteral("P")};
        QTest::newRow("print-pdf and printer") << QStringList{a, QStringLiteral("--print-pdf"), path("x.pdf"),
                                                              QStringLiteral("--printer"), QStringLiteral("P")};
        // --printer-output is refused here because it comes without --printer, next to
        // --print-pdf.
        QTest::newRow("printer-output alone")
            << QStringList{a, QStringLiteral("--print-pdf"), path("x.pdf"), QStringLiteral("--printer-output"),
                           path("out.prn")};
        QTest::newRow("printer-output empty")
            << QStringList{a, QStringLiteral("--printer"), QStringLiteral("P"), QStringLiteral("--printer-output=")};
        QTest::newRow("printer empty") << QStringList{a, QStringLiteral("--printer=")};
        QTest::newRow("print-pdf empty") << QStringList{a, QStringLiteral("--print-pdf=")};
        QTest::newRow("input without target") << QStringList{a, QStringLiteral("--input"), QStringLiteral("T:1=x")};
        QTest::newRow("variables-dir without target")
            << QStringList{a, QStringLiteral("--variables-dir"), dir.path()};
        QTest::newRow("copies with pdf")
            << QStringList{a, QStringLiteral("--pdf"), path("x.pdf"), QStringLiteral("--copies"), QStringLiteral("2")};
        QTest::newRow("two labels to print")
            << QStringList{a, b, QStringLiteral("--print-pdf"), path("x.pdf")};
        QTest::newRow("copies not a number")
            << QStringList{a, QStringLiteral("--print-pdf"), path("x.pdf"), QStringLiteral("--copies"),
                           QStringLiteral("abc")};
        // 4294967296 is 2^32, one more than the largest unsigned 32-bit value.
        QTest::newRow("sets beyond 32 bits")
            << QStringList{a, QStringLiteral("--print-pdf"), path("x.pdf"), QStringLiteral("--sets"),
                           QStringLiteral("4294967296")};
    }

    void refusedCombinationsShowHelp()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        // Every refused combination ends with 1 and prints the help, recognised by the
        // --printer-features option it lists. None of them may write x.pdf.
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral("--printer-features")), qPrintable(result.out + result.err));
        QVERIFY(!QFile::exists(path("x.pdf")));
    }

    // The window would be invisible offscreen and never end.
    void windowWithoutDisplayEndsWithAMessage()
    {
        // The loop runs once without arguments and once with a label; both would open the window.
        for (const QStringList& arguments : {QStringList(), QStringList{sample()}}) {
            const Run result = run(arguments, "en_US.UTF-8");
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.out, QString());
            QVERIFY2(result.err.startsWith(QStringLiteral("No display found")), qPrintable(result.err));
        }
    }

    void negativeQuantityPassesTheRules()
    {
        // -5 is the print job's to judge, not the command line's.
        const Run result = run({sample(), QStringLiteral("--print-pdf"), path("x.pdf"), QStringLiteral("--copies"),
                                QStringLiteral("-5")});
        // Exit 1 without the help text shows that the argument rules accepted -5 and something
        // later refused it.
        QCOMPARE(result.exitCode, 1);
        QVERIFY(!result.out.contains(QStringLiteral("--printer-features")));
    }

    void exportsPdfAndPreview()
    {
        // The upper-case .PDF suffix is accepted as a PDF name.
        const Run result = run({sample(), QStringLiteral("--pdf"), path("sample.PDF"), QStringLiteral("--preview"),
                                path("sample.png")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        // The summary line depends on the locale: "Objekte" under de_DE and "objects" under en_US
        // below.
        QCOMPARE(result.out, QStringLiteral("ETK v17 \u00B7 100 \u00D7 60 mm \u00B7 6 Objekte\n"));
        QVERIFY(QFileInfo(path("sample.PDF")).size() > 0);
        QVERIFY(!QImage(path("sample.png")).isNull());

        const Run english = run({sample(), QStringLiteral("--pdf"), path("english.pdf")}, "en_US.UTF-8");
        QCOMPARE(english.out, QStringLiteral("ETK v17 \u00B7 100 \u00D7 60 mm \u00B7 6 objects\n"));
    }

    void exportedBarcodesDecode()
    {
        QVERIFY(run({sample(), QStringLiteral("--pdf"), path("decode.pdf")}).exitCode == 0);
        QProcess raster;
        // Renders the page at 300 dpi. -singlefile writes decode.png without a page-number suffix,
        // which is the name read next.
        raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), path("decode.pdf"), path("decode")});
        QVERIFY(raster.waitForFinished(60000));
        QImage page(path("decode.png"));
        QVERIFY(!page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);
        // ZXing reads the grey bytes as luminance. bytesPerLine is passed as the row stride
        // because Qt pads each row to 4 bytes, which a 300 dpi page width need not fill.
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                    int(page.bytesPerLine()));
        QStringList decoded;
        for (const ZXing::Barcode& barcode : ZXing::ReadBarcodes(view))
            decoded.append(QString::fromStdString(barcode.text()));
        // Sorting makes the comparison independent of the order in which the barcodes are found.
        decoded.sort();
        QCOMPARE(decoded, QStringList({QStringLiteral("4006381333931"), QStringLiteral("MV-2026-0001"),
                                       QStringLiteral("https://example.org/label/0001")}));
    }

    void badTargetNamesStopBeforeReading_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // missing.etk does not exist, so the name message is only possible if the target names are
        // checked before the label is read.
        QTest::newRow("txt") << QStringList{QStringLiteral("missing.etk"), QStringLiteral("--pdf"), path("out.txt")};
        QTest::newRow("empty pdf") << QStringList{QStringLiteral("missing.etk"), QStringLiteral("--pdf=")};
        QTest::newRow("jpg preview")
            << QStringList{QStringLiteral("missing.etk"), QStringLiteral("--preview"), path("out.jpg")};
    }

    void badTargetNamesStopBeforeReading()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        // Every bad PDF or preview name gets this same German message, and nothing goes to
        // standard output.
        QCOMPARE(result.err, QStringLiteral("Für die Ausgabe wird ein Dateiname mit .pdf bzw. .png benötigt.\n"));
        QCOMPARE(result.out, QString());
    }

    void pdfStaysWhenPreviewFails()
    {
        // The preview goes into a folder that does not exist. The run ends with 1, but the PDF
        // written beside it stays.
        const Run result = run({sample(), QStringLiteral("--pdf"), path("kept.pdf"), QStringLiteral("--preview"),
                                path("no/such/folder/kept.png")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY(!result.err.isEmpty());
        QVERIFY(QFileInfo(path("kept.pdf")).size() > 0);
    }

    // The columns are the --input values, the exit code, the exact standard error, and a text the
    // PDF must show; an empty text means nothing is looked for.
    void inputs_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString format = QStringLiteral("Eine Eingabe braucht das Format T:1=Wert oder B:1=Wert.\n");
        QTest::newRow("value") << QStringList{QStringLiteral("T:1=Wert")} << 0 << QString() << "Wert";
        // A later value for the same field replaces the earlier one. Only the first '=' ends the
        // field name, so the value is "Zweit=3".
        QTest::newRow("later wins") << QStringList{QStringLiteral("T:1=Erst"), QStringLiteral("T:1=Zweit=3")} << 0
                                    << QString() << "Zweit=3";
        QTest::newRow("empty value") << QStringList{QStringLiteral("T:1=")} << 0 << QString() << "";
        // T:2 exists in the label, but as the fixed text, so it counts as no input field.
        QTest::newRow("not an input")
            << QStringList{QStringLiteral("T:2=abc")} << 1
            << QStringLiteral("Das Eingabefeld „T:2“ ist in diesem Etikett nicht vorhanden.\n") << "";
        QTest::newRow("no such barcode")
            << QStringList{QStringLiteral("B:1=abc")} << 1
            << QStringLiteral("Das Eingabefeld „B:1“ ist in diesem Etikett nicht vorhanden.\n") << "";
        // These rows break the form T:1=Wert: a lower-case letter, a missing colon, a missing '=',
        // or the field number 0.
        QTest::newRow("lower case") << QStringList{QStringLiteral("t:1=abc")} << 1 << format << "";
        QTest::newRow("no colon") << QStringList{QStringLiteral("T1=abc")} << 1 << format << "";
        QTest::newRow("no equals") << QStringList{QStringLiteral("T:1")} << 1 << format << "";
        QTest::newRow("number zero") << QStringList{QStringLiteral("T:0=abc")} << 1 << format << "";
    }

    void inputs()
    {
        QFETCH(QStringList, inputs);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        const QString label = writeInputLabel(dir.path());
        QStringList arguments{label, QStringLiteral("--pdf"), path("input.pdf")};
        for (const QString& input : inputs)
            arguments << QStringLiteral("--input") << input;
        // The PDF of the previous row is removed, so a run that writes nothing cannot pass on an
        // old file.
        QFile::remove(path("input.pdf"));
        const Run result = run(arguments);
        QCOMPARE(result.err, error);
        QCOMPARE(result.exitCode, exitCode);
        if (exitCode == 0) {
            const QString text = pdfText(path("input.pdf"));
            QVERIFY2(text.contains(QStringLiteral("Fest")), qPrintable(text));
            if (!shown.isEmpty())
                QVERIFY2(text.contains(shown), qPrintable(text));
            // The default text Vorgabe must be gone in every successful row, including the one
            // with an empty value.
            QVERIFY(!text.contains(QStringLiteral("Vorgabe")));
        }
    }

    // An export whose picture comes from an input finds a relative name
    // beside the label, not in the folder the program was started in; a
    // picture that cannot be used (missing, damaged, not a picture, a
    // folder, a device) gives way to the label's own with the warning naming
    // the path tried, and the program ends with 2.
    void inputPictures_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("tried"); // empty: no warning
        QTest::addColumn<QColor>("shown");
        QTest::newRow("beside the label") << "rot.png" << QString() << kBadgeRed;
        QTest::newRow("damaged") << "kaputt.png" << "kaputt.png" << kBadgeEmbedded;
        QTest::newRow("missing") << "fotos/fehlt.png" << "fotos/fehlt.png" << kBadgeEmbedded;
        QTest::newRow("not a picture") << "text.png" << "text.png" << kBadgeEmbedded;
        QTest::newRow("a folder") << "fotos" << "fotos" << kBadgeEmbedded;
        QTest::newRow("a device") << "/dev/zero" << "/dev/zero" << kBadgeEmbedded;
    }
    void inputPictures()
    {
        QFETCH(QString, input);
        QFETCH(QString, tried);
        QFETCH(QColor, shown);
        const QString folder = path("eingabebild");
        BadgeLabel badge;
        QString error;
        QVERIFY2(writeBadgeLabel(folder, QStringLiteral("ausweis"), badge, error), qPrintable(error));
        // text.png has a picture name but holds plain text, so it gives the "not a picture" row.
        QVERIFY(writeBadgeBytes(folder + QStringLiteral("/text.png"), "kein Bild"));
        EtkDocument document;
        QVERIFY2(loadEtk(badge.label, document, error), qPrintable(error));
        // Clearing the database settings and the field of object 1 leaves that object as an input
        // field without a data source. Picture 0 then takes its path from the value of T:1.
        document.database = EtkDatabaseSettings();
        EtkObject& name = document.objects[1];
        name.dataMode = 2;
        name.databaseField.clear();
        document.objects[0].imageSource->source = EtkValueReference{'T', 1, {}};
        const QString label = folder + QStringLiteral("/eingabe.etk");
        QVERIFY2(saveEtk(label, document, error), qPrintable(error));
        // The program runs in the test's working directory, not in folder, so finding rot.png
        // shows that relative names are resolved beside the label.
        QVERIFY(QDir::currentPath() != folder);
        const QString png = path("eingabebild.png");
        const Run result = run({label, QStringLiteral("--preview"), png, QStringLiteral("--input"), "T:1=" + input});
        // The warning names a relative path as folder/name and an absolute one such as /dev/zero
        // as given.
        const QString triedPath = QDir::isRelativePath(tried) ? folder + u'/' + tried : tried;
        QCOMPARE(result.err, tried.isEmpty() ? QString() : badgePictureWarning(triedPath) + u'\n');
        // A picture that was replaced by the embedded one ends the run with 2, not 0.
        QCOMPARE(result.exitCode, tried.isEmpty() ? 0 : 2);
        const QImage preview(png);
        QVERIFY(!preview.isNull());
        // kBadgePhotoX over 80 and kBadgePhotoY over 30 are scaled to the preview's width and
        // height; with a 400-pixel-wide preview, x 20 becomes pixel 100.
        const QPoint centre(int(preview.width() * kBadgePhotoX / 80), int(preview.height() * kBadgePhotoY / 30));
        QVERIFY2(badgeColour(preview.pixelColor(centre), shown), qPrintable(preview.pixelColor(centre).name()));
    }

    // A prefixed input prints with its prefix once.
    void prefixedInputPrint()
    {
        EtkInputRules rules;
        rules.minLength = 3;
        rules.maxLength = 5;
        rules.prefix = QStringLiteral("K-");
        // The input 123 is given without the prefix. The PDF must show K-123 exactly once, so the
        // prefix is added once and not doubled.
        const QString label = writeInputLabel(dir.path(), rules);
        const Run result = run({label, QStringLiteral("--print-pdf"), path("prefixed.pdf"), QStringLiteral("--input"),
                                QStringLiteral("T:1=123")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        const QString text = pdfText(path("prefixed.pdf"));
        QVERIFY2(text.contains(QStringLiteral("K-123")) && !text.contains(QStringLiteral("K-K-")), qPrintable(text));
    }

    // A numeric(10,2) column of a PostgreSQL server prints with its scale;
    // the login's password reaches libpq from its environment.
    void decimalRecordsPrint()
    {
        testing::PostgresServer postgres;
        QString error;
        QVERIFY2(postgres.start(error), qPrintable(error));
        QVERIFY2(postgres.execute({QStringLiteral("CREATE TABLE preise (nr INTEGER, preis numeric(10,2))"),
                                   QStringLiteral("INSERT INTO preise VALUES (1, 1.00), (2, 0.10)")},
                                  error),
                 qPrintable(error));
        EtkObject price = printedText();
        // dataMode 3 with databaseField makes the text take the column preis of each record.
        price.dataMode = 3;
        price.databaseField = QStringLiteral("preis");
        EtkDocument document = newEtkDocument();
        document.objects = {price};
        document.database.active = true;
        document.database.driver = QStringLiteral("PG");
        document.database.server = QStringLiteral("127.0.0.1");
        document.database.port = postgres.port;
        // For the server driver, fileName carries the database name.
        document.database.fileName = QStringLiteral("postgres");
        document.database.user = postgres.user;
        document.database.query = QStringLiteral("SELECT nr, preis FROM preise ORDER BY nr");
        const QString label = path("preise.etk");
        QVERIFY2(saveEtk(label, document, error), qPrintable(error));
        const Run result = run({label, QStringLiteral("--print-pdf"), path("preise.pdf"), QStringLiteral("--records"),
                                QStringLiteral("--record-count"), QStringLiteral("0")},
                               "de_DE.UTF-8", 0, {QStringLiteral("PGPASSWORD=") + postgres.password});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        const QString text = pdfText(path("preise.pdf"));
        // The column's scale of 2 keeps trailing zeros, so the values print as 1.00 and 0.10
        // rather than 1 and 0.1.
        QVERIFY2(text.contains(QStringLiteral("1.00")) && text.contains(QStringLiteral("0.10")), qPrintable(text));
    }

    void variableFolders()
    {
        const QString label = writeInputLabel(dir.path());
        const QString missing = QStringLiteral("Der angegebene Variablenordner existiert nicht.\n");
        Run result = run({label, QStringLiteral("--pdf"), path("vars.pdf"), QStringLiteral("--variables-dir"),
                          path("no-such-folder")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, missing);
        // A file, here the label itself, gets the same message as a folder that does not exist.
        result = run({label, QStringLiteral("--pdf"), path("vars.pdf"), QStringLiteral("--variables-dir"), label});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, missing);
        // An existing folder passes even though it holds no variable files.
        result = run({label, QStringLiteral("--pdf"), path("vars.pdf"), QStringLiteral("--variables-dir"), dir.path()});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
    }

    void brokenLabelFiles()
    {
        QFile sampleFile(sample());
        QVERIFY(sampleFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = sampleFile.readAll();
        // Writes raw bytes under a name in the shared folder and returns the full path. The file
        // closes when the lambda returns.
        const auto write = [this](const char* name, const QByteArray& content) {
            QFile file(path(name));
            file.open(QIODevice::WriteOnly);
            file.write(content);
            return file.fileName();
        };
        // The three broken labels are a file that does not exist, the first half of the sample's
        // bytes, and a file that starts like a PDF.
        const QStringList files{path("missing.etk"), write("truncated.etk", bytes.left(bytes.size() / 2)),
                                write("foreign.etk", QByteArray("%PDF-1.4\n% not a label\n"))};
        for (const QString& file : files) {
            const Run result = run({file, QStringLiteral("--pdf"), path("broken.pdf")});
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.out, QString());
            // Exactly one newline, and it is at the end: the failure is a single line.
            QVERIFY2(result.err.endsWith(QLatin1Char('\n')) && result.err.count(QLatin1Char('\n')) == 1,
                     qPrintable(result.err));
            // The line names the file it could not read.
            QVERIFY2(result.err.startsWith(QStringLiteral("Die Datei „%1“ ist kein lesbares Etikett. ").arg(file)),
                     qPrintable(result.err));
            // No PDF may be written for a label that could not be read.
            QVERIFY(!QFile::exists(path("broken.pdf")));
        }
    }

    // Every failure is one line on standard error: no diagnostics of the
    // libraries before it, no line breaks of a text the message names, and
    // a file that cannot be written is named.
    void oneLinePerFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("maxFileBytes");

        // A text that does not fit must be named on one line by its lines joined with spaces.
        QTest::newRow("text of many lines")
            << QStringList{writeLabel(path("tall.etk"), {overflowingText()}), QStringLiteral("--pdf"), path("tall.pdf")}
            << QStringLiteral("Z1 Z2 Z3") << 0;

        EtkObject picture;
        picture.kind = ObjectKind::Graphic;
        picture.x = picture.y = 5;
        picture.width = picture.storedWidth = picture.height = picture.storedHeight = 20;
        // Saving checks pictures, so the label's copy is spoilt afterwards.
        const auto spoilt = [&](const char* name, const char* format, qsizetype at) {
            picture.imageData = encoded(format);
            const QString file = writeLabel(path(name), {picture});
            QFile label(file);
            label.open(QIODevice::ReadWrite);
            QByteArray bytes = label.readAll();
            const qsizetype start = bytes.indexOf(picture.imageData);
            if (start < 0)
                qWarning("picture not found in %s", name);
            bytes[start + at] = char(bytes[start + at] ^ 0x55);
            label.seek(0);
            label.write(bytes);
            return file;
        };
        QTest::newRow("broken PNG") // a chunk header libpng refuses
            << QStringList{spoilt("png.etk", "PNG", 40), QStringLiteral("--pdf"), path("png.pdf")}
            << QStringLiteral("Die eingebettete Grafik") << 0;
        QTest::newRow("broken JPEG") // no start of scan
            << QStringList{spoilt("jpeg.etk", "JPEG", encoded("JPEG").indexOf("\xFF\xDA") + 1),
                           QStringLiteral("--pdf"), path("jpeg.pdf")}
            << QStringLiteral("Die eingebettete Grafik") << 0;

        QTest::newRow("missing folder")
            << QStringList{sample(), QStringLiteral("--pdf"), path("no/such/folder/out.pdf")}
            << path("no/such/folder/out.pdf") << 0;
        // A 4096-byte limit on every written file makes the PNG write stop part-way, as on a full
        // disk.
        QTest::newRow("disk full while writing the PNG")
            << QStringList{sample(), QStringLiteral("--preview"), path("full.png")} << path("full.png") << 4096;
    }
    void oneLinePerFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QFETCH(int, maxFileBytes);
        // The row's int becomes the rlim_t file size limit; 0 means none.
        const Run result = run(arguments, "de_DE.UTF-8", rlim_t(maxFileBytes));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.count(QLatin1Char('\n')) == 1 && result.err.endsWith(QLatin1Char('\n')),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(named), qPrintable(result.err));
        // The target is the last argument and must not exist afterwards, not even as a partly
        // written file.
        QVERIFY(!QFile::exists(arguments.last()));
    }

    // A print over the label limit is refused before anything is prepared:
    // records × quantities × copies × sets are counted first, so a label
    // whose first label fails reports the limit, not its own error.
    void oversizedPrintRefusedBeforePreparing_data()
    {
        QTest::addColumn<int>("rows"); // 0: no database
        QTest::addColumn<QStringList>("options");
        // 10000 copies × 2 sets makes 20000 labels, over the limit of 10000.
        QTest::newRow("10000 in 2 sets") << 0 << QStringList{"--copies", "10000", "--sets", "2"};
        // --record-count 0 takes all 12000 records, each a label.
        QTest::newRow("12000 records") << 12000 << QStringList{"--records", "--record-count", "0"};
        // 6000 records × 2 sets makes 12000 labels.
        QTest::newRow("6000 records in 2 sets") << 6000 << QStringList{"--records", "--record-count", "0", "--sets", "2"};
    }
    void oversizedPrintRefusedBeforePreparing()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, options);
        EtkDocument document = newEtkDocument();
        // The overflowing text makes the first label fail. Getting the limit message instead shows
        // the count is checked before any label is built.
        document.objects = {overflowingText()};
        if (rows > 0) {
            const QString database = path("zahlen.db");
            // A database left by an earlier row is removed first, since the CREATE TABLE in
            // writeNumbers fails when the table already exists.
            QFile::remove(database);
            QVERIFY(writeNumbers(database, rows));
            document.database.active = true;
            document.database.driver = QStringLiteral("SQLite");
            document.database.fileName = database;
            document.database.query = QStringLiteral("SELECT Nr FROM artikel");
        }
        const QString label = path("zu-viele.etk");
        QString error;
        QVERIFY2(saveEtk(label, document, error), qPrintable(error));
        const Run result = run(QStringList{label, QStringLiteral("--print-pdf"), path("zu-viele.pdf")} + options);
        QCOMPARE(result.err, QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten.\n"));
        QCOMPARE(result.exitCode, 1);
        QVERIFY(!QFile::exists(path("zu-viele.pdf")));
    }

    // Texts from a label reach the console with their control characters
    // shown escaped: a picture path that would retitle and clear the
    // terminal is printed as readable text in the warning that names it. A
    // tab (as in a statement a server quotes) stays a tab.
    void controlCharactersShownEscaped()
    {
        EtkObject pathText;
        pathText.kind = ObjectKind::Text;
        pathText.number = 1;
        pathText.x = pathText.y = 5;
        pathText.width = pathText.storedWidth = 60;
        pathText.height = pathText.storedHeight = 8;
        pathText.fontFamily = QStringLiteral("Arial");
        pathText.textHeightMm = 3;
        pathText.text = QStringLiteral("/fehlt/\x1b]0;Titel\x07\x1b[2J\u009b" "1m\tBild.png");
        EtkObject picture;
        picture.kind = ObjectKind::Graphic;
        picture.x = 5;
        picture.y = 20;
        picture.width = picture.storedWidth = picture.height = picture.storedHeight = 20;
        picture.imageData = encoded("PNG");
        // The picture's path is the text of T:1, with its control characters. That file does not
        // exist, so the embedded picture is used, and the warning names the path.
        picture.imageSource = EtkImageSource{EtkValueReference{'T', 1, {}}, false};
        const Run result =
            run({writeLabel(path("escape.etk"), {pathText, picture}), QStringLiteral("--pdf"), path("escape.pdf")});
        QCOMPARE(result.exitCode, 2); // the embedded picture went out in place of the missing one
        // Each control character appears as \x and two hex digits, including 0x9B from the range
        // above 0x7F, while the tab stays a real tab.
        QVERIFY2(result.err.contains(QStringLiteral("/fehlt/\\x1b]0;Titel\\x07\\x1b[2J\\x9b1m\tBild.png")),
                 qPrintable(result.err));
        QVERIFY(result.err.endsWith(u'\n'));
        // Apart from the final newline, no character below 0x20 except the tab and none from 0x7F
        // to 0x9F may reach the console.
        for (const QChar c : QStringView(result.err).chopped(1))
            QVERIFY2((c.unicode() >= 0x20 || c == u'\t') && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F),
                     qPrintable(result.err));
    }

    // A label whose name is not valid UTF-8 (other programs make such
    // names) is read by the name it has in the batch modes. The files they
    // write and the variable folder need a name Qt can hold: such names are
    // refused with one message, as Qt would read or write another file. The
    // window, which saves back to the label's name, refuses it too. Valid
    // names beyond ASCII work.
    void fileNamesOutsideUtf8_data()
    {
        QTest::addColumn<QString>("arguments"); // shell words; $L is a copy of the sample label
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("written");
        // printf produces the raw bytes, so the program receives a name that is not valid UTF-8.
        // The refused column shows each bad byte as U+FFFD, the replacement character.
        const QString label = QStringLiteral("\"$(printf 'lab\\377\\376.etk')\"");
        QTest::newRow("label, export") << label + QStringLiteral(" --pdf out.pdf --preview out.png") << QString()
                                       << QStringList{QStringLiteral("out.pdf"), QStringLiteral("out.png")};
        QTest::newRow("label, print PDF") << label + QStringLiteral(" --print-pdf out-print.pdf") << QString()
                                          << QStringList{QStringLiteral("out-print.pdf")};
        // Without a batch option the run would open the window. It refuses the name with the same
        // single message before anything else.
        QTest::newRow("label, window") << label << QStringLiteral("lab\uFFFD\uFFFD.etk") << QStringList();
        QTest::newRow("pdf") << QStringLiteral("\"$L\" --pdf \"$(printf 'out\\377.pdf')\"")
                             << QStringLiteral("out\uFFFD.pdf") << QStringList();
        QTest::newRow("pdf with equals sign") << QStringLiteral("\"$L\" \"$(printf -- '--pdf=out\\377.pdf')\"")
                                              << QStringLiteral("out\uFFFD.pdf") << QStringList();
        QTest::newRow("preview") << QStringLiteral("\"$L\" --preview \"$(printf 'out\\377.png')\"")
                                 << QStringLiteral("out\uFFFD.png") << QStringList();
        QTest::newRow("variable folder")
            << QStringLiteral("\"$L\" --pdf out.pdf --variables-dir \"$(printf 'var\\377')\"")
            << QStringLiteral("var\uFFFD") << QStringList();
        // This folder name is valid multi-byte UTF-8 made with printf like the others, and it must
        // be accepted, as must the PDF name.
        QTest::newRow("valid names beyond ASCII")
            << QStringLiteral("\"$L\" --pdf out-Größe.pdf --variables-dir \"$(printf 'var\\303\\244')\"")
            << QString() << QStringList{QStringLiteral("out-Größe.pdf")};
    }
    void fileNamesOutsideUtf8()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, refused);
        QFETCH(QStringList, written);
        // Each row works in a folder of its own, so the files of one row cannot show up in the
        // next row's listing.
        QTemporaryDir folder;
        // Qt cannot name what the shell makes here, so rm removes it.
        const auto removal = qScopeGuard(
            [&folder] { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), folder.path()}); });
        // The sample is copied under a non-ASCII name, which the script refers to as $L.
        QVERIFY(QFile::copy(sample(), folder.filePath(QStringLiteral("Äpfel.etk"))));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.path());
        // The script creates the label copy and both folders with raw byte names and then execs
        // the program, passed as $0, with the row's words. The program thus becomes the shell's
        // process, and its exit code and standard error are read directly.
        const QString script = QStringLiteral("L=Äpfel.etk; cp \"$L\" \"$(printf 'lab\\377\\376.etk')\"; "
                                              "mkdir \"$(printf 'var\\377')\" \"$(printf 'var\\303\\244')\"; "
                                              "exec \"$0\" ")
            + arguments;
        // For sh -c, the argument after the script becomes $0.
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(MARVOLECT_EXECUTABLE)});
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Qt's own listing skips what follows a name it cannot hold.
        QProcess listing;
        listing.setWorkingDirectory(folder.path());
        // The shell lists the names as they are on disk. grep exits 1 when nothing matches, and
        // "|| true" keeps the rows that expect no files from failing the command.
        listing.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -1 | grep '^out' || true")});
        QVERIFY(listing.waitForFinished(10000));
        // Only the out files the row expects may exist; a refused name writes none.
        QCOMPARE(QString::fromUtf8(listing.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 written);
        if (refused.isEmpty()) {
            QCOMPARE(err, QString());
            QCOMPARE(process.exitCode(), 0);
            return;
        }
        QCOMPARE(err, QStringLiteral("Der Dateiname „%1“ ist kein gültiges UTF-8 und kann nicht verwendet werden.")
                          .arg(refused)
                          + QLatin1Char('\n'));
        QCOMPARE(process.exitCode(), 1);
    }

    // Typed passwords sit in the running program's memory: it writes no
    // core file, even where the caller allows one.
    void noCoreFile()
    {
        QProcess process;
        // Before exec, the child raises its soft core limit to the hard limit, so a core file
        // stays allowed unless the program lowers the limit itself.
        process.setChildProcessModifier([] {
            rlimit limit{};
            getrlimit(RLIMIT_CORE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_CORE, &limit);
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the offscreen platform the window starts and keeps running, so its limits can be
        // read while it lives; the guard below kills it afterwards.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MARVOLECT_EXECUTABLE), {});
        QVERIFY(process.waitForStarted());
        const auto cleanup = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
        QStringList core;
        // The process's limits file is read every 20 ms until the core line shows 0 for both the
        // soft and the hard limit, or 30 s have passed.
        for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(20)) {
            QVERIFY(limits.open(QIODevice::ReadOnly));
            for (const QByteArray& line : limits.readAll().split('\n')) {
                if (line.startsWith("Max core file size"))
                    core = QString::fromLatin1(line.mid(26)).simplified().split(QLatin1Char(' '));
            }
            limits.close();
            // (A sanitizer lowers the soft limit by itself.)
            if (core.value(0) == QLatin1String("0") && core.value(1) == QLatin1String("0"))
                break;
        }
        // Both limits must be 0. With a hard limit of 0, an unprivileged process cannot raise the
        // soft limit again.
        QCOMPARE(core.mid(0, 2), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    }

    // The print PDF's name is checked before the label is read.
    void printPdfNeedsPdfSuffix()
    {
        // missing.etk does not exist, so getting the suffix message proves the name is checked
        // before the label is read.
        const Run result =
            run({QStringLiteral("missing.etk"), QStringLiteral("--print-pdf"), path("print.txt")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QStringLiteral("Für das Druck-PDF wird ein Dateiname mit der Endung .pdf benötigt.\n"));
        QCOMPARE(result.out, QString());
        QVERIFY(!QFile::exists(path("print.txt")));
    }
};

MARVOLECT_TEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
