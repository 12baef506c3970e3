// The label model's document-level functions: a new label, warnings and
// copy links between objects.

#include "document/EtkDocument.h"

namespace marvolect {

bool operator==(const EtkSourceRef& a, const EtkSourceRef& b)
{
    // The same pointer, including two nulls, is equal without looking at the records; otherwise
    // both must be non-null and their records equal field by field.
    if (a.get() == b.get())
        return true;
    return a && b && *a == *b;
}

EtkDocument newEtkDocument()
{
    EtkDocument document;
    document.version = 16;
    document.labelWidth = 100;
    document.labelHeight = 60;
    document.pageWidth = 100;
    document.pageHeight = 60;
    // Zero gaps replace the reader's -1 "unset" default, and the page equals the label, so one
    // label fills the page.
    document.spacingX = 0;
    document.spacingY = 0;
    document.resolution = 96;
    document.printSettings = EtkPrintSettings{};
    return document;
}

void addEtkWarning(EtkDocument& document, const QString& warning)
{
    if (!document.warnings.contains(warning, Qt::CaseSensitive))
        document.warnings.append(warning);
}

const EtkObject* etkCopySource(const EtkDocument& document, const EtkCopyField& link)
{
    // Only a positive number with letter 'T' or 'B' can resolve; an empty slot (letter 0) yields
    // null.
    if (link.number <= 0 || (link.letter != 'T' && link.letter != 'B'))
        return nullptr;
    const ObjectKind wanted = link.letter == 'T' ? ObjectKind::Text : ObjectKind::Barcode;
    // The drawing order is searched first, so a number found in both lists resolves there; the
    // pointer refers into the document's list.
    for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (const EtkObject& object : *list) {
            if (object.kind == wanted && object.number == link.number)
                return &object;
        }
    }
    return nullptr;
}

namespace {

// Clears a T/B link without a source; true when it was cleared.
bool clearIfMissing(const EtkDocument& document, EtkCopyField& link)
{
    if (link.letter != 'T' && link.letter != 'B')
        return false;
    if (etkCopySource(document, link))
        return false;
    link = EtkCopyField{};
    return true;
}

} // namespace

bool detachMissingEtkCopySources(const EtkDocument& document, EtkObject& object)
{
    // Slot 0 is the writer's business and never examined here.
    bool reset = false;
    for (int slot = 1; slot <= 10; ++slot) {
        // Every missing link in slots 1..10 is cleared, but only data mode 4 falls back to fixed
        // input.
        if (clearIfMissing(document, object.copyFields[slot]) && object.dataMode == 4)
            reset = true;
    }
    // Slot 11 only matters for data mode 6, which falls back when that link is cleared.
    if (clearIfMissing(document, object.copyFields[11]) && object.dataMode == 6) {
        object.dataMode = 0;
        return true;
    }
    if (reset) {
        object.dataMode = 0;
        return true;
    }
    return false;
}

} // namespace marvolect
