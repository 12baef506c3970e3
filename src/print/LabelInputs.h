#pragma once
// The input fields a print asks for: the typed-in text and barcode objects
// of a label, and those of every label its print group links.

#include "document/EtkDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace marvolect {

struct LabelInputField
{
    qint64 index = 0;      // position in the drawing order; the key of the typed value
    QString label;         // caption of the row
    QString value;         // default value
    int barcodeType = 0;   // 0 for a text
    bool barcodeCheckDigit = false;
    QStringList choices;
    int maxLength = 0;     // 0 = no limit
    bool digitsOnly = false;
    int inputOrder = 0;    // place in the input sequence; 0 or below = none
};

// The inputs of one linked label.
struct LinkedLabelInputSection
{
    QString index; // the linked label's key (1, 2, 2.1)
    QString label; // its file name
    QList<LabelInputField> fields;
    bool requiresQuantity = false; // its link line leaves the quantity to the print
};

// Barcodes before texts, each in drawing order, then stably by input order.
// A global input's default comes from its variable file when that can be
// read from `variableDirectory`.
QList<LabelInputField> labelInputFields(const EtkDocument& document, const QString& variableDirectory);

// One section per linked label with inputs or without a fixed quantity, in
// walk order. False with an empty list and `error` set when the group
// cannot be walked; links to files that cannot be opened are noted in
// skippedLinkedLabels() and left out.
bool linkedLabelInputSections(const EtkDocument& document, const QString& labelPath,
                              const QString& variableDirectory, QList<LinkedLabelInputSection>& sections,
                              QString& error);

} // namespace marvolect
