#pragma once
// The key that names a text or barcode object in every QML map: its kind
// letter, a colon and its per-kind number ("T:3", "B:12"). Internal to the
// editor; copy rows, linked fields and object references all use it.

#include "document/EtkDocument.h"

#include <QString>

namespace marvolect {

// Empty for anything that is not a text or barcode with a number of 1 or more.
inline QString fieldKey(char letter, qint32 number)
{
    if ((letter != 'T' && letter != 'B') || number < 1)
        return {};
    return QStringLiteral("%1:%2").arg(QChar::fromLatin1(letter)).arg(number);
}

inline QString fieldKey(const EtkCopyField& field)
{
    return fieldKey(field.letter, field.number);
}

// The display name of an object kind ("Text" … "Formatierungsrahmen"); empty
// for any other value. Names new and unlabelled objects.
QString kindName(ObjectKind kind);

} // namespace marvolect
