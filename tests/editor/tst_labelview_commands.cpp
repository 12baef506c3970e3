// The commands on the selection: delete with its repair of copy links,
// drawing order, quarter and free turns with the kept pivot, align and
// distribute, resize, group numbering across a save, lock, and what each
// refuses.

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "document/EtkGeometry.h"
#include "editor/EditorGeometry.h"
#include "editor/ObjectKeys.h"

#include <QQuickWindow>
#include <QTemporaryDir>

#include <functional>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Status texts are compared exactly, so these strings must match the view's messages character for
// character.
const QString kLockedSelection =
    QStringLiteral("Mindestens ein gewähltes Objekt ist gesperrt. Zum Ändern zuerst „Objekt entsperren“ wählen.");
const QString kEditingLocked = QStringLiteral("Die Bearbeitung von Etiketten ist gesperrt.");

EtkObject shape(double x, double y, double w, double h)
{
    return rectangle(x, y, w, h, Qt::blue);
}

// Sets the number directly on a 30 × 8 mm text, so copy fields can refer to it.
EtkObject numberedText(int number, const QString& content, double x, double y)
{
    EtkObject object = text(content, x, y, 30, 8, -1);
    object.number = number;
    return object;
}

// A text copying `count` characters of text `source` in data mode 4.
EtkObject copyingText(int number, int source, int count, double x, double y)
{
    EtkObject object = numberedText(number, QStringLiteral("alt"), x, y);
    object.dataMode = 4;
    object.copyFields[1] = EtkCopyField{'T', source, 1, count};
    return object;
}

// selectObject(-1, false) clears the selection, then the indices are added in the given order,
// which matters because align uses the first selected object as its reference.
void select(LabelView& view, const QList<int>& indices)
{
    view.selectObject(-1, false);
    for (int index : indices)
        view.selectObject(index, true);
}

using Command = std::function<bool(LabelView&)>;

} // namespace

class TestLabelViewCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }

    // Only 'T' and 'B' with a positive number give a key; number 0 or -1, letter 'G' or letter 0
    // give an empty string.
    void fieldKeys()
    {
        const struct
        {
            char letter;
            int number;
            QString key;
        } cases[] = {
            {'T', 3, QStringLiteral("T:3")}, {'B', 12, QStringLiteral("B:12")}, {'T', 0, QString()},
            {'B', -1, QString()},           {'G', 1, QString()},                {0, 5, QString()},
        };
        for (const auto& c : cases) {
            QCOMPARE(fieldKey(c.letter, c.number), c.key);
            QCOMPARE(fieldKey(EtkCopyField{c.letter, c.number, 2, 4}), c.key);
        }
    }

    void rotationTransformTurnsInPlace()
    {
        const QRectF r(10, 10, 20, 5);
        // A quarter turn keeps the box's top-left: the 20 × 5 box at (10, 10) becomes 5 × 20 at
        // the same corner, and a half turn maps it onto itself.
        QVERIFY(near(rotationTransform(r, 90).mapRect(r), QRectF(10, 10, 5, 20)));
        QVERIFY(near(rotationTransform(r, 180).mapRect(r), r));
        QVERIFY(near(rotationTransform(r, 270).mapRect(r), QRectF(10, 10, 5, 20)));
        // The top-left content corner goes to the bottom-left after a left turn.
        QCOMPARE(rotationTransform(r, 90).map(QPointF(10, 10)), QPointF(10, 30));

        EtkObject object = shape(10, 10, 20, 5);
        object.rotation = 270;
        object.savedBounds = QRectF(12, 11, 4, 2);
        object.framePlacement = QRectF(0, 0, 0.5, 0.25);
        // 270 + 180 gives rotation 90. The half turn about the centre (20, 12.5) maps savedBounds
        // (12, 11, 4, 2) to x = 40 − 16 = 24, y = 25 − 13 = 12. The unit-square transform maps
        // framePlacement to (1 − 0.5, 1 − 0.25) = (0.5, 0.75).
        rotateObjectGeometry(object, 180, rotationTransform(r, 180), rotationTransform(QRectF(0, 0, 1, 1), 180));
        QCOMPARE(object.rotation, 90);
        QCOMPARE(object.layoutRotation, 90);
        QVERIFY(near(rectOf(object), r));
        QVERIFY(near(*object.savedBounds, QRectF(24, 12, 4, 2)));
        QVERIFY(near(object.framePlacement, QRectF(0.5, 0.75, 0.5, 0.25)));
    }

    void quarterTurnNormalisation()
    {
        const struct
        {
            int degrees;
            bool turns;
            int rotation;
            QRectF rect;
        } cases[] = {
            {-90, true, 270, QRectF(5, 10, 5, 20)},
            {450, true, 90, QRectF(10, -10, 5, 20)},
            {360, false, 0, QRectF(10, 10, 20, 5)},
            {45, false, 0, QRectF(10, 10, 20, 5)},
        };
        for (const auto& c : cases) {
            auto view = viewWith(withObjects({shape(10, 10, 20, 5)}));
            view->selectObject(0, false);
            QCOMPARE(view->rotateSelected(c.degrees), c.turns);
            QCOMPARE(view->undoCount(), c.turns ? 1 : 0);
            QCOMPARE(view->document().objects.at(0).rotation, c.rotation);
            QVERIFY2(near(rectOf(view->document().objects.at(0)), c.rect), qPrintable(QString::number(c.degrees)));
            if (c.turns)
                QCOMPARE(view->undoAction(), QStringLiteral("Drehen"));
        }
    }

    void quarterTurnsKeepTheirPivot()
    {
        auto view = viewWith(withObjects({shape(10, 10, 20, 5), shape(40, 20, 10, 10)}));
        select(*view, {0, 1});
        QVERIFY(view->rotateSelected(90));
        // The pivot is the top-left of the selection's box, (10, 10), and it is kept for the next
        // turns.
        QCOMPARE(view->currentState().rotationPivot, std::optional<QPointF>(QPointF(10, 10)));
        // Object 1 at (40, 20, 10, 10) turned 90 about (10, 10) lands at (20, −30).
        QVERIFY(near(rectOf(view->document().objects.at(1)), QRectF(20, -30, 10, 10)));
        // The second turn keeps (10, 10), not the new top-left (10, -30).
        QVERIFY(view->rotateSelected(90));
        QVERIFY(near(rectOf(view->document().objects.at(0)), QRectF(-10, 5, 20, 5)));
        QVERIFY(view->rotateSelected(90));
        // Four turns about the same pivot bring both objects back to where they started.
        QVERIFY(view->rotateSelected(90));
        QCOMPARE(view->document().objects.at(0).rotation, 0);
        QVERIFY(near(rectOf(view->document().objects.at(0)), QRectF(10, 10, 20, 5)));
        QVERIFY(near(rectOf(view->document().objects.at(1)), QRectF(40, 20, 10, 10)));

        // A layer move keeps the pivot, a new selection drops it.
        QVERIFY(view->rotateSelected(90));
        // Choosing a new selection drops the stored pivot.
        view->selectObject(1, false);
        QVERIFY(!view->currentState().rotationPivot);
        view->selectObject(0, false);
        QVERIFY(view->rotateSelected(90)); // about (10, -10), the top-left of the turned box
        const std::optional<QPointF> pivot = view->currentState().rotationPivot;
        QCOMPARE(pivot, std::optional<QPointF>(QPointF(10, -10)));
        // Bringing object 0 to the front moves it to index 1 of two, and the pivot survives
        // because the selection is unchanged.
        QVERIFY(view->moveLayer(1));
        QCOMPARE(view->currentState().rotationPivot, pivot);
        QVERIFY(near(rectOf(view->document().objects.at(1)), QRectF(10, -15, 20, 5)));
    }

    void turnsAroundTheCentreAndFree()
    {
        auto view = viewWith(withObjects({shape(10, 10, 20, 10), shape(50, 10, 10, 10)}));
        // With centre turns, a 90 step turns the 20 × 10 box about (20, 15) into 10 × 20 at (15,
        // 5), and no pivot is stored.
        view->setRotateAroundCenter(true);
        view->selectObject(0, false);
        // 90 turns about the centre (20, 15) through the step rotation, without a pivot.
        QVERIFY(view->rotateSelected(90));
        QVERIFY(!view->currentState().rotationPivot);
        QVERIFY(near(etkObjectExtent(view->document().objects.at(0)), QRectF(15, 5, 10, 20)));
        // 180 still takes the pivot path.
        QVERIFY(view->rotateSelected(180));
        QCOMPARE(view->currentState().rotationPivot, std::optional<QPointF>(QPointF(15, 5)));
        QCOMPARE(view->document().objects.at(0).rotation, 270);

        // Free: absolute for one object, relative for several.
        view->setRotateAroundCenter(false);
        view->selectObject(1, false);
        // For one object the angle is absolute, so setting 30 again changes nothing and returns
        // false.
        QVERIFY(view->rotateSelectedFree(30));
        QCOMPARE(etkCounterclockwiseAngle(view->document().objects.at(1)), 30.0);
        QVERIFY(!view->rotateSelectedFree(30));
        select(*view, {0, 1});
        // For several objects the angle is added: 270 + 30 = 300 and 30 + 30 = 60.
        QVERIFY(view->rotateSelectedFree(30));
        QCOMPARE(etkCounterclockwiseAngle(view->document().objects.at(0)), 300.0);
        QCOMPARE(etkCounterclockwiseAngle(view->document().objects.at(1)), 60.0);
        // A quarter turn of a freely turned object snaps to the next quarter.
        view->selectObject(1, false);
        // A quarter turn of the object at 60° sets rotation 90 and clears the free angle.
        QVERIFY(view->rotateSelected(90));
        QCOMPARE(view->document().objects.at(1).rotation, 90);
        QCOMPARE(view->document().objects.at(1).angleDeg, 0.0);

        // Values beyond ±360 and NaN are refused with the angle status; the status is cleared each
        // round so each refusal sets it again.
        for (double bad : {361.0, -400.0, qQNaN()}) {
            view->setStatus(QString(), false);
            QVERIFY(!view->rotateSelectedFree(bad));
            QCOMPARE(view->status(), QStringLiteral("Bitte einen Winkel zwischen -360 und 360 Grad eingeben."));
        }
    }

    void alignToTheFirstSelected()
    {
        // B is selected first and sets the reference (30, 20, 20, 6).
        const struct
        {
            int mode;
            QPointF a;
            QPointF c;
        } cases[] = {
            {0, {30, 10}, {30, 5}}, {1, {35, 10}, {38, 5}}, {2, {40, 10}, {46, 5}},
            {3, {10, 20}, {60, 20}}, {4, {10, 18}, {60, 8}}, {5, {10, 16}, {60, -4}},
        };
        for (const auto& c : cases) {
            auto view = viewWith(withObjects({shape(10, 10, 10, 10), shape(30, 20, 20, 6), shape(60, 5, 4, 30)}));
            select(*view, {1, 0, 2});
            QVERIFY(view->alignSelected(c.mode));
            const QList<EtkObject>& objects = view->document().objects;
            QCOMPARE(QPointF(objects.at(0).x, objects.at(0).y), c.a);
            QCOMPARE(QPointF(objects.at(1).x, objects.at(1).y), QPointF(30, 20));
            QCOMPARE(QPointF(objects.at(2).x, objects.at(2).y), c.c);
            // Aligning keeps the selection and its order.
            QCOMPARE(view->selectedIndices(), QList<int>({1, 0, 2}));
        }
    }

    void alignRefusals()
    {
        EtkObject bound = shape(40, 10, 10, 10);
        bound.frameIndex = 1;
        EtkObject frame = box(ObjectKind::Frame, 5, 5, 80, 40);
        frame.frameNumber = 1;
        auto view = viewWith(withObjects({shape(10, 10, 10, 10), bound, frame, shape(60, 30, 5, 5)}));
        select(*view, {0, 3});
        // Mode 6 with only two objects selected is refused, and so are modes 8 and −1.
        QVERIFY(!view->alignSelected(6));
        QVERIFY(!view->alignSelected(8));
        QVERIFY(!view->alignSelected(-1));
        // One object alone has nothing to align against.
        view->selectObject(0, false);
        QVERIFY(!view->alignSelected(0));
        select(*view, {0, 1});
        // Object 1 is bound to frame 1 and object 0 is not, so the mixed selection is refused with
        // a status and no undo step.
        QVERIFY(!view->alignSelected(0));
        QCOMPARE(view->status(),
                 QStringLiteral("Die ausgewählten Objekte sind teilweise an einen Formatierungsrahmen gebunden."));
        QCOMPARE(view->undoCount(), 0);
    }

    void distribute()
    {
        // Selection order differs from the order along the axis.
        const struct
        {
            double lastX;
            bool commits;
            double middleX;
        } cases[] = {{15, true, 10}, {40, true, 22.5}, {14.5, false, 10}};
        for (const auto& c : cases) {
            auto view = viewWith(withObjects({shape(10, 10, 5, 5), shape(c.lastX, 0, 10, 5), shape(0, 20, 10, 5)}));
            select(*view, {1, 0, 2});
            QCOMPARE(view->alignSelected(6), c.commits);
            QCOMPARE(view->undoCount(), c.commits ? 1 : 0);
            QCOMPARE(view->document().objects.at(0).x, c.middleX);
            QCOMPARE(view->document().objects.at(0).y, 10.0);
            QCOMPARE(view->document().objects.at(1).x, c.lastX);
            QCOMPARE(view->document().objects.at(2).x, 0.0);
            if (!c.commits)
                QCOMPARE(view->status(), QStringLiteral("Zum Verteilen die äußeren Objekte weiter auseinanderziehen."));
        }
        // Along y.
        auto view = viewWith(withObjects({shape(0, 0, 5, 5), shape(0, 30, 5, 10), shape(0, 45, 5, 5)}));
        select(*view, {2, 1, 0});
        QVERIFY(view->alignSelected(7));
        QCOMPARE(view->document().objects.at(1).y, 20.0);
    }

    void resize()
    {
        const struct
        {
            QRectF rect;
            double dw, dh;
            bool commits;
            QSizeF size;
        } cases[] = {
            {{10, 10, 10, 5}, -50, 0, true, {0.1, 5}},
            {{10, 10, 0.05, 5}, -50, 0, false, {0.05, 5}},
            {{90, 10, 5, 5}, 20, 3, true, {10, 8}},
            {{10, 50, 5, 5}, 0, 20, true, {5, 10}},
            {{95, 10, 10, 5}, 5, 0, false, {10, 5}}, // already past the edge: no further
            {{10, 10, 10, 5}, qInf(), 0, false, {10, 5}},
        };
        for (const auto& c : cases) {
            auto view = viewWith(withObjects({shape(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height())}));
            view->selectObject(0, false);
            QCOMPARE(view->resizeSelected(c.dw, c.dh), c.commits);
            const EtkObject& object = view->document().objects.at(0);
            QCOMPARE(QSizeF(object.width, object.height), c.size);
            QCOMPARE(QPointF(object.x, object.y), c.rect.topLeft());
            if (c.commits)
                QCOMPARE(view->undoAction(), QStringLiteral("Größe ändern"));
        }
    }

    void deleteKeepsShownValuesOfDependents()
    {
        EtkDocument document = withObjects(
            {numberedText(1, QStringLiteral("Hallo"), 5, 5), copyingText(2, 1, 3, 5, 20), shape(50, 5, 10, 10)});
        document.outsideObjects = {copyingText(3, 1, 2, 5, 35)};
        auto view = viewWith(document);
        view->selectObject(0, false);
        // Object 2 copies from text 1, so deleting text 1 reports dependents.
        QVERIFY(view->selectionHasDependents());
        QVERIFY(view->removeSelected());
        QCOMPARE(view->undoAction(), QStringLiteral("Löschen"));
        QVERIFY(view->selectedIndices().isEmpty());
        const EtkObject& dependent = view->document().objects.at(0);
        QCOMPARE(dependent.dataMode, 0);
        QCOMPARE(dependent.copyFields[1], EtkCopyField());
        // The dependent keeps its shown value "Hal" (the first 3 characters of "Hallo") while
        // losing its data mode and copy field; the object outside the drawing order loses its link
        // too.
        QCOMPARE(dependent.text, QStringLiteral("Hal"));
        const EtkObject& outside = view->document().outsideObjects.at(0);
        QCOMPARE(outside.dataMode, 0);
        QCOMPARE(outside.copyFields[1], EtkCopyField());

        // Source and dependent together: both go, the rest stays untouched.
        view = viewWith(document);
        view->selectObject(0, false);
        view->selectObject(1, true);
        // When the dependent goes with its source, nothing is left to report.
        QVERIFY(!view->selectionHasDependents());
        QVERIFY(view->removeSelected());
        QCOMPARE(view->document().objects.size(), 1);
        QCOMPARE(view->document().objects.at(0).kind, ObjectKind::Shape);

        // A dependent outside the drawing order only is not reported.
        document.objects.removeAt(1);
        view = viewWith(document);
        view->selectObject(0, false);
        QVERIFY(!view->selectionHasDependents());
        // Neither is a source without a number.
        EtkDocument unnumbered = withObjects({numberedText(0, QStringLiteral("x"), 5, 5), copyingText(2, 0, 1, 5, 20)});
        view = viewWith(unnumbered);
        view->selectObject(0, false);
        QVERIFY(!view->selectionHasDependents());
    }

    void deleteRemovesExactlyTheSelected()
    {
        QList<EtkObject> objects;
        for (int i = 0; i < 8; ++i)
            objects.append(numberedText(i + 1, QString::number(i), 2, 2 + 7 * i));
        auto view = viewWith(withObjects(objects, 100, 60));
        // Indices 5, 2 and 7 hold numbers 6, 3 and 8, so 1, 2, 4, 5 and 7 remain, whatever the
        // order of selection.
        select(*view, {5, 2, 7});
        QVERIFY(view->removeSelected());
        QList<int> numbers;
        for (const EtkObject& object : view->document().objects)
            numbers.append(object.number);
        QCOMPARE(numbers, QList<int>({1, 2, 4, 5, 7}));

        // An index given twice removes one object, not its neighbour too.
        QList<EtkObject> list = objects;
        // Index 3 given twice removes one object, and 9 and −1 are ignored, so only numbers 2 and
        // 4 go.
        removeObjectsAt(list, {3, 1, 3, 9, -1});
        numbers.clear();
        for (const EtkObject& object : list)
            numbers.append(object.number);
        QCOMPARE(numbers, QList<int>({1, 3, 5, 6, 7, 8}));
    }

    void layerMoves()
    {
        QList<EtkObject> objects;
        for (int i = 0; i < 6; ++i)
            objects.append(numberedText(i + 1, QString::number(i), 2, 2 + 9 * i));
        auto view = viewWith(withObjects(objects));
        view->selectObject(0, false);
        // The back object cannot move further back, and step 0 is refused; the front object
        // likewise cannot move forward, and no undo step is recorded.
        QVERIFY(!view->moveLayer(-1));
        QVERIFY(!view->moveLayerStep(-1));
        QVERIFY(!view->moveLayer(0));
        view->selectObject(5, false);
        QVERIFY(!view->moveLayer(1));
        QVERIFY(!view->moveLayerStep(1));
        QCOMPARE(view->undoCount(), 0);

        view->selectObject(3, false);
        // One step back from index 3 swaps it with index 2, and the selection follows the object.
        QVERIFY(view->moveLayerStep(-1));
        QCOMPARE(view->undoAction(), QStringLiteral("Reihenfolge"));
        QCOMPARE(view->selectedIndices(), QList<int>({2}));
        QCOMPARE(view->document().objects.at(2).number, 4);
        QCOMPARE(view->document().objects.at(3).number, 3);

        // To the back and to the front, a locked object too.
        QVERIFY(view->lockSelected(true));
        QVERIFY(view->moveLayer(1));
        QCOMPARE(view->selectedIndices(), QList<int>({5}));
        QCOMPARE(view->document().objects.at(5).number, 4);
        QCOMPARE(view->document().objects.at(2).number, 3);
        QVERIFY(view->moveLayer(-1));
        QCOMPARE(view->document().objects.at(0).number, 4);
        QCOMPARE(view->document().objects.at(1).number, 1);

        view = viewWith(withObjects({shape(1, 1, 5, 5)}));
        view->selectObject(0, false);
        // A single object is both front and back, so both moves are refused.
        QVERIFY(!view->moveLayer(-1));
        QVERIFY(!view->moveLayer(1));
    }

    void groupsLocksAndRepeats()
    {
        auto view = viewWith(withObjects({shape(1, 1, 5, 5), shape(10, 1, 5, 5), shape(20, 1, 5, 5)}));
        view->selectObject(0, false);
        // One object cannot be grouped, and an ungrouped one cannot be ungrouped.
        QVERIFY(!view->groupSelected());
        QVERIFY(!view->ungroupSelected());
        select(*view, {0, 1});
        QVERIFY(view->groupSelected());
        QCOMPARE(view->document().objects.at(0).group, 1);
        QCOMPARE(view->document().objects.at(1).group, 1);
        view->selectObject(2, true);
        // Adding object 2 and grouping again puts all three into the new group 2.
        QVERIFY(view->groupSelected());
        QCOMPARE(view->document().objects.at(0).group, 2);
        QCOMPARE(view->document().objects.at(2).group, 2);
        QVERIFY(view->ungroupSelected());
        QVERIFY(!view->ungroupSelected());
        QCOMPARE(view->document().objects.at(1).group, 0);

        const int before = view->undoCount();
        // Locking an already locked selection still commits, so two calls add two undo steps.
        QVERIFY(view->lockSelected(true));
        QVERIFY(view->lockSelected(true));
        QCOMPARE(view->undoCount(), before + 2);
        // Repeat ignores locks and commits only a change.
        QVERIFY(view->repeatSelectedOnSheet(true));
        QVERIFY(!view->repeatSelectedOnSheet(true));
        QVERIFY(view->document().objects.at(2).repeatOnSheet);
        QVERIFY(view->lockSelected(false));
    }

    void groupNumbersStayApartAfterSaving()
    {
        EtkObject a = shape(1, 1, 5, 5), b = shape(10, 1, 5, 5);
        a.group = b.group = 199;
        EtkObject c = shape(20, 1, 5, 5), d = shape(30, 1, 5, 5);
        c.group = 1;
        auto view = viewWith(withObjects({a, b, c, d}));
        // Objects 2 and 3 are grouped while object 2 still holds group 1.
        select(*view, {2, 3});
        QVERIFY(view->groupSelected());
        // 200 would be kept as 199 and join the first group; 1 is free once c leaves it.
        QCOMPARE(view->document().objects.at(2).group, 1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.etk"));
        QString error;
        QVERIFY2(saveEtk(path, view->document(), error), qPrintable(error));
        EtkDocument reopened;
        QVERIFY2(loadEtk(path, reopened, error), qPrintable(error));
        const QList<EtkObject>& objects = reopened.objects;
        // After saving and reopening, each pair still shares a group, the two groups differ, and
        // the new group is positive.
        QCOMPARE(objects.at(0).group, objects.at(1).group);
        QCOMPARE(objects.at(2).group, objects.at(3).group);
        QVERIFY(objects.at(0).group != objects.at(2).group);
        QVERIFY(objects.at(2).group > 0);
    }

    void refusalsChangeNothing()
    {
        const struct
        {
            const char* name;
            Command run;
            bool ignoresLocks; // succeeds on a locked selection
            bool statusWhileLocked; // commit names the editing lock
        } cases[] = {
            {"remove", [](LabelView& v) { return v.removeSelected(); }, false, true},
            {"layer", [](LabelView& v) { return v.moveLayer(1); }, true, false},
            {"layer step", [](LabelView& v) { return v.moveLayerStep(1); }, true, false},
            {"turn", [](LabelView& v) { return v.rotateSelected(90); }, false, false},
            {"free turn", [](LabelView& v) { return v.rotateSelectedFree(20); }, false, false},
            {"nudge", [](LabelView& v) { return v.nudgeSelected(1, 1); }, false, true},
            {"align", [](LabelView& v) { return v.alignSelected(3); }, false, true},
            {"repeat", [](LabelView& v) { return v.repeatSelectedOnSheet(true); }, true, true},
            {"resize", [](LabelView& v) { return v.resizeSelected(1, 0); }, false, true},
            {"group", [](LabelView& v) { return v.groupSelected(); }, true, false},
            {"ungroup", [](LabelView& v) { return v.ungroupSelected(); }, true, false},
            {"lock", [](LabelView& v) { return v.lockSelected(true); }, true, false},
        };
        for (const auto& c : cases) {
            EtkObject first = shape(10, 10, 10, 10), second = shape(40, 10, 10, 10);
            first.group = second.group = 3;
            // Layer and resize cases use two plain ungrouped shapes with only the first locked;
            // all other cases use the grouped pair (group 3) with the first one locked.
            const bool single = QByteArray(c.name).startsWith("layer") || QByteArray(c.name) == "resize";
            auto prepared = [&](bool locked) {
                EtkObject lockedFirst = first;
                lockedFirst.locked = locked;
                EtkDocument document = withObjects(
                    single ? QList<EtkObject>{shape(10, 10, 10, 10), shape(40, 10, 10, 10)}
                           : QList<EtkObject>{lockedFirst, second});
                if (single)
                    document.objects[0].locked = locked;
                auto view = viewWith(document);
                view->selectObject(0, false);
                return view;
            };

            auto view = prepared(false);
            // With editing locked every command is refused without an undo step, and only the
            // marked commands name the lock in the status.
            view->setEditingLocked(true);
            view->setStatus(QString(), false);
            QVERIFY2(!c.run(*view), c.name);
            QCOMPARE(view->undoCount(), 0);
            QCOMPARE(view->status(), c.statusWhileLocked ? kEditingLocked : QString());

            // On a locked object, commands that honour locks fail with the lock message and leave
            // the document equal to its earlier copy; the others succeed.
            view = prepared(true);
            const EtkDocument before = view->document();
            QCOMPARE(c.run(*view), c.ignoresLocks);
            if (!c.ignoresLocks) {
                QCOMPARE(view->undoCount(), 0);
                QVERIFY2(view->document() == before, c.name);
                QCOMPARE(view->status(), kLockedSelection);
            }
        }
    }

    void turnsWaitForTheDrag()
    {
        QQuickWindow window;
        window.resize(532, 332);
        auto* view = new LabelView(window.contentItem());
        view->setSize(QSizeF(532, 332));
        QVERIFY(view->setDocument(withObjects({shape(10, 10, 20, 10)}), QUrl()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page is drawn at scale 5 from (16, 16).
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(16 + 75, 16 + 75));
        QTest::mouseMove(&window, QPoint(16 + 125, 16 + 125));
        QVERIFY(view->dragStarted());
        // During the drag both kinds of turn are refused and nothing is committed.
        QVERIFY(!view->rotateSelected(90));
        QVERIFY(!view->rotateSelectedFree(30));
        QCOMPARE(view->undoCount(), 0);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(16 + 125, 16 + 125));
        // Releasing commits the move as one undo step, after which turning works again.
        QCOMPARE(view->undoCount(), 1);
        QVERIFY(view->rotateSelected(90));
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewCommands)
#include "tst_labelview_commands.moc"
