// Data-source settings of texts and barcodes: the map the data-source pane
// reads, the copy-source list, and the checked write of an edited map.

#include "editor/DataSources.h"

#include "editor/LabelView.h"
#include "editor/MapReaders.h"
#include "editor/ObjectKeys.h"
#include "editor/ObjectProperties.h"
#include "language/Translation.h"
#include "values/GlobalVariables.h"
#include "values/LabelCounters.h"
#include "values/LabelVariables.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>

namespace marvolect {

namespace {

// Copy rows 1..10 are the data takeover; 11 is the linked whole field.
constexpr int kCopyRows = 10;
// Copy rows are indexed from 1, so copyFields[1..10] are the takeover rows and copyFields[11] is
// the whole-field link.
constexpr int kLinkedField = 11;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Only texts and barcodes carry data-source settings. Every public function here returns early for
// other kinds.
bool isDataObject(const EtkObject& object)
{
    return object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode;
}

// Every kind other than Text gives 'B', so this is meaningful only after isDataObject.
char letterOf(const EtkObject& object)
{
    return object.kind == ObjectKind::Text ? 'T' : 'B';
}

// A variable name judged on its own: without a folder of the view, a private
// empty folder stands in, so that nothing another program left in a shared
// one can refuse a valid name.
bool checkVariableName(const QString& folder, const QString& name, QString& error)
{
    if (!folder.isEmpty())
        return !globalVariablePath(folder, name, error).isEmpty();
    // The temporary folder is removed when `empty` goes out of scope, after the check.
    const QTemporaryDir empty;
    if (!empty.isValid()) {
        error = tx("Bitte einen vorhandenen VAR-Ordner auswählen.");
        return false;
    }
    return !globalVariablePath(empty.path(), name, error).isEmpty();
}

// Mode 1: the counter record from the map, checked against the text.
bool readCounter(EtkObject& object, const QVariantMap& settings, QString& error)
{
    // Without a record: start 1, the whole text, step 1, every label.
    EtkCounter counter = object.counter.value_or(EtkCounter{});
    // Every field is read into a copy, so a failed read leaves object.counter as it was. The
    // ranges are start 1..32767, length 0..32767, step ±999999 and repeat 0..999999.
    if (!readNumber(settings, key("counterStart"), counter.counterStart, 1, 32767)
        || !readNumber(settings, key("counterLength"), counter.counterLength, 0, 32767)
        || !readNumber(settings, key("counterStep"), counter.counterStep, -999999, 999999)
        || !readNumber(settings, key("counterRepeat"), counter.counterRepeat, 0, 999999)) {
        error = tx("Bitte einen gültigen Zählbereich, eine Schrittweite und ein Wechselintervall angeben.");
        return false;
    }
    counter.counterGlobal = object.global;
    object.counter = counter;
    // A global counter is not checked against the text here. A local one must give a value for the
    // first label, and labelSerialValue sets the error when it cannot.
    if (object.global)
        return true;
    QString ignored;
    return labelSerialValue(object, 0, ignored, error);
}

// Mode 4: the ten copy rows; rows not given are cleared.
bool readCopyRows(const EtkDocument& document, EtkObject& object, const QVariantMap& settings, QString& error)
{
    const QVariantList rows = settings.value(key("rows")).toList();
    if (rows.size() > kCopyRows) {
        error = tx("Es können bis zu zehn Kopierfelder angegeben werden.");
        return false;
    }
    bool anySource = false;
    for (int row = 1; row <= kCopyRows; ++row) {
        // A row past the list gets an empty map, hence an empty source, which readCopyRule turns
        // into a cleared field.
        const QVariantMap entry = row <= rows.size() ? rows.at(row - 1).toMap() : QVariantMap();
        const QString source = entry.value(key("source")).toString();
        EtkCopyField field{0, 0, 1, 1};
        bool valid = readCopyRule(document, object, source, field);
        // The from and count values are read only for rows that name a source.
        if (valid && !source.isEmpty()) {
            valid = readNumber(entry, key("from"), field.from, 1, 32767)
                    && readNumber(entry, key("count"), field.count, 1, 32767);
            anySource = true;
        }
        if (!valid) {
            error = tx("Ungültiges Kopierfeld in Zeile %1. Quelle, Von und Anzahl prüfen.").arg(row);
            return false;
        }
        // Rows are stored as they pass, so a later failing row returns false with the earlier rows
        // already changed.
        object.copyFields[row] = field;
    }
    if (!anySource) {
        error = tx("Bitte mindestens ein Quellfeld zum Kopieren angeben.");
        return false;
    }
    return true;
}

} // namespace

// An index out of range, or an object that is not a text or barcode, gives an empty map.
QVariantMap variableSettingsMap(const EtkDocument& document, qint64 index)
{
    if (index < 0 || index >= document.objects.size())
        return {};
    const EtkObject& object = document.objects.at(index);
    if (!isDataObject(object))
        return {};
    const EtkCounter counter = object.counter.value_or(EtkCounter{});
    QVariantList rows;
    for (int row = 1; row <= kCopyRows; ++row) {
        const EtkCopyField& field = object.copyFields[row];
        // All ten rows are always listed. From and count are shown as at least 1 even when stored
        // lower, as are the counter start and, at least 0, the length and repeat.
        rows.append(QVariantMap{{key("source"), fieldKey(field)},
                                {key("from"), std::max(1, field.from)},
                                {key("count"), std::max(1, field.count)}});
    }
    const QVariantMap extension = extensionProperties(object);
    return {
        {key("mode"), object.dataMode},
        {key("kind"), object.kind == ObjectKind::Text ? 0 : 1},
        {key("name"), object.name},
        {key("global"), object.global},
        {key("databaseField"), object.databaseField},
        {key("value"), object.text},
        {key("counterStart"), std::max(1, counter.counterStart)},
        {key("counterLength"), std::max(0, counter.counterLength)},
        {key("counterStep"), counter.counterStep},
        {key("counterRepeat"), std::max(0, counter.counterRepeat)},
        {key("dateMode"), object.dateMode},
        {key("dateOffset"), object.dateOffset},
        {key("numberFormat"), object.numberFormat},
        {key("numberMask"), object.numberMask},
        {key("rows"), rows},
        {key("wholeSource"), fieldKey(object.copyFields[kLinkedField])},
        {key("inputRules"), extension.value(key("inputRules"))},
        {key("dateFormat"), extension.value(key("dateFormat"))},
        {key("inputOrder"), object.inputOrder},
    };
}

// Lists the texts and barcodes with a positive number as copy sources. A missing label falls back
// to the kind's name.
QVariantList variableSourceList(const EtkDocument& document)
{
    QVariantList sources;
    for (qint64 index = 0; index < document.objects.size(); ++index) {
        const EtkObject& object = document.objects.at(index);
        if (!isDataObject(object) || object.number <= 0)
            continue;
        const QString objectKey = fieldKey(letterOf(object), object.number);
        const QString label = object.label.isEmpty() ? kindName(object.kind) : object.label;
        sources.append(QVariantMap{{key("key"), objectKey},
                                   {key("index"), index},
                                   {key("label"), QStringLiteral("%1 (%2)").arg(label, objectKey)}});
    }
    return sources;
}

bool readCopyRule(const EtkDocument& document, const EtkObject& target, const QString& key, EtkCopyField& field)
{
    // An empty key clears the field and is valid.
    if (key.isEmpty()) {
        field = EtkCopyField{};
        return true;
    }
    bool ok = false;
    const int number = key.mid(2).toInt(&ok, 10);
    // A key is T or B, a colon, and a positive decimal number. For example, "T:12" names text 12,
    // while "X:3" or "T:0" are refused.
    if (!ok || number <= 0 || key.size() < 3 || key.at(1) != u':' || (key.at(0) != u'T' && key.at(0) != u'B'))
        return false;
    const char letter = char(key.at(0).unicode());
    // An object may not copy from itself.
    if (isDataObject(target) && letter == letterOf(target) && number == target.number)
        return false;
    // The letter and number are written before the source is looked up, so a false result can
    // leave the field changed.
    field.letter = letter;
    field.number = number;
    return etkCopySource(document, field) != nullptr;
}

// Edits the object in place while it checks, so a false result can leave it partly changed.
// LabelView therefore hands it a copy. An empty error with false means the index was not a text or
// barcode.
bool updateVariableSettings(EtkDocument& document, qint64 index, const QVariantMap& settings,
                            const QString& folder, QString& error)
{
    error.clear();
    if (index < 0 || index >= document.objects.size() || !isDataObject(document.objects.at(index)))
        return false;
    EtkObject& object = document.objects[index];

    if (!readNumber(settings, key("mode"), object.dataMode, 0, 7)
        || !readNumber(settings, key("numberFormat"), object.numberFormat, 0, 6)) {
        error = tx("Die gewählte Datenquelle oder das Zahlenformat ist ungültig.");
        return false;
    }
    if (settings.contains(key("databaseField")))
        object.databaseField = settings.value(key("databaseField")).toString().trimmed();
    if (settings.contains(key("numberMask")))
        object.numberMask = settings.value(key("numberMask")).toString();
    if (settings.contains(key("name")))
        object.name = settings.value(key("name")).toString().trimmed();
    readFlag(settings, key("global"), object.global);

    const int mode = object.dataMode;
    // A name is checked for mode 7, and for modes 1 and 2 only when the object is global.
    if ((mode == 7 || ((mode == 1 || mode == 2) && object.global)) && !checkVariableName(folder, object.name, error))
        return false;

    if (mode == 3 && object.databaseField.isEmpty()) {
        error = tx("Bitte ein Datenbankfeld angeben.");
        return false;
    }
    if (mode == 1) {
        if (!readCounter(object, settings, error))
            return false;
    } else {
        // Every mode but 1 drops the counter record.
        object.counter.reset();
    }

    if (mode == 5) {
        if (!readNumber(settings, key("dateMode"), object.dateMode, 0, 5)
            || !readNumber(settings, key("dateOffset"), object.dateOffset, -36500, 36500)) {
            error = tx("Bitte ein gültiges Datumsformat und einen Tagesversatz angeben.");
            return false;
        }
    }
    // Copy rows and the linked source are read only when the map carries them, so a map without
    // them keeps the stored rules.
    if (mode == 4 && settings.contains(key("rows")) && !readCopyRows(document, object, settings, error))
        return false;
    if (mode == 6 && settings.contains(key("wholeSource"))) {
        const QString source = settings.value(key("wholeSource")).toString();
        if (source.isEmpty() || !readCopyRule(document, object, source, object.copyFields[kLinkedField])) {
            error = tx("Bitte ein gültiges Quellfeld für die Feldverknüpfung angeben.");
            return false;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (mode == 4 || mode == 6) {
        // The stored text shows the copied content as of now.
        EtkDocument resolved = document;
        LabelVariableOptions options;
        options.dateTime = now;
        if (!resolveLabelVariables(resolved, error, options))
            return false;
        document.objects[index].text = resolved.objects.at(index).text;
    }

    QVariantMap extension;
    // Only the extension keys present in the map are handed on, so absent ones keep their stored
    // values.
    for (const char* name : {"inputRules", "dateFormat", "inputOrder"}) {
        if (settings.contains(key(name)))
            extension.insert(key(name), settings.value(key(name)));
    }
    if (!extension.isEmpty() && !readExtensionProperties(document.objects[index], extension)) {
        error = tx("Die Eingaberegeln oder die Datumsmaske sind ungültig (z. B. Mindestlänge größer als Höchstlänge).");
        return false;
    }
    // The stored text shows the date as of applying, in the free mask when
    // there is one; views and prints show their own moment.
    if (mode == 5) {
        // An empty date text leaves the stored text as it was.
        const QString date = labelDateText(document.objects.at(index), now);
        if (!date.isEmpty())
            document.objects[index].text = date;
    }
    return true;
}

// ---- The view's members ----

QVariantMap LabelView::variableSettings() const
{
    const QList<int>& selected = selectedIndices();
    if (selected.isEmpty())
        return {};
    // The last selected object is the one whose settings are shown.
    return variableSettingsMap(document(), selected.last());
}

QVariantList LabelView::variableSources() const
{
    return variableSourceList(document());
}

bool LabelView::updateVariableSettings(EtkDocument& document, int index, const QVariantMap& settings)
{
    QString error;
    // A folder that is not a local file counts as none, so the name is judged against a temporary
    // empty folder.
    const QString folder = m_variableDirectory.isLocalFile() ? m_variableDirectory.toLocalFile() : QString();
    if (marvolect::updateVariableSettings(document, index, settings, folder, error))
        return true;
    // A failure without a message, such as a non-data object, sets no status.
    if (!error.isEmpty())
        setStatus(error, true);
    return false;
}

bool LabelView::applyVariableSettings(const QVariantMap& settings)
{
    const QList<int> selection = selectedIndices();
    if (selection.isEmpty() || selection.last() < 0)
        return false;
    // The edit runs on a copy, so a failed check leaves the label untouched.
    EtkDocument copy = document();
    if (!updateVariableSettings(copy, selection.last(), settings))
        return false;
    // OK without a change is no edit: no undo step, the label stays unchanged.
    if (copy.objects == document().objects)
        return true;
    // The selection is passed on with the edited copy.
    return commit(std::move(copy), selection);
}

} // namespace marvolect
