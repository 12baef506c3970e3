// One label file of a job as one part: its sheet, page layout, inputs,
// global variables and counters, then its labels or records.

#include "document/EtkGeometry.h"
#include "print/LabelPrintJob_p.h"

#include "language/Translation.h"
#include "render/LabelRenderer.h"
#include "values/LabelValueRules.h"

#include <QFileInfo>
#include <QPageSize>
#include <QRectF>
#include <QScopeGuard>

#include <cmath>

namespace marvolect {

namespace {

constexpr int kMaxGridCells = 99; // columns and rows each

// The pitch must be finite and at least 0.001 in size, and label plus spacing must be positive.
// For example, a pitch of 0.0005 or NaN is rejected.
bool validPitch(double pitch, double labelSize, double spacing)
{
    return std::isfinite(pitch) && std::abs(pitch) >= 0.001 && labelSize + spacing > 0;
}

// Cells per page, start slot, sheet mode and pitch of the part's label.
bool setUpSheet(const EtkDocument& document, bool top, int startSlot, LabelPrintJob::PartState& part,
                QString& error)
{
    // Both grid dimensions must lie in 1..99 before any cell count is formed, so columns × rows is
    // at most 9801.
    if (document.columns < 1 || document.columns > kMaxGridCells || document.rows < 1
        || document.rows > kMaxGridCells) {
        error = tx("Die Anzahl der Zeilen oder Spalten ist ungültig.");
        return false;
    }
    // Set even for a single cell; the checks below apply only to grids.
    part.pitch = labelGridPitch(document);
    const int cells = document.columns * document.rows;
    // A single-cell label needs no sheet mode, start slot or pitch checks.
    if (cells == 1)
        return true;
    // Sheet mode is on when any printable object repeats on the sheet.
    part.sheetMode = std::any_of(document.objects.cbegin(), document.objects.cend(),
                                 [](const EtkObject& object) { return object.printVisible && object.repeatOnSheet; });
    if (part.sheetMode) {
        part.cellsPerPage = cells;
        // Only the top label honours the start slot, turning the 1-based slot into an index: start
        // slot 3 becomes slot 2. Linked labels always start at slot 0.
        part.slot = top ? startSlot - 1 : 0;
        if (part.slot >= cells) {
            error = tx("Das Startfeld muss zwischen 1 und %1 liegen.").arg(cells);
            return false;
        }
    }
    // Each pitch is checked only in a direction that has more than one cell.
    if ((document.columns > 1 && !validPitch(part.pitch.x(), document.labelWidth, document.spacingX))
        || (document.rows > 1 && !validPitch(part.pitch.y(), document.labelHeight, document.spacingY))) {
        error = tx("Die Etikettenabstände ergeben keinen gültigen Druckbogen.");
        return false;
    }
    const QRectF first(document.firstX, document.firstY, document.labelWidth, document.labelHeight);
    const QRectF last = first.translated((document.columns - 1) * part.pitch.x(), (document.rows - 1) * part.pitch.y());
    // The sheet is widened by 0.01 on every side, so a last cell ending at 210.004 on a 210 page
    // still fits.
    const QRectF page(-0.01, -0.01, document.pageWidth + 0.02, document.pageHeight + 0.02);
    // The union of the first and last cells spans the whole grid, since every cell lies on the
    // line between them.
    if (!(document.labelWidth > 0) || !(document.labelHeight > 0) || !page.contains(first.united(last))) {
        error = tx("Die Etikettenfelder passen mit diesen Abständen nicht auf den Druckbogen.");
        return false;
    }
    return true;
}

bool quarterTurned(int degrees)
{
    // Only 90 and 270 swap width and height; any other value is treated as unturned.
    return degrees == 90 || degrees == 270;
}

} // namespace

// Prepares one label file as a part. It sets up the sheet and layout, registers the part, then
// applies inputs, registers globals and counters, and places labels or records. It then flushes
// globals, stores counts and counter results, and finally recurses into linked labels. Any step's
// failure returns false with state.error set.
bool LabelPrintJob::prepareLabelFile(Preparation& state, const EtkDocument& document, const QString& path,
                                     int quantity, const QString& key)
{
    QString& error = state.error;
    const LabelPrintOptions& options = state.options;
    if (cancelled(state.control, error))
        return false;

    PartState part;
    part.document = &document;
    // An empty key marks the top label; linked labels are prepared under their key.
    part.top = key.isEmpty();
    PartState* const outer = state.part;
    state.part = &part;
    // state.part points at this stack object only while this call runs; the guard restores the
    // outer part on every return, including from linked-label recursion.
    const auto restore = qScopeGuard([&] { state.part = outer; });

    if (!setUpSheet(document, part.top, options.startSlot, part, error))
        return false;

    QSizeF size(document.pageWidth, document.pageHeight);
    // Width and height swap when exactly one of the two rotations is a quarter turn. Example: a
    // 100 × 50 document printed at 90 becomes 50 × 100; both at 90 stays 100 × 50.
    if (quarterTurned(document.rotation) != quarterTurned(options.rotation))
        size.transpose();
    // An exact custom size without margins; full-page mode keeps positions measured from the
    // paper's edge.
    part.layout = QPageLayout(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                              QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    part.layout.setMode(QPageLayout::FullPageMode);
    if (!part.layout.isValid()) {
        error = tx("Das gespeicherte Seitenformat kann nicht gedruckt werden.");
        return false;
    }

    part.settings = document.printSettings.value_or(EtkPrintSettings());
    // Only the top label walks database records; linked labels place their own quantity.
    part.records = part.top && options.useDatabase;
    // The index and starting page count are taken before the part is appended, so pageCount()
    // counts only this part's pages.
    part.partIndex = state.job.m_parts.size();
    part.pagesAtStart = state.job.m_pages.size();
    // Only linked parts carry their own printer name; the top part's stays empty.
    state.job.m_parts.append(Part{QFileInfo(path).fileName(), part.records, 0, 0,
                            part.top ? QString() : document.printerName, document.paperId});
    part.counter = std::any_of(document.objects.cbegin(), document.objects.cend(), advancesCounter);

    part.variables = options.variables;
    if (!part.top)
        part.variables.record.clear(); // the top label's shown record
    part.variables.dateTime = state.moment;
    part.variables.keepCounterText = true;
    if (!part.variables.imageFiles)
        part.variables.imageFiles = state.imageFiles;
    // Each label file finds its pictures beside itself, and takes only
    // those the print can draw (a damaged one prints the embedded picture).
    part.variables.labelFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    part.variables.pictureDrawable = [](const EtkObject& object) {
        return LabelRenderer::pictureDrawable(object, LabelRenderer::Check);
    };
    // A linked label takes the inputs filed under its key, or none at all.
    const auto linkedInputs = options.linkedInputValues.constFind(key);
    if (!part.top)
        part.variables.inputValues = linkedInputs != options.linkedInputValues.cend() ? *linkedInputs
                                                                                      : QHash<qint64, QString>();
    if (!state.applyInputs(document))
        return false;
    const bool hasFolder = !part.variables.variableDirectory.isEmpty();
    // For a linked label with inputs and a variable folder, every global variable field is
    // registered, with its own text as the fallback value.
    if (!part.top && linkedInputs != options.linkedInputValues.cend() && hasFolder) {
        for (const EtkObject& object : document.objects) {
            if (object.dataMode == 2 && object.global && state.registerGlobalVariable(object.name, object.text).isEmpty())
                return false;
        }
    }
    // Every value known to the job is offered first; values typed for this part then override by
    // name.
    for (auto it = state.job.m_globalChanges.cbegin(); it != state.job.m_globalChanges.cend(); ++it)
        part.variables.globalValues.insert(it->name, it->value);
    for (auto it = part.typedGlobals.cbegin(); it != part.typedGlobals.cend(); ++it)
        part.variables.globalValues.insert(state.job.m_globalChanges.value(it.key()).name, it.value());
    // Runs after the inputs, so typed global values can become counter start values.
    if (!state.registerGlobalCounters(document))
        return false;

    // Copies per label apply only to the top label; linked labels print each instance once.
    part.copies = part.top ? options.copiesPerLabel : 1;
    if (!part.records) {
        if (!state.placeLabels(document, quantity))
            return false;
    } else if (!document.database.active) {
        error = tx("SQLite ist für dieses Etikett nicht aktiviert.");
        return false;
    } else if (!options.records.isEmpty() ? !state.placeChosenRecords(quantity)
                                          : !state.placeQueryRecords(path, quantity)) {
        return false;
    }
    // Flushes the global values of the part's last page, which no later page start would flush.
    if (!state.flushGlobalValues())
        return false;

    Part& done = state.job.m_parts[part.partIndex];
    done.count = part.records ? part.recordsProcessed : static_cast<int>(part.cellsPlaced);
    done.pageCount = part.pageCount(state.job.m_pages.size());
    // Only the top part of the first set fixes the job's first-part page count and counter starts.
    const bool firstTop = part.top && state.set == 0;
    if (firstTop) {
        state.job.m_firstPartPageCount = state.job.m_pages.size();
        state.job.m_counterStarts = part.startValues;
    }
    // Every counter's end value is computed, so a counter that cannot advance fails any part. Only
    // the first top part records values that differ from the stored text.
    for (qint64 i = 0; i < document.objects.size(); ++i) {
        const EtkObject& object = document.objects.at(i);
        if (!advancesCounter(object))
            continue;
        QString value;
        if (!state.counterValueAfter(i, state.counterProgress(object), value))
            return false;
        if (firstTop && value != object.text)
            state.job.m_counterUpdates.append({i, value});
    }

    // Linked labels follow only when this part placed at least one cell.
    if (options.includeLinkedLabels && part.cellsPlaced > 0)
        return prepareLinkedLabels(state, document, path, key);
    return true;
}

bool LabelPrintJob::Preparation::applyInputs(const EtkDocument& document)
{
    PartState& part = *this->part;
    // In index order, so the same inputs always report the same failure.
    QList<qint64> indices = part.variables.inputValues.keys();
    std::sort(indices.begin(), indices.end());
    for (qint64 index : std::as_const(indices)) {
        // This first pass only validates inputs that have rules; out-of-range indices are rejected
        // by the second pass.
        if (index < 0 || index >= document.objects.size() || !document.objects.at(index).inputRules)
            continue;
        const EtkObject& object = document.objects.at(index);
        QString message;
        if (!validateLabelInput(*object.inputRules, part.variables.inputValues.value(index), message)) {
            // The name shown falls back from the prompt to the label, then to a 1-based number:
            // index 0 gives input 1.
            QString name = object.inputRules->prompt;
            if (name.isEmpty())
                name = object.label;
            if (name.isEmpty())
                name = tx("Eingabe %1").arg(index + 1);
            error = QStringLiteral("„%1“: %2").arg(name, message);
            return false;
        }
    }
    const bool hasFolder = !part.variables.variableDirectory.isEmpty();
    for (qint64 index : std::as_const(indices)) {
        // Every input must belong to a variable field (dataMode 2), whether or not it has rules.
        if (index < 0 || index >= document.objects.size() || document.objects.at(index).dataMode != 2) {
            error = tx("Eine Eingabe gehört nicht zu einem variablen Druckfeld.");
            return false;
        }
        const EtkObject& object = document.objects.at(index);
        const QString value = part.variables.inputValues.value(index);
        // Only the top label reports typed values that differ from the stored text.
        if (part.top && value != object.text)
            job.m_inputUpdates.insert(index, value);
        if (!object.global || !hasFolder)
            continue;
        // Registered with an empty fallback; an existing variable file still supplies its value.
        const QString key = registerGlobalVariable(object.name, QString());
        if (key.isEmpty())
            return false;
        const auto typed = part.typedGlobals.constFind(key);
        // Two fields naming the same global variable (same key) must receive the same typed value.
        if (typed != part.typedGlobals.cend() && *typed != value) {
            error = tx("Für die globale Variable „%1“ wurden unterschiedliche Werte eingegeben.").arg(object.name);
            return false;
        }
        part.typedGlobals.insert(key, value);
    }
    return true;
}

bool LabelPrintJob::Preparation::registerGlobalCounters(const EtkDocument& document)
{
    PartState& part = *this->part;
    for (qint64 i = 0; i < document.objects.size(); ++i) {
        // Only global fields that actually advance are counted.
        const EtkObject& object = document.objects.at(i);
        if (!advancesCounter(object) || !object.global)
            continue;
        const QString key = registerGlobalVariable(object.name, object.text);
        if (key.isEmpty())
            return false;
        // A global variable may be counted by only one object per label file, since both would
        // write the same file.
        if (std::find(part.counterKeys.cbegin(), part.counterKeys.cend(), key) != part.counterKeys.cend()) {
            error = tx("Die globale Variable „%1“ wird im selben Etikett mehrfach gezählt.").arg(object.name);
            return false;
        }
        const auto typed = part.typedGlobals.constFind(key);
        // A value typed in this part wins; otherwise the job's current value for the variable is
        // the start.
        part.startValues.insert(i, typed != part.typedGlobals.cend() ? *typed : job.m_globalChanges.value(key).value);
        part.counterKeys.insert(i, key);
    }
    return true;
}

} // namespace marvolect
