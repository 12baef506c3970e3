// Commands on the whole selection: delete, drawing order, quarter and free
// turns, align and distribute, resize, repeat on the sheet, group and lock.
// Each works on a copy of the document and hands it to commit once.

#include "editor/LabelView.h"

#include "document/EtkGeometry.h"
#include "document/EtkLayout.h"
#include "document/EtkRotation.h"
#include "editor/EditorGeometry.h"
#include "editor/ObjectKeys.h"
#include "language/Translation.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

// The label file keeps group numbers up to this value.
constexpr int kLargestGroup = 199;
// Distribution still fits when the outer objects overlap by no more than this.
constexpr double kDistributionTolerance = 1e-8;

// Text gives 'T', barcode 'B', and any other kind 0; the letter and the object's number make the
// key that copy fields refer to.
char kindLetter(const EtkObject& object)
{
    if (object.kind == ObjectKind::Text)
        return 'T';
    if (object.kind == ObjectKind::Barcode)
        return 'B';
    return 0;
}

// selectionHasDependents skips objects whose key is empty.
QString objectKey(const EtkObject& object)
{
    return fieldKey(kindLetter(object), object.number);
}

// The rectangle as stored, unlike etkObjectExtent, which alignSelected uses for what is visible.
QRectF storedRect(const EtkObject& object)
{
    return QRectF(object.x, object.y, object.width, object.height);
}

// Fields that copied from an object that is gone keep the value they showed,
// as fixed text. Only copy slots change, so the look-ups stay valid.
void detachFromDeleted(EtkDocument& edit, const EtkDocument& resolved)
{
    for (QList<EtkObject>* list : {&edit.objects, &edit.outsideObjects}) {
        for (EtkObject& object : *list) {
            // Only objects in which detachMissingEtkCopySources changed something take a fixed
            // text.
            if (!detachMissingEtkCopySources(edit, object))
                continue;
            EtkCopyField self;
            self.letter = kindLetter(object);
            self.number = object.number;
            // The object looks up its own value by letter and number in resolved, which was made
            // before the deletion.
            if (const EtkObject* shown = etkCopySource(resolved, self))
                object.text = shown->text;
        }
    }
}

// start and length pick the y or x axis, so distribution runs the same code for either direction.
double start(const QRectF& r, bool vertical)
{
    return vertical ? r.y() : r.x();
}

double length(const QRectF& r, bool vertical)
{
    return vertical ? r.height() : r.width();
}

// The number a new group gets: one above the largest, or when that would
// pass what the file keeps, the smallest number no other object holds.
int newGroupNumber(const QList<EtkObject>& objects, const QList<int>& selection)
{
    // With groups 3 and 7 in use, the new group is 8. Once the largest reaches 199, the smallest
    // number not held by an unselected object is taken, since the selected objects give up their
    // groups. When every number from 1 to 199 is taken, 0 is returned and groupSelected does
    // nothing.
    int largest = 0;
    for (const EtkObject& object : objects)
        largest = std::max(largest, object.group);
    if (largest < kLargestGroup)
        return largest + 1;
    QSet<int> taken;
    for (int i = 0; i < objects.size(); ++i) {
        if (!selection.contains(i))
            taken.insert(objects.at(i).group);
    }
    for (int number = 1; number <= kLargestGroup; ++number) {
        if (!taken.contains(number))
            return number;
    }
    return 0;
}

} // namespace

bool LabelView::removeSelected()
{
    if (selectionLocked() || m_currentState.selectedIndices.isEmpty())
        return false;
    EtkDocument edit = m_currentState.document;
    // The values the objects show right now.
    const EtkDocument resolved = resolvedForEditor(edit);
    removeObjectsAt(edit.objects, m_currentState.selectedIndices);
    detachFromDeleted(edit, resolved);
    // After a delete nothing stays selected.
    return commit(std::move(edit), {});
}

bool LabelView::selectionHasDependents() const
{
    const QList<EtkObject>& objects = m_currentState.document.objects;
    const QList<int>& selection = m_currentState.selectedIndices;
    QSet<QString> keys;
    for (int index : selection) {
        // Indices out of range are skipped, not read.
        if (index < 0 || index >= objects.size())
            continue;
        const QString key = objectKey(objects.at(index));
        if (!key.isEmpty())
            keys.insert(key);
    }
    if (keys.isEmpty())
        return false;
    for (int i = 0; i < objects.size(); ++i) {
        const EtkObject& object = objects.at(i);
        // Only objects outside the selection with data mode 4 or 6 count, the same modes whose
        // text copySelected fills from resolved.
        if (selection.contains(i) || (object.dataMode != 4 && object.dataMode != 6))
            continue;
        for (const EtkCopyField& field : object.copyFields) {
            if (keys.contains(fieldKey(field)))
                return true;
        }
    }
    return false;
}

bool LabelView::moveLayer(int direction)
{
    if (m_editingLocked || m_currentState.selectedIndices.size() != 1 || direction == 0)
        return false;
    const int index = m_currentState.selectedIndices.first();
    EtkDocument copy = m_currentState.document;
    // A negative direction moves the object to index 0, a positive one to the last index; already
    // there, nothing happens.
    const int target = direction < 0 ? 0 : int(copy.objects.size()) - 1;
    if (index == target || index < 0 || index >= copy.objects.size())
        return false;
    copy.objects.move(index, target);
    // The rotation pivot is carried over, so a layer change does not reset it.
    return commit(std::move(copy), {target}, false, m_currentState.rotationPivot);
}

bool LabelView::moveLayerStep(int direction)
{
    if (m_editingLocked || m_currentState.selectedIndices.size() != 1 || direction == 0)
        return false;
    const int index = m_currentState.selectedIndices.first();
    EtkDocument copy = m_currentState.document;
    if (index < 0 || index >= copy.objects.size())
        return false;
    // One step, clamped to the list; at either end the call returns false without a change.
    const int target = std::clamp(index + (direction < 0 ? -1 : 1), 0, int(copy.objects.size()) - 1);
    if (target == index)
        return false;
    copy.objects.move(index, target);
    return commit(std::move(copy), {target}, false, m_currentState.rotationPivot);
}

bool LabelView::rotateSelected(int degrees)
{
    if (selectionLocked() || m_editingLocked || m_dragStarted || m_currentState.selectedIndices.isEmpty())
        return false;
    // The angle is brought into 0 to 359: -90 becomes 270 and 450 becomes 90. Only non-zero
    // multiples of 90 go on.
    const int a = (degrees % 360 + 360) % 360;
    if (a == 0 || a % 90 != 0)
        return false;
    const QList<int>& selection = m_currentState.selectedIndices;
    EtkDocument copy = m_currentState.document;
    bool freeAngle = false;
    for (int index : selection)
        freeAngle = freeAngle || hasFreeAngle(copy.objects.at(index).angleDeg);
    // A 90 or 270 degree turn goes through rotateEtkObjects when turning around the centre or when
    // any object already has a free angle; 180 always uses the transform below.
    if (a != 180 && (m_rotateAroundCenter || freeAngle)) {
        EtkRotationRequest request;
        request.angle = a == 90 ? -90 : 90;
        request.aroundCenter = m_rotateAroundCenter;
        if (!rotateEtkObjects(copy, selection, request))
            return false;
        return commit(std::move(copy), selection);
    }
    // Without a stored pivot, the turn is about the selection's top-left corner, and the pivot is
    // passed to commit so repeated turns share it.
    const QPointF pivot = m_currentState.rotationPivot.value_or(selectionBounds().topLeft());
    QTransform turn;
    turn.translate(pivot.x(), pivot.y());
    turn.rotate(-a);
    turn.translate(-pivot.x(), -pivot.y());
    for (int index : selection) {
        EtkObject& object = copy.objects[index];
        // The sum is taken in 64 bits before the remainder, so a large stored rotation cannot
        // overflow.
        object.rotation = int((qint64(object.rotation) + a) % 360);
        // A frame lays out its bound objects itself.
        if (object.frameIndex != 0)
            continue;
        // A quarter turn swaps width and height: a 30 × 10 mm box becomes 10 × 30 mm about the
        // pivot.
        const QRectF box = turn.mapRect(storedRect(object));
        object.x = box.x();
        object.y = box.y();
        object.width = box.width();
        object.height = box.height();
    }
    return commit(std::move(copy), selection, false, pivot);
}

bool LabelView::rotateSelectedFree(double angle)
{
    if (selectionLocked() || !documentOpen() || m_editingLocked || m_currentState.selectedIndices.isEmpty())
        return false;
    const QList<int>& selection = m_currentState.selectedIndices;
    for (int index : selection) {
        const EtkObject& object = m_currentState.document.objects.at(index);
        // A single frame or locked object in the selection blocks the whole turn.
        if (object.kind == ObjectKind::Frame || object.locked)
            return false;
    }
    if (m_dragStarted)
        return false;
    if (!std::isfinite(angle) || std::abs(angle) > 360) {
        setStatus(tx("Bitte einen Winkel zwischen -360 und 360 Grad eingeben."), true);
        return false;
    }
    EtkRotationRequest request;
    request.angle = -angle;
    request.free = true;
    request.absolute = selection.size() == 1;
    request.aroundCenter = m_rotateAroundCenter;
    EtkDocument copy = m_currentState.document;
    if (!rotateEtkObjects(copy, selection, request))
        return false;
    return commit(std::move(copy), selection);
}

bool LabelView::alignSelected(int mode)
{
    if (selectionLocked())
        return false;
    const QList<int>& selection = m_currentState.selectedIndices;
    const bool distribute = mode == 6 || mode == 7;
    // Modes 0 to 5 align left, centre, right, top, middle and bottom and need two objects; 6 and 7
    // distribute across and down and need three.
    if (mode < 0 || mode > 7 || selection.size() < (distribute ? 3 : 2))
        return false;
    EtkDocument copy = m_currentState.document;
    for (int index : selection) {
        if (copy.objects.at(index).frameIndex > 0) {
            setStatus(tx("Die ausgewählten Objekte sind teilweise an einen Formatierungsrahmen gebunden."), true);
            return false;
        }
    }
    // Extents are the visible boxes, which can differ from the stored ones; place shifts the
    // stored rectangle by the distance between the target and the extent's top-left.
    QHash<int, QRectF> extents;
    for (int index : selection)
        extents.insert(index, etkObjectExtent(copy.objects.at(index)));
    // Moves the object so that its extent starts at `to`; the size stays.
    auto place = [&](int index, QPointF to) {
        const QRectF rect = storedRect(copy.objects.at(index));
        setEtkObjectBounds(copy, index, rect.translated(to - extents.value(index).topLeft()));
    };

    if (!distribute) {
        // Every object is aligned to the first selected one: with that at x 10 and 40 wide, mode 1
        // puts a 10 mm wide object at x 25.
        const QRectF r = extents.value(selection.first());
        for (int index : selection) {
            const QRectF e = extents.value(index);
            QPointF to = e.topLeft();
            switch (mode) {
            case 0: to.setX(r.x()); break;
            case 1: to.setX(r.x() + r.width() / 2 - e.width() / 2); break;
            case 2: to.setX(r.x() + r.width() - e.width()); break;
            case 3: to.setY(r.y()); break;
            case 4: to.setY(r.y() + r.height() / 2 - e.height() / 2); break;
            default: to.setY(r.y() + r.height() - e.height()); break;
            }
            place(index, to);
        }
        return commit(std::move(copy), selection);
    }

    const bool vertical = mode == 7;
    QList<int> sorted = selection;
    // A stable sort keeps the selection order for objects that start at the same place.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return start(extents.value(a), vertical) < start(extents.value(b), vertical);
    });
    const QRectF first = extents.value(sorted.first());
    const QRectF last = extents.value(sorted.last());
    double sizes = 0;
    for (int index : sorted)
        sizes += length(extents.value(index), vertical);
    // With the first at 0 (10 wide), a middle 20 wide and the last at 90 (10 wide), the span is
    // 100, the sizes 40, free 60, gap 30, and the middle goes to 40.
    const double free = start(last, vertical) + length(last, vertical) - start(first, vertical) - sizes;
    if (free < -kDistributionTolerance) {
        setStatus(tx("Zum Verteilen die äußeren Objekte weiter auseinanderziehen."), true);
        return false;
    }
    const double gap = std::max(free, 0.0) / double(sorted.size() - 1);
    double next = start(first, vertical) + length(first, vertical) + gap;
    // The first and last objects stay; only those between them move.
    for (qsizetype i = 1; i + 1 < sorted.size(); ++i) {
        const int index = sorted.at(i);
        const QRectF e = extents.value(index);
        place(index, vertical ? QPointF(e.x(), next) : QPointF(next, e.y()));
        next += length(e, vertical) + gap;
    }
    return commit(std::move(copy), selection);
}

bool LabelView::repeatSelectedOnSheet(bool repeat)
{
    const QList<int>& selection = m_currentState.selectedIndices;
    if (selection.isEmpty())
        return false;
    EtkDocument copy = m_currentState.document;
    bool changed = false;
    for (int index : selection) {
        EtkObject& object = copy.objects[index];
        // Nothing is committed when every object already had the requested flag.
        changed = changed || object.repeatOnSheet != repeat;
        object.repeatOnSheet = repeat;
    }
    return changed && commit(std::move(copy), selection);
}

bool LabelView::resizeSelected(double dw, double dh)
{
    if (selectionLocked() || m_currentState.selectedIndices.size() != 1 || !std::isfinite(dw) || !std::isfinite(dh))
        return false;
    const int index = m_currentState.selectedIndices.first();
    const EtkObject& object = m_currentState.document.objects.at(index);
    const QRectF r = storedRect(object);
    // The new edge may reach the page edge, or the current edge when the object already lies
    // beyond the page.
    const double right = std::max(m_currentState.document.pageWidth, r.right());
    const double bottom = std::max(m_currentState.document.pageHeight, r.bottom());
    QRectF resized = r;
    if (dw != 0)
        resized.setWidth(std::min(right - r.x(), std::max(std::min(r.width(), 0.1), r.width() + dw)));
    if (dh != 0)
        resized.setHeight(std::min(bottom - r.y(), std::max(std::min(r.height(), 0.1), r.height() + dh)));
    if (resized == r)
        return false;
    EtkDocument copy = m_currentState.document;
    setEtkObjectBounds(copy, index, placeTurnedBounds(object, resized));
    // placeTurnedBounds can bring a turned object back to its old box; that counts as no change.
    if (storedRect(copy.objects.at(index)) == r)
        return false;
    return commit(std::move(copy), m_currentState.selectedIndices);
}

bool LabelView::groupSelected()
{
    const QList<int>& selection = m_currentState.selectedIndices;
    if (m_editingLocked || selection.size() < 2)
        return false;
    EtkDocument copy = m_currentState.document;
    const int group = newGroupNumber(copy.objects, selection);
    if (group == 0)
        return false;
    for (int index : selection)
        copy.objects[index].group = group;
    return commit(std::move(copy), selection);
}

bool LabelView::ungroupSelected()
{
    const QList<int>& selection = m_currentState.selectedIndices;
    if (m_editingLocked || selection.isEmpty())
        return false;
    EtkDocument copy = m_currentState.document;
    bool grouped = false;
    for (int index : selection) {
        // The step is committed only when at least one object was in a group.
        grouped = grouped || copy.objects.at(index).group != 0;
        copy.objects[index].group = 0;
    }
    return grouped && commit(std::move(copy), selection);
}

bool LabelView::lockSelected(bool locked)
{
    const QList<int>& selection = m_currentState.selectedIndices;
    if (m_editingLocked || selection.isEmpty())
        return false;
    EtkDocument copy = m_currentState.document;
    for (int index : selection)
        copy.objects[index].locked = locked;
    // The flag is set and committed even when every object already had it.
    return commit(std::move(copy), selection);
}

} // namespace marvolect
