#pragma once
// The object property maps of the view: one flat map per object for the
// QML dialogs (fixed keys, an "extension" map for the optional parts), the
// short object list, and writing an edited map back into one object.
// Internal to the editor; LabelView's `selection`, `objects` and
// `updateObjectProperties` delegate here.

#include "document/EtkDocument.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace marvolect {

// Longest texts the update keeps; a longer label or font name is cut.
inline constexpr qsizetype kObjectLabelLength = 80;
inline constexpr qsizetype kFontFamilyLength = 31;
// An object text longer than this rejects the whole map.
inline constexpr qsizetype kObjectTextLength = 32767;

// The property map of the object at `index` of the drawing order; empty for
// an index outside it. `resolvedText` is what the renderer shows for it.
QVariantMap objectProperties(const EtkDocument& document, qint64 index, const QString& resolvedText);
QVariantMap extensionProperties(const EtkObject& object);
// The line width the dialog shows: a line drawn by its measures (direction
// 0) is as thick as the thinner side of its stored record.
double displayedStroke(const EtkObject& object);
// One entry per object of the drawing order: "index", "label", "kind",
// "frameIndex" (a formatting frame's own number, else 0).
QVariantList objectEntries(const EtkDocument& document);

// Writes the keys present in `properties` into the object at `index`; false
// with the message when a value is refused. The document may then hold a
// partial change: the caller drops its copy.
bool updateObjectProperties(EtkDocument& document, qint64 index, const QVariantMap& properties,
                            QString& error);
// The "extension" map into an object; false when a part is refused.
bool readExtensionProperties(EtkObject& object, const QVariantMap& extension);
// A reference map ("source", "field"); false when it names neither an
// object nor a field.
bool readValueReference(const QVariantMap& map, EtkValueReference& reference);

} // namespace marvolect
