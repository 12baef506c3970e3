#pragma once
// Numbering of texts, barcodes and formatting frames, and the placement of
// objects bound to formatting frames.

#include <QRectF>
#include <QtGlobal>

namespace marvolect {

struct EtkDocument;

// Numbers unnumbered frames, texts and barcodes and places bound objects in
// their frames; drops bindings to missing or empty frames with a warning.
void updateEtkLayout(EtkDocument& document);

// Gives the object at `index` of the drawing order a new box (page mm) and
// lays out; ignores a bad index or a negative size.
void setEtkObjectBounds(EtkDocument& document, qint64 index, const QRectF& box);

// Binds the object at `index` to the frame numbered `frame` with placement
// mode 0..4, or releases it for frame 0; false (nothing changed) when the
// arguments or the frame are invalid.
bool setEtkFrameAssignment(EtkDocument& document, qint64 index, int frame, int mode);

// The inner area of a formatting frame's box (inset up to 1.5 mm each side).
QRectF etkFrameInnerArea(const QRectF& frameBox);

} // namespace marvolect
