// Program entry: application identity, program language, command line and
// the mode it chooses (batch export, batch print, feature listing, window).

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "print/LabelPrint.h"
#include "print/LabelPrintTask.h"
#include "print/PrintMemory.h"
#include "print/PrinterFeatures.h"
#include "print/PrinterPrint.h"
#include "print/PrinterSettings.h"
#include "render/LabelRenderer.h"
#include "shell/QmlStart.h"
#include "shell/TerminationSignals.h"
#include "values/LabelVariables.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPrinterInfo>
#include <QQmlApplicationEngine>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using marvolect::tx;

namespace {

// Where the batch modes write their error lines; null until one starts.
FILE* batchErrors = nullptr;

// The exit code of a batch export or print that went out complete, but with
// the embedded picture where a record's or field's own could not be used: a
// script must not take a badge with another person's photo for a success,
// nor print the job again as if it had failed (1).
constexpr int kExitStandInPictures = 2;

// A message as one console line. Line breaks inside it, as in a text named
// by it, are shown as spaces; a tab (servers quote the statement they
// refuse) stays a tab; every other control character (a label's text or
// path may hold escape sequences that would retitle or clear the terminal)
// is shown escaped, as \x1b.
QString consoleLine(const QString& line)
{
    QString single;
    single.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == u'\n')
            continue;
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
            single += u' ';
        else if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F))
            single += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            single += QChar(c);
    }
    return single;
}

// Console lines: UTF-8, one per message, flushed at once.
void writeLine(FILE* stream, const QString& line)
{
    const QString single = consoleLine(line);
    QTextStream out(stream);
    out.setEncoding(QStringConverter::Utf8);
    out << single << '\n';
    out.flush();
}

void writeError(const QString& line)
{
    writeLine(batchErrors ? batchErrors : stderr, line);
}

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        writeError(message);
}

// In the batch modes standard error carries our lines only. Qt's own
// warnings (image plugins, fonts) are dropped, and libraries that print to
// the C stream (libpng writes "libpng error: …" for a broken picture) write
// to the null device; our lines keep the original descriptor.
void quietLibraries()
{
    if (batchErrors)
        return;
    qInstallMessageHandler(dropMessage);
    const int ours = dup(fileno(stderr));
    FILE* errors = ours >= 0 ? fdopen(ours, "w") : nullptr;
    FILE* nothing = std::fopen("/dev/null", "w");
    if (!errors || !nothing) {
        if (errors)
            std::fclose(errors);
        else if (ours >= 0)
            close(ours);
        if (nothing)
            std::fclose(nothing);
        return;
    }
    std::fflush(stderr);
    batchErrors = errors;
    stderr = nothing;
}

bool configureVariables(const marvolect::EtkDocument& document, const QStringList& inputs,
                        const QString& variableFolder, marvolect::LabelVariableOptions& options, QString& error)
{
    // Date fields show the day of the export or print.
    options.dateTime = QDateTime::currentDateTime();
    if (!variableFolder.isEmpty()) {
        const QFileInfo folder(variableFolder);
        if (!folder.isDir()) {
            error = tx("Der angegebene Variablenordner existiert nicht.");
            return false;
        }
        options.variableDirectory = folder.absoluteFilePath();
    }
    for (const QString& input : inputs) {
        const qsizetype equals = input.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? input : input.left(equals);
        bool numberOk = false;
        const int number = key.size() >= 3 ? key.mid(2).toInt(&numberOk, 10) : 0;
        if (equals < 0 || key.size() < 3 || key.at(1) != QLatin1Char(':')
            || (key.at(0) != QLatin1Char('T') && key.at(0) != QLatin1Char('B')) || !numberOk || number < 1) {
            error = tx("Eine Eingabe braucht das Format T:1=Wert oder B:1=Wert.");
            return false;
        }
        const auto kind = key.at(0) == QLatin1Char('T') ? marvolect::ObjectKind::Text : marvolect::ObjectKind::Barcode;
        qint64 found = -1;
        for (qsizetype i = 0; i < document.objects.size(); ++i) {
            const marvolect::EtkObject& object = document.objects.at(i);
            if (object.kind == kind && object.number == number && object.dataMode == 2) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            error = tx("Das Eingabefeld „%1“ ist in diesem Etikett nicht vorhanden.").arg(key);
            return false;
        }
        options.inputValues.insert(found, input.mid(equals + 1));
    }
    return true;
}

// Reads the label by its own bytes where Qt cannot name it. A refusal names
// the file: several runs may share one console.
bool loadLabel(const QString& labelPath, const QByteArray& labelRaw, marvolect::EtkDocument& document,
               QString& error)
{
    const bool loaded = labelRaw.isEmpty() ? marvolect::loadEtk(labelPath, document, error)
                                           : marvolect::loadEtkNamed(labelRaw, document, error);
    if (!loaded)
        error = tx("Die Datei „%1“ ist kein lesbares Etikett. %2").arg(QDir::toNativeSeparators(labelPath), error);
    return loaded;
}

int runExport(const QString& labelPath, const QByteArray& labelRaw, const QString& pdfPath,
              const QString& previewPath, bool pdf, bool preview, const QStringList& inputs,
              const QString& variableFolder)
{
    const auto suffixIs = [](const QString& path, const char* suffix) {
        return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
    };
    if ((pdf && !suffixIs(pdfPath, "pdf")) || (preview && !suffixIs(previewPath, "png"))) {
        writeError(tx("Für die Ausgabe wird ein Dateiname mit .pdf bzw. .png benötigt."));
        return 1;
    }
    marvolect::EtkDocument document;
    QString error;
    if (!loadLabel(labelPath, labelRaw, document, error)) {
        writeError(error);
        return 1;
    }
    marvolect::LabelVariableOptions options;
    options.labelFolder = QFileInfo(labelPath).absolutePath();
    options.pictureDrawable = [](const marvolect::EtkObject& object) {
        return marvolect::LabelRenderer::pictureDrawable(object, marvolect::LabelRenderer::Print);
    };
    QStringList standIns;
    if (!configureVariables(document, inputs, variableFolder, options, error)
        || !marvolect::resolveLabelVariables(document, error, options, &standIns)) {
        writeError(error);
        return 1;
    }
    const qint32 version = document.version;
    marvolect::LabelRenderer renderer(std::move(document));
    if (!renderer.prepare(error, marvolect::LabelRenderer::Print)) {
        writeError(error);
        return 1;
    }
    if (pdf && !renderer.writePdf(pdfPath, error)) {
        writeError(error);
        return 1;
    }
    if (preview && !renderer.writePreview(previewPath, error)) {
        writeError(error);
        return 1;
    }
    for (const QString& warning : renderer.warnings())
        writeError(warning);

    const marvolect::EtkDocument& shown = renderer.document();
    const bool turned = shown.rotation == 90 || shown.rotation == 270;
    QString summary;
    QTextStream line(&summary);
    line << "ETK v" << version << " \u00B7 " << (turned ? shown.labelHeight : shown.labelWidth) << " \u00D7 "
         << (turned ? shown.labelWidth : shown.labelHeight) << " mm \u00B7 " << renderer.objectCount()
         << tx(" Objekte");
    line.flush();
    writeLine(stdout, summary);
    return standIns.isEmpty() ? 0 : kExitStandInPictures;
}

// Batch print: one label to a named printer (optionally into a driver
// output file) or into a print PDF, synchronously; a termination signal
// cancels it.
int runPrint(const QString& labelPath, const QByteArray& labelRaw, const QString& printPdf,
             const QString& printerName, const QString& driverOutput, marvolect::LabelPrintOptions options,
             const QStringList& inputs, const QString& variableFolder)
{
    if (!printPdf.isEmpty() && QFileInfo(printPdf).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        writeError(tx("Für das Druck-PDF wird ein Dateiname mit der Endung .pdf benötigt."));
        return 1;
    }
    marvolect::EtkDocument document;
    QString error;
    if (!loadLabel(labelPath, labelRaw, document, error)
        || !configureVariables(document, inputs, variableFolder, options.variables, error)) {
        writeError(error);
        return 1;
    }
    // A termination signal cancels the print: its temporary files go, and
    // pages not yet handed over advance no variable file.
    marvolect::LabelPrintControl control;
    control.cancelRequested = [] { return marvolect::terminationSignal() != 0; };
    marvolect::LabelPrintJob job;
    if (!job.prepare(document, labelPath, options, error, control)) {
        writeError(error);
        return 1;
    }
    QList<QString> notes;
    qint64 pages = job.pageCount();
    if (!printerName.isEmpty()) {
        if (QPrinterInfo::printerInfo(printerName).isNull()) {
            writeError(tx("Drucker nicht gefunden. %1").arg(printerName));
            return 1;
        }
        marvolect::PrinterPrintTarget target;
        target.printerName = printerName;
        target.driverOutput = driverOutput;
        target.documentName = QFileInfo(labelPath).fileName();
        // Pages a queue took stay taken: the caller learns how many labels
        // went out, so that nobody prints them again blindly.
        int handedOver = 0;
        control.pagesHandedOver = [&handedOver](int taken) { handedOver = taken; };
        qint64 output = -1;
        if (!marvolect::printOnPrinter(job, target, error, notes, control, &output)) {
            writeError(error.isEmpty() ? tx("Nativer Druck nicht verfügbar.") : error);
            if (driverOutput.isEmpty() && handedOver > 0)
                writeError(job.handedOverNote(handedOver));
            return 1;
        }
        // The queue's page ranges may leave pages out.
        if (output >= 0)
            pages = output;
    } else if (!job.writePdf(printPdf, error, control)) {
        writeError(error);
        return 1;
    }
    // The job's own notes (linked labels left out) before those of the output.
    for (const QString& note : job.notes() + notes)
        writeError(note);
    writeLine(stdout, QString::number(pages) + tx(" Seite(n) ausgegeben."));
    return job.standInPictures() > 0 ? kExitStandInPictures : 0;
}

// Every adjustable feature of the printer with the stored driver settings,
// one line each, the current value marked; always exit code 0.
int runFeatureListing(const QString& printer)
{
    const QList<marvolect::PrinterFeature> features =
        marvolect::printerFeatures(printer, marvolect::storedPrinterSettings(printer), true);
    for (const marvolect::PrinterFeature& feature : features) {
        QStringList values;
        for (qsizetype i = 0; i < feature.values.size(); ++i) {
            const QString label = i < feature.labels.size() ? feature.labels.at(i) : QString();
            values << (feature.values.at(i) == feature.current ? QStringLiteral("*") + label : label);
        }
        writeLine(stdout, feature.name + QStringLiteral(" [") + feature.key + QStringLiteral("]: ")
                              + values.join(QStringLiteral(", ")));
    }
    writeLine(stdout, QString::number(features.size()) + tx(" Merkmal(e)."));
    return 0;
}

// A command-line entry that no Qt file name stands for exactly (bytes that
// are not valid in the file-name encoding): Qt reads it with a replacement
// character and would open, or write, a file of another name.
struct RawArgument
{
    QString decoded;
    QByteArray raw;
};

QList<RawArgument> unrepresentableArguments(int argc, char** argv)
{
    QList<RawArgument> result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString decoded = QFile::decodeName(raw);
        if (QFile::encodeName(decoded) != raw)
            result.append({decoded, raw});
    }
    return result;
}

// The first of `names` that came from such an entry, given alone or as the
// value of an option written with an equals sign.
QString firstUnrepresentable(const QStringList& names, const QList<RawArgument>& unrepresentable)
{
    for (const QString& name : names) {
        for (const RawArgument& entry : unrepresentable) {
            if (entry.decoded == name || entry.decoded.endsWith(QLatin1Char('=') + name))
                return name;
        }
    }
    return {};
}

// The label file's own bytes when it came from such an entry, so that it
// is read by the name it has; empty for an ordinary name. Unknown (false)
// when different entries read the same.
bool labelBytes(const QString& label, const QList<RawArgument>& unrepresentable, QByteArray& raw)
{
    raw.clear();
    for (const RawArgument& entry : unrepresentable) {
        if (entry.decoded != label)
            continue;
        if (!raw.isEmpty() && raw != entry.raw)
            return false;
        raw = entry.raw;
    }
    return true;
}

// Passwords typed for databases and for the settings sit in this process's
// memory: a crash writes no core file with them, and the user's other
// programs cannot read them through the debugging interface.
void keepMemoryPrivate()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

int runInteractive(const QStringList& files, bool displayMissing)
{
    // The offscreen fallback of the batch modes would run an invisible window
    // that nobody can close.
    if (displayMissing) {
        writeError(tx("Kein Bildschirm gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt): Das Programmfenster "
                      "kann nicht geöffnet werden. Ohne Bildschirm arbeiten nur --pdf, --preview, --print-pdf und "
                      "--printer."));
        return 1;
    }
    int code = 1;
    {
        QQmlApplicationEngine engine;
        if (!marvolect::loadMainWindow(engine, files))
            return 1;
        marvolect::quitOnTerminationSignal(*QCoreApplication::instance());
        code = QCoreApplication::exec();
    }
    // Print tasks still running (the loop quit on a termination signal)
    // cancel and end before the program does, taking their temporary files.
    const QList<marvolect::LabelPrintTask*> tasks =
        QCoreApplication::instance()->findChildren<marvolect::LabelPrintTask*>(Qt::FindDirectChildrenOnly);
    for (marvolect::LabelPrintTask* task : tasks)
        task->cancel();
    qDeleteAll(tasks);
    // Qt Quick hands part of what the windows held to deleteLater as the
    // engine goes (a Canvas's painted image with its painter); the event
    // loop has ended, so those deletions run here or never.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

} // namespace

int runMarvolect(int argc, char** argv)
{
    keepMemoryPrivate();
    const QList<RawArgument> unrepresentable = unrepresentableArguments(argc, argv);
    // Without a display the command-line modes still run: they never show a window.
    const bool displayMissing = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (displayMissing)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MarvolectVyx-Qt"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.15.0"));
    marvolect::applyProgramLanguage(marvolect::programLanguage());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/Marvolect.ico")));

    QCommandLineParser parser;
    parser.setApplicationDescription(tx("Marvolect Vyx – Etiketteneditor"));
    parser.addHelpOption();
    parser.addVersionOption();
    // Value names are words of the help text too: in the program language.
    parser.addPositionalArgument(tx("etikett"), tx("Vorhandene .etk-Dateien"), tx("[etikett…]"));
    const auto option = [](const char* name, const QString& description, const char* valueName = nullptr,
                           const char* defaultValue = nullptr) {
        QCommandLineOption result(QString::fromLatin1(name), description);
        if (valueName)
            result.setValueName(tx(valueName));
        if (defaultValue)
            result.setDefaultValue(QString::fromLatin1(defaultValue));
        return result;
    };
    parser.addOptions({
        option("pdf", tx("PDF speichern"), "datei"),
        option("preview", tx("PNG für die Sichtprüfung speichern"), "datei"),
        option("print-pdf", tx("Druckauftrag als PDF speichern"), "datei"),
        option("printer", tx("Druckauftrag an einen benannten Systemdrucker senden"), "name"),
        option("printer-output", tx("Dateiziel für den nativen Windows-Druckertreiber"), "datei"),
        option("linked", tx("Verknüpfte Etiketten in den Druckauftrag aufnehmen")),
        option("records", tx("SQLite-Datensätze für den Druck laden")),
        option("copies", tx("Druckmenge pro Etikett oder Datensatz"), "zahl", "1"),
        option("first-record", tx("Erste Zeile der SQLite-Abfrage (ab 1)"), "zahl", "0"),
        option("record-count", tx("Anzahl SQLite-Datensätze (0 für alle)"), "zahl", "-1"),
        option("print-rotation", tx("Druckseite um 0, 90, 180 oder 270 Grad drehen"), "grad", "0"),
        option("start-slot", tx("Erstes Etikettenfeld auf dem ersten Druckbogen (ab 1)"), "feld", "1"),
        option("input", tx("Variable Eingabe (mehrfach verwendbar)"), "T:1=Wert"),
        option("variables-dir", tx("Lokaler Ordner für globale VAR-Dateien"), "ordner"),
        option("copies-per-label", tx("Identische Kopien je Etikett (gleicher Zählerstand)"), "zahl", "1"),
        option("sets", tx("Den ganzen Druckauftrag so oft wiederholen"), "zahl", "1"),
        option("printer-features",
               tx("Einstellbare Druckermerkmale (Druckhitze, Geschwindigkeit …) eines Druckers auflisten"), "name"),
    });
    parser.process(app);

    const auto given = [&parser](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };

    if (given("printer-features")) {
        quietLibraries();
        return runFeatureListing(value("printer-features"));
    }

    const QStringList files = parser.positionalArguments();
    const qsizetype n = files.size();
    const bool exportMode = given("pdf") || given("preview");
    const bool printMode = given("printer") || given("print-pdf");
    const bool inputGiven = given("input") || given("variables-dir");
    bool printOnly = false;
    for (const char* name : {"linked", "records", "copies", "first-record", "record-count", "print-rotation",
                             "printer-output", "start-slot", "copies-per-label", "sets"})
        printOnly = printOnly || given(name);
    bool refused = (exportMode && n != 1) || (exportMode && printMode) || (printMode && n != 1)
        || (given("print-pdf") && given("printer"))
        || (given("printer-output") && (!given("printer") || value("printer-output").isEmpty()))
        || (given("printer") && value("printer").isEmpty()) || (given("print-pdf") && value("print-pdf").isEmpty())
        || (inputGiven && !exportMode && !printMode) || (printOnly && !printMode);
    if (!refused && printMode) {
        for (const char* name :
             {"copies", "first-record", "record-count", "print-rotation", "start-slot", "copies-per-label", "sets"}) {
            bool ok = false;
            value(name).toInt(&ok, 10);
            refused = refused || !ok;
        }
    }
    if (refused)
        parser.showHelp(1);

    if (printMode || exportMode)
        quietLibraries();
    // A batch mode reads its label by the name it has, whatever its bytes;
    // the files it writes, its variable folder and the window's labels need
    // a name Qt can hold.
    QByteArray labelRaw;
    const bool batch = printMode || exportMode;
    const bool labelKnown = !batch || labelBytes(files.first(), unrepresentable, labelRaw);
    QStringList fileNames = batch && labelKnown ? QStringList() : files;
    for (const char* name : {"pdf", "preview", "print-pdf", "printer-output", "variables-dir"}) {
        if (given(name))
            fileNames.append(value(name));
    }
    const QString unusable = firstUnrepresentable(fileNames, unrepresentable);
    if (!unusable.isEmpty()) {
        writeError(tx("Der Dateiname „%1“ ist kein gültiges UTF-8 und kann nicht verwendet werden.").arg(unusable));
        return 1;
    }
    if (printMode) {
        const auto number = [&value](const char* name) { return value(name).toInt(nullptr, 10); };
        marvolect::LabelPrintOptions options;
        options.quantity = number("copies");
        options.useDatabase = given("records");
        options.includeLinkedLabels = given("linked");
        options.firstRecord = number("first-record");
        options.recordCount = number("record-count");
        options.rotation = number("print-rotation");
        options.startSlot = number("start-slot");
        options.copiesPerLabel = number("copies-per-label");
        options.labelSets = number("sets");
        marvolect::catchTerminationSignals();
        const int code = runPrint(files.first(), labelRaw, value("print-pdf"), value("printer"),
                                  value("printer-output"), options, parser.values(QStringLiteral("input")),
                                  value("variables-dir"));
        marvolect::endByTerminationSignal();
        return code;
    }
    if (exportMode)
        return runExport(files.first(), labelRaw, value("pdf"), value("preview"), given("pdf"), given("preview"),
                         parser.values(QStringLiteral("input")), value("variables-dir"));
    marvolect::catchTerminationSignals();
    const int code = runInteractive(files, displayMissing);
    marvolect::endByTerminationSignal();
    return code;
}

int qMain(int argc, char** argv)
{
    return runMarvolect(argc, argv);
}

int main(int argc, char** argv)
{
    // What is buffered for standard output (the help text) is written out
    // even where the sanitized build's leak check ends the process: it ends
    // it before the C library would.
    std::atexit([] { std::fflush(stdout); });
    // Before any thread exists: printing is the program's heaviest work.
    marvolect::keepPrintBuffersInHeap();
    return qMain(argc, argv);
}
