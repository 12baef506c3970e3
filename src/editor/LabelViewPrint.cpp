// Printing the open label: the print-option map read into the options of a
// job, the print task started on a printer or into a print PDF, the values
// the print advanced written back into the label, and the synchronous
// preparation that the preview and the task-less print PDF share.

#include "editor/LabelView.h"

#include "editor/MapReaders.h"
#include "editor/PrintInputs.h"
#include "editor/ProgramPreferences_p.h"
#include "language/Translation.h"
#include "print/LabelPrintTask.h"
#include "print/PrinterSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSet>

#include <cmath>

namespace marvolect {

namespace {

// The limits of the print-option map.
constexpr int kMaxQuantity = 10000;
constexpr int kMaxRecord = 1000000;
constexpr int kMaxStartSlot = 9801; // 99 columns x 99 rows

// True only for a local file whose suffix is "pdf" in any case: "/tmp/a.PDF" passes, while
// "/tmp/a.pdf.txt" and any non-local URL do not. The file itself need not exist.
bool isPrintPdfTarget(const QUrl& destination)
{
    return destination.isLocalFile()
        && QFileInfo(destination.toLocalFile()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// A driver override: -1 when absent; any other value through toInt, so a
// value that does not convert becomes 0.
int driverOverride(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? -1 : it->toInt();
}

// An object the print counted still stands as the print found it.
bool unchangedSincePrint(const EtkObject& now, const EtkObject& then)
{
    // Only these five fields are compared. An object that was moved or resized since the print
    // started still takes the printed value; one whose text, name or counter changed does not.
    return now.dataMode == then.dataMode && now.text == then.text && now.name == then.name
        && now.global == then.global && now.counter == then.counter;
}

} // namespace

// Fills the options from the map and, when a record is shown without a database print, binds that
// record into the given document. It stops at the first failing check, sets an error status and
// returns false, so the options may then be partly filled. Callers pass a copy of the current
// document, never the current state itself.
bool LabelView::collectPrintOptions(EtkDocument& document, LabelPrintOptions& options, const QVariantMap& map)
{
    if (!m_renderer)
        return false;
    // The lock is read from the program's own preference map only, not from the predecessor's
    // store.
    if (storedProgramPreferences().value(QStringLiteral("blockMissingFonts")).toBool()) {
        const QStringList missing = missingFonts();
        if (!missing.isEmpty()) {
            setStatus(tx("Druck gesperrt: Schriften fehlen (%1). Die Sperre lässt sich in den "
                         "Programmeinstellungen aufheben.")
                          .arg(missing.join(QStringLiteral(", "))),
                      true);
            return false;
        }
    }

    readFlag(map, QStringLiteral("useDatabase"), options.useDatabase);
    readFlag(map, QStringLiteral("includeLinkedLabels"), options.includeLinkedLabels);
    // The view's per-printer settings replace the stored program-wide ones for the same printer
    // name, because insert overwrites an existing key.
    options.printerSettings = allStoredPrinterSettings();
    for (auto it = m_labelPrinterSettings.constBegin(); it != m_labelPrinterSettings.constEnd(); ++it)
        options.printerSettings.insert(it.key(), it.value());

    // The reads are chained with &&, so reading stops at the first invalid value. Ranges: quantity
    // 1 to 10000, firstRecord 0 to 1000000, recordCount -1 to 1000000, startSlot 1 to 9801.
    const bool numbersValid = readNumber(map, QStringLiteral("quantity"), options.quantity, 1, kMaxQuantity)
        && readNumber(map, QStringLiteral("firstRecord"), options.firstRecord, 0, kMaxRecord)
        && readNumber(map, QStringLiteral("recordCount"), options.recordCount, -1, kMaxRecord)
        && readRotation(map, options.rotation)
        && readNumber(map, QStringLiteral("startSlot"), options.startSlot, 1, kMaxStartSlot)
        && readNumber(map, QStringLiteral("copiesPerLabel"), options.copiesPerLabel, 1, kMaxQuantity)
        && readNumber(map, QStringLiteral("labelSets"), options.labelSets, 1, kMaxQuantity);
    if (!numbersValid) {
        setStatus(tx("Druckmenge, Kopien, Sätze, Datensatzbereich, Startfeld oder Drehung ist ungültig."), true);
        return false;
    }
    options.variables.variableDirectory = m_variableDirectory.toLocalFile();
    // The records print in the order the record dialog shows them.
    options.sortField = m_recordSortField;
    options.descending = m_recordSortDescending;

    // Record numbers are 1-based positions in the loaded records and are kept in the order given.
    // With five records, [3, 1] yields (3, record at index 2) and then (1, record at index 0).
    // Values such as 2.5, 0, 6 or a second 3 reject the whole print. An empty or absent list adds
    // no record.
    if (options.useDatabase) {
        QSet<int> chosen;
        for (const QVariant& entry : map.value(QStringLiteral("recordNumbers")).toList()) {
            bool ok = false;
            const double number = entry.toDouble(&ok);
            if (!ok || !std::isfinite(number) || number != std::trunc(number) || number < 1
                || number > m_databaseRecords.size() || chosen.contains(int(number))) {
                setStatus(tx("Der ausgewählte Datensatz ist nicht mehr verfügbar."), true);
                return false;
            }
            chosen.insert(int(number));
            options.records.append({int(number), m_databaseRecords.at(int(number) - 1)});
        }
    }
    // The size of the print is known before it is prepared, from the loaded
    // records where they tell it.
    if (QString error; !printFits(document, options, m_databaseRecords.isEmpty() ? nullptr : &m_databaseRecords, error)) {
        setStatus(error, true);
        return false;
    }

    const QString inputMessage = tx("Eine Eingabe gehört nicht zu einem variablen Druckfeld.");
    if (!readPrintInputValues(map.value(QStringLiteral("inputValues")).toMap(), options.variables.inputValues)) {
        setStatus(inputMessage, true);
        return false;
    }
    // Linked quantities and inputs are read only when linked labels are included; otherwise they
    // are ignored. Each quantity must lie between 1 and 10000.
    if (options.includeLinkedLabels) {
        const QVariantMap quantities = map.value(QStringLiteral("linkedQuantities")).toMap();
        for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it) {
            int quantity = 0;
            if (!readNumber(quantities, it.key(), quantity, 1, kMaxQuantity)) {
                setStatus(tx("Die Druckmenge eines Folgeetiketts ist ungültig."), true);
                return false;
            }
            options.linkedQuantities.insert(it.key(), quantity);
        }
        const QVariantMap linkedInputs = map.value(QStringLiteral("linkedInputValues")).toMap();
        for (auto it = linkedInputs.constBegin(); it != linkedInputs.constEnd(); ++it) {
            // operator[] creates the entry for this key before its values are read into it.
            if (!readPrintInputValues(it.value().toMap(), options.linkedInputValues[it.key()])) {
                setStatus(inputMessage, true);
                return false;
            }
        }
    }

    // The record shown in the editor is what the user sees on the label,
    // its pictures included (its print conditions are not applied, as
    // without a record).
    if (!options.useDatabase && m_databaseRecord > 0 && m_databaseRecord <= m_databaseRecords.size()) {
        QString error;
        if (!bindSqliteRow(document, m_databaseRecords.at(m_databaseRecord - 1), error)) {
            setStatus(error, true);
            return false;
        }
        options.variables.record = m_databaseRecords.at(m_databaseRecord - 1);
        options.variables.recordConditions = false;
    }
    return true;
}

// A name of only spaces is refused like an empty one. The three driver overrides are -1 when the
// map lacks them.
QObject* LabelView::startPrint(const QString& printerName, const QVariantMap& options)
{
    if (printerName.trimmed().isEmpty()) {
        setStatus(tx("Bitte einen verfügbaren Drucker wählen."), true);
        return nullptr;
    }
    LabelPrintRequest request;
    request.printerName = printerName;
    request.printerOutput = options.value(QStringLiteral("printerOutput")).toUrl();
    request.driverResolution = driverOverride(options, QStringLiteral("driverResolution"));
    request.driverDuplex = driverOverride(options, QStringLiteral("driverDuplex"));
    request.driverColor = driverOverride(options, QStringLiteral("driverColor"));
    return startPrintTask(std::move(request), options);
}

QObject* LabelView::startPrintPdf(const QUrl& destination, const QVariantMap& options)
{
    if (!isPrintPdfTarget(destination)) {
        setStatus(tx("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen."), true);
        return nullptr;
    }
    LabelPrintRequest request;
    request.pdfFile = destination;
    return startPrintTask(std::move(request), options);
}

// Runs the same checks as a real start (busy task, fonts, numbers, records, inputs) without
// starting anything. Any failure sets the status, and the request is then dropped.
bool LabelView::printAccepted(const QVariantMap& options)
{
    LabelPrintRequest request;
    return takePrintRequest(request, options);
}

// Refuses while a task is running. startObjects keeps the object list as it stood before
// collectPrintOptions binds a record into request.document.
bool LabelView::takePrintRequest(LabelPrintRequest& request, const QVariantMap& map)
{
    if (printing()) {
        setStatus(tx("Für dieses Etikett läuft bereits ein Druckauftrag."), true);
        return false;
    }
    request.document = m_currentState.document;
    request.startObjects = m_currentState.document.objects;
    return collectPrintOptions(request.document, request.options, map);
}

// The request must be taken and checked before the path and title are added.
LabelPrintTask* LabelView::startPrintTask(LabelPrintRequest request, const QVariantMap& map)
{
    if (!takePrintRequest(request, map))
        return nullptr;
    request.documentPath = m_sourceUrl.toLocalFile();
    request.title = documentName();

    // The task outlives a closed view; the QML dismisses it.
    auto* task = new LabelPrintTask(std::move(request), QCoreApplication::instance());
    QQmlEngine::setObjectOwnership(task, QQmlEngine::CppOwnership);
    // The generation is captured so that a print of a document replaced in the meantime writes
    // nothing back into the new one. Because the view is the connection's context, the lambda
    // never runs after the view is gone.
    const qint64 generation = m_documentGeneration;
    connect(task, &LabelPrintTask::finished, this, [this, task, generation] { finishPrint(*task, generation); });
    m_printTask = task;
    emit printingChanged();
    task->start();
    return task;
}

// printingChanged is emitted in both cases. A stale print sets no status, because only
// writeBackPrint reports the task's message.
void LabelView::finishPrint(const LabelPrintTask& task, qint64 generation)
{
    if (generation == m_documentGeneration)
        writeBackPrint(task);
    emit printingChanged();
}

// Each update is matched by kind and number. If the object was removed, or edited since the print
// started, its printed value is dropped. When at least one value is taken, the changed copy goes
// through commit as one step. The task's message becomes the status either way.
void LabelView::writeBackPrint(const LabelPrintTask& task)
{
    EtkDocument document = m_currentState.document;
    bool taken = false;
    for (const LabelPrintTask::Update& update : task.updates()) {
        const auto it = std::find_if(document.objects.begin(), document.objects.end(), [&](const EtkObject& o) {
            return o.kind == update.object.kind && o.number == update.object.number;
        });
        if (it == document.objects.end() || !unchangedSincePrint(*it, update.object))
            continue;
        it->text = update.text;
        taken = true;
    }
    if (taken) {
        // Read before commit, because the commit makes the label differ from its saved revision.
        const bool wasClean = !dirty();
        if (!commit(std::move(document), m_currentState.selectedIndices, true, std::nullopt)) {
            setStatus(task.message() + u'\n' + tx("Die Druckwerte konnten nicht ins Etikett übernommen werden."),
                      true);
            return;
        }
        // A locked label that was clean stays clean.
        if ((m_editingLocked || m_savingLocked) && wasClean) {
            m_savedRevision = m_currentState.revision;
            emit historyChanged();
        }
    }
    setStatus(task.message(), task.failed());
}

// Works on a copy of the current document, so a record bound for the preparation never reaches the
// editor's state.
bool LabelView::preparePrint(LabelPrintJob& job, const QVariantMap& map)
{
    EtkDocument document = m_currentState.document;
    LabelPrintOptions options;
    if (!collectPrintOptions(document, options, map))
        return false;
    QString error;
    if (!job.prepare(document, m_sourceUrl.toLocalFile(), options, error, {})) {
        setStatus(error, true);
        return false;
    }
    return true;
}

// Synchronous and without a task. Unlike startPrintPdf, it does not refuse while another print is
// running.
bool LabelView::exportPrintPdf(const QUrl& destination, const QVariantMap& options)
{
    if (!isPrintPdfTarget(destination)) {
        setStatus(tx("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen."), true);
        return false;
    }
    LabelPrintJob job;
    if (!preparePrint(job, options))
        return false;
    QString error;
    if (!job.writePdf(destination.toLocalFile(), error, {})) {
        setStatus(error, true);
        return false;
    }
    // With three pages and one note the status reads the page line followed by the note, each on
    // its own line.
    setStatus((QStringList{tx("Druck-PDF mit %1 Seite(n) gespeichert.").arg(job.pageCount())} + job.notes())
                  .join(QLatin1Char('\n')),
              false);
    return true;
}

// False when no task was ever started or the last one has finished.
bool LabelView::printing() const
{
    return m_printTask && m_printTask->running();
}

void LabelView::cancelCurrentPrint()
{
    if (printing())
        m_printTask->cancel();
}

} // namespace marvolect
