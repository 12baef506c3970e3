// The input fields of a label and of its linked labels, for the print
// dialog.

#include "print/LabelInputs.h"
#include "print/LinkedLabels_p.h"

#include "values/GlobalVariables.h"

#include <algorithm>
#include <limits>

namespace marvolect {

namespace {

// Caps the number of linked labels visited in one walk, so a very large group stops with an error.
constexpr int kMaxLinkedLabels = 10000;

LabelInputField inputField(const EtkObject& object, qint64 index, const QString& variableDirectory)
{
    const bool barcode = object.kind == ObjectKind::Barcode;
    LabelInputField field;
    field.index = index;
    // The label comes first from the input prompt, then from the object's label, then from a
    // generic "Barcode" or "Text".
    if (object.inputRules && !object.inputRules->prompt.isEmpty())
        field.label = object.inputRules->prompt;
    else if (!object.label.isEmpty())
        field.label = object.label;
    else
        field.label = barcode ? tx("Barcode") : tx("Text");
    field.value = object.text;
    // A global object takes its current value from the variable directory when one is given.
    if (object.global && !variableDirectory.isEmpty()) {
        QString value;
        QString error; // an unreadable variable keeps the object's text
        if (readGlobalVariable(variableDirectory, object.name, value, error))
            field.value = value;
    }
    // Text fields carry barcode type 0.
    field.barcodeType = barcode ? object.barcodeType : 0;
    field.barcodeCheckDigit = object.barcodeCheckDigit;
    if (object.inputRules) {
        field.choices = object.inputRules->choices;
        field.maxLength = object.inputRules->maxLength;
        field.digitsOnly = object.inputRules->chars == QLatin1String("digits");
    }
    field.inputOrder = object.inputOrder;
    return field;
}

} // namespace

QList<LabelInputField> labelInputFields(const EtkDocument& document, const QString& variableDirectory)
{
    QList<LabelInputField> fields;
    // Barcodes are collected before texts, each kind in document order; index keeps the object's
    // position in document.objects.
    for (ObjectKind kind : {ObjectKind::Barcode, ObjectKind::Text}) {
        for (qint64 i = 0; i < document.objects.size(); ++i) {
            const EtkObject& object = document.objects.at(i);
            if (object.kind == kind && object.dataMode == 2)
                fields.append(inputField(object, i, variableDirectory));
        }
    }
    // Fields without a positive inputOrder sort last, and the stable sort keeps their collection
    // order: orders 2, 0, 1 come out as 1, 2, 0.
    const auto order = [](const LabelInputField& field) {
        return field.inputOrder > 0 ? field.inputOrder : std::numeric_limits<int>::max();
    };
    std::stable_sort(fields.begin(), fields.end(),
                     [&](const LabelInputField& a, const LabelInputField& b) { return order(a) < order(b); });
    return fields;
}

bool linkedLabelInputSections(const EtkDocument& document, const QString& labelPath,
                              const QString& variableDirectory, QList<LinkedLabelInputSection>& sections,
                              QString& error)
{
    sections.clear();
    error.clear();
    QStringList chain;
    // The chain starts with the root label's canonical path; an empty path or a missing file
    // leaves it empty.
    const QString canonical = labelPath.isEmpty() ? QString() : QFileInfo(labelPath).canonicalFilePath();
    if (!canonical.isEmpty())
        chain.append(canonical);
    const LabelPrintControl control;
    int visited = 0;
    // Recursive: each linked label's own links are walked from its visit.
    std::function<bool(const EtkDocument&, const LinkedLabel&, const QString&)> visit;
    visit = [&](const EtkDocument& linked, const LinkedLabel& link, const QString& key) {
        // Counts every visit in the whole walk, not per level.
        if (++visited > kMaxLinkedLabels) {
            error = tx("Die Druckgruppe enthält mehr als %1 Folgeetiketten.").arg(kMaxLinkedLabels);
            return false;
        }
        QList<LabelInputField> fields = labelInputFields(linked, variableDirectory);
        // A label with no fields still gets a section when its quantity is 0, with the last flag
        // set.
        if (!fields.isEmpty() || link.quantity == 0)
            sections.append({key, QFileInfo(link.path).fileName(), std::move(fields), link.quantity == 0});
        return visitLinkedLabels(linked, link.path, key, chain, error, visit, control);
    };
    // On failure the sections are cleared, so the caller sees none.
    if (!visitLinkedLabels(document, labelPath, QString(), chain, error, visit, control)) {
        sections.clear();
        return false;
    }
    return true;
}

} // namespace marvolect
