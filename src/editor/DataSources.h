#pragma once
// The data-source map of a text or barcode (where its printed content comes
// from), the objects that can serve as copy sources, and writing an edited
// map back into one object. Internal to the editor; LabelView's
// `variableSettings`, `variableSources` and `updateVariableSettings`
// delegate here.

#include "document/EtkDocument.h"

#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace marvolect {

// The map of the text or barcode at `index` of the drawing order; empty for
// any other object or an index outside it.
QVariantMap variableSettingsMap(const EtkDocument& document, qint64 index);

// {"key", "index", "label"} per text or barcode of the drawing order with a
// number above 0.
QVariantList variableSourceList(const EtkDocument& document);

// Parses an object key ("T:3") into `field` for the object `target`: an empty
// key clears the field; a key naming `target` itself or no existing object
// is refused.
bool readCopyRule(const EtkDocument& document, const EtkObject& target, const QString& key, EtkCopyField& field);

// Writes the keys present in `settings` into the text or barcode at `index`.
// `folder` is the view's variable folder (a local path, empty for none); it
// only serves the check of a variable name. False with the message in
// `error`, or with an empty `error` for an object of another kind. The
// document may then hold a partial change: the caller drops its copy.
bool updateVariableSettings(EtkDocument& document, qint64 index, const QVariantMap& settings,
                            const QString& folder, QString& error);

// The folder "variables/directory" names, or the predecessor's
// "GlobalVerzeichnis" when that is empty; an empty URL unless it exists.
QUrl configuredVariableDirectory();

} // namespace marvolect
