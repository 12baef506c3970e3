// The display names of the object kinds, which the object list gives to
// unlabelled objects.

#include "editor/ObjectKeys.h"
#include "language/Translation.h"

namespace marvolect {

QString kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return tx("Text");
    case ObjectKind::Barcode: return tx("Barcode");
    case ObjectKind::Graphic: return tx("Grafik");
    case ObjectKind::Shape: return tx("Zeichenobjekt");
    case ObjectKind::Frame: return tx("Formatierungsrahmen");
    }
    return {};
}

} // namespace marvolect
