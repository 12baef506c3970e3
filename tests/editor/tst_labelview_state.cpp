// The open label as one state: commit, refusals, undo and redo over whole
// documents, installing a document and the readers built on it.

#include "document/EtkLayout.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "language/Translation.h"

#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

EtkDocument twoObjects()
{
    EtkDocument document = page();
    document.objects = {rectangle(10, 10, 20, 10, Qt::black), text(QStringLiteral("Hallo"), 40, 10, 30, 10, -1)};
    updateEtkLayout(document); // numbered as a label read from a file
    return document;
}

// The view's signals in the order they came.
QStringList recordSignals(LabelView& view, const std::function<void()>& action)
{
    // The local context object owns every connection made below, so they are all cut when it is
    // destroyed on return; later signals are not recorded, and the lambdas never touch the
    // then-gone list.
    QStringList order;
    QObject context;
    // Generic lambda, so each LabelView signal's member pointer can be passed whatever its exact
    // type; every emission appends the given name, giving the order of arrival.
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&view, signal, &context, [&order, name] { order << QString::fromLatin1(name); });
    };
    record(&LabelView::documentChanged, "documentChanged");
    record(&LabelView::selectionChanged, "selectionChanged");
    record(&LabelView::historyChanged, "historyChanged");
    record(&LabelView::databaseChanged, "databaseChanged");
    action();
    return order;
}

} // namespace

class TestLabelViewState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }
    // detailsUseTheDefaultLocale switches the default locale to German; resetting it here keeps
    // decimal commas out of the tests that run after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A view with no document still answers every reader: the default name "Unbenannt.etk", zero
    // page size, empty details, not dirty, and a refused undo.
    void viewWithoutDocumentAnswersEmpty()
    {
        LabelView view;
        QVERIFY(!view.documentOpen());
        QCOMPARE(view.documentName(), QStringLiteral("Unbenannt.etk"));
        QVERIFY(view.details().isEmpty());
        QCOMPARE(view.pageWidth(), 0.0);
        QCOMPARE(view.pageHeight(), 0.0);
        QVERIFY(!view.dirty());
        QVERIFY(!view.undo());
        // Without a document there is nothing a commit could change.
        QVERIFY(!view.commit(page(), {}));
        QVERIFY(!view.documentOpen());
    }

    // Two identical calls emit once, so statusChanged fires only on a real change; changing just
    // the error flag from false to true counts as a change and emits a second time.
    void statusEmitsOnlyOnChange()
    {
        LabelView view;
        QSignalSpy spy(&view, &LabelView::statusChanged);
        view.setStatus(QStringLiteral("x"), false);
        view.setStatus(QStringLiteral("x"), false);
        QCOMPARE(spy.count(), 1);
        view.setStatus(QStringLiteral("x"), true);
        QCOMPARE(spy.count(), 2);
        QVERIFY(view.error());
    }

    // The width is shown with the German decimal comma and up to eight fraction digits: 62.5 gives
    // "62,5" and 1/3 gives "0,33333333". The 60 mm height is whatever page() sets, and "3 Objekte"
    // counts the two fixture objects plus the one rectangle appended below.
    void detailsUseTheDefaultLocale_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimal comma") << 62.5 << QStringLiteral("62,5 × 60 mm · 3 Objekte");
        QTest::newRow("eight digits") << 1.0 / 3 << QStringLiteral("0,33333333 × 60 mm · 3 Objekte");
    }
    void detailsUseTheDefaultLocale()
    {
        QFETCH(double, width);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EtkDocument document = twoObjects();
        // Both widths are set, so the expected text holds whichever of the two the details line
        // shows.
        document.pageWidth = document.labelWidth = width;
        // A 0.2 mm rectangle still counts as an object, which raises the count in the details line
        // to three.
        document.objects.append(rectangle(0, 0, 0.2, 0.2, Qt::red));
        auto view = viewWith(document);
        QCOMPARE(view->details(), expected);
        QCOMPARE(view->pageWidth(), width);
    }

    // The path literally contains "%20". The displayed name keeps it instead of turning it into a
    // space. An installed document counts as saved: not dirty and with an empty undo history.
    void installNamesTheFileAndCountsAsSaved()
    {
        LabelView view;
        QVERIFY(view.setDocument(twoObjects(), QUrl::fromLocalFile(QStringLiteral("/tmp/Mein%20Etikett.etk"))));
        QVERIFY(view.documentOpen());
        QCOMPARE(view.documentName(), QStringLiteral("Mein%20Etikett.etk"));
        QVERIFY(!view.dirty());
        QVERIFY(!view.canUndo());
        QVERIFY(view.undoAction().isEmpty());
    }

    // For a legacy import the status starts with the import notice, and each import warning
    // follows on its own line; the status is informational, not an error.
    void legacyImportNoticeComesFirst()
    {
        EtkDocument document = twoObjects();
        document.legacy = true;
        document.warnings = {QStringLiteral("Schrift fehlt.")};
        auto view = viewWith(document);
        QVERIFY(view->legacyImportPending());
        QCOMPARE(view->status(),
                 tx("Altes Etikett importiert. Beim Speichern wird eine neue ETK-v16-Datei angelegt.")
                     + QStringLiteral("\nSchrift fehlt."));
        QVERIFY(!view->error());
    }

    // The requested selection {5, 1, -1, 0, 1} holds an index past the three objects, a negative
    // one and a duplicate. Only the valid indices survive, each once and in first-seen order: {1,
    // 0}.
    void commitEmitsInOrderAndValidatesTheSelection()
    {
        auto view = viewWith(twoObjects());
        const QStringList order = recordSignals(*view, [&] {
            QVERIFY(view->commit(twoObjects(), {5, 1, -1, 0, 1}));
        });
        QCOMPARE(order, QStringList({QStringLiteral("databaseChanged"), QStringLiteral("documentChanged"),
                                     QStringLiteral("selectionChanged"), QStringLiteral("historyChanged")}));
        QCOMPARE(view->selectedIndices(), QList<int>({1, 0}));
    }

    // kept[0] is the installed state and kept[i] the state after commit i. After 41 commits the
    // history holds only 40 undo steps, so the 40 undos walk back from kept[40] to kept[1], and
    // kept[0] can no longer be reached.
    void historyKeepsFortyStates()
    {
        auto view = viewWith(twoObjects());
        QList<EtkDocument> kept{view->document()};
        for (int i = 1; i <= 41; ++i) {
            QVERIFY(commitEdit(*view, [i](EtkDocument& d) { d.objects[0].x = 10 + i; }));
            kept.append(view->document());
        }
        QCOMPARE(view->undoCount(), 40);
        for (int i = 40; i >= 1; --i) {
            QVERIFY(view->undo());
            QCOMPARE(view->document(), kept.at(i));
        }
        // The state before the first commit is gone.
        QVERIFY(!view->undo());
        QCOMPARE(view->document(), kept.at(1));
        QCOMPARE(view->redoCount(), 40);
        QVERIFY(view->redo());
        QCOMPARE(view->document(), kept.at(2));
    }

    // Committing after an undo discards the redo history. Two undo steps remain: the commits to x
    // = 1 and x = 3, while x = 2 is gone.
    void commitAfterUndoEmptiesRedo()
    {
        auto view = viewWith(twoObjects());
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].x = 1; }));
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].x = 2; }));
        QVERIFY(view->undo());
        QVERIFY(view->canRedo());
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].x = 3; }));
        QVERIFY(!view->canRedo());
        QVERIFY(!view->redo());
        QCOMPARE(view->undoCount(), 2);
    }

    // dirty compares the current state with the saved one, not with the presence of undo steps:
    // undoing back to the installed state clears it. The commit, the undo and the redo each emit
    // historyChanged once, three in all.
    void dirtyFollowsTheSavedRevision()
    {
        auto view = viewWith(twoObjects());
        QSignalSpy history(view.get(), &LabelView::historyChanged);
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[1].text = QStringLiteral("Neu"); }));
        QVERIFY(view->dirty());
        QVERIFY(view->undo());
        QVERIFY(!view->dirty());
        QVERIFY(view->redo());
        QVERIFY(view->dirty());
        QCOMPARE(history.count(), 3);
    }

    // The locked row has a fixed message. The graphic row only requires some non-empty status,
    // hence the empty expected string.
    void refusedCommitChangesNothing_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        QTest::newRow("editing locked") << true << tx("Die Bearbeitung von Etiketten ist gesperrt.");
        // Undecodable image bytes fail even the editor's retry.
        QTest::newRow("graphic that decodes to nothing") << false << QString();
    }
    // Two commits and one undo leave one undo step, one redo step and a dirty document. A refused
    // commit must keep all of these, set the error flag and emit no documentChanged.
    void refusedCommitChangesNothing()
    {
        QFETCH(bool, locked);
        QFETCH(QString, message);
        auto view = viewWith(twoObjects());
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].x = 1; }));
        QVERIFY(commitEdit(*view, [](EtkDocument& d) { d.objects[0].x = 2; }));
        QVERIFY(view->undo());
        const EtkDocument before = view->document();
        view->setEditingLocked(locked);
        QSignalSpy changed(view.get(), &LabelView::documentChanged);

        EtkDocument next = before;
        if (locked) {
            next.objects[0].x = 7;
        } else {
            EtkObject graphic = box(ObjectKind::Graphic, 5, 5, 10, 10);
            graphic.imageData = QByteArrayLiteral("no picture at all");
            next.objects.append(graphic);
        }
        QVERIFY(!view->commit(next, {0}));
        QVERIFY(view->error());
        if (!message.isEmpty())
            QCOMPARE(view->status(), message);
        else
            QVERIFY(!view->status().isEmpty());
        QCOMPARE(view->document(), before);
        QCOMPARE(view->undoCount(), 1);
        QCOMPARE(view->redoCount(), 1);
        QVERIFY(view->dirty());
        QCOMPARE(changed.count(), 0);
        // Undo and redo refuse silently while locked.
        if (locked) {
            // The status is cleared first, so a refusal that wrote any message would be caught by
            // the check below.
            view->setStatus(QString(), false);
            QVERIFY(!view->undo());
            QVERIFY(!view->redo());
            // Starting a new document is refused in the same silent way while editing is locked.
            QVERIFY(!view->newDocument());
            QVERIFY(view->status().isEmpty());
        }
    }

    // The first commit records the rotation pivot (3, 4). After locking, passing true lets the
    // second commit through. The pivot stays (3, 4) instead of taking the new (9, 9), and moving
    // object 0 from x 10 to 12 names the step "Verschieben".
    void forcedCommitPassesTheLockAndKeepsThePivot()
    {
        auto view = viewWith(twoObjects());
        QVERIFY(view->commit(twoObjects(), {0}, false, QPointF(3, 4)));
        view->setEditingLocked(true);
        EtkDocument next = twoObjects();
        next.objects[0].x = 12;
        QVERIFY(view->commit(next, {0}, true, QPointF(9, 9)));
        QCOMPARE(view->currentState().rotationPivot, std::optional<QPointF>(QPointF(3, 4)));
        QCOMPARE(view->undoAction(), tx("Verschieben"));
    }

    // An EAN barcode whose data are not digits is still inserted. The view reports it in the
    // status without setting the error flag, and names the step as an insert.
    void invalidBarcodePassesWithAWarning()
    {
        auto view = viewWith(twoObjects());
        QVERIFY(commitEdit(*view, [](EtkDocument& d) {
            d.objects.append(barcode(1, QStringLiteral("not digits"), 10, 30, 40, 20));
        }));
        QVERIFY(!view->error());
        QVERIFY(!view->status().isEmpty());
        QCOMPARE(view->undoAction(), tx("Einfügen", "Objekte"));
    }

    // Each row pairs one kind of edit with the undo name it must produce. In row 3 a reordering
    // plus a move of another object is named as a reordering.
    void actionNames_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("name");
        QTest::newRow("move") << 0 << tx("Verschieben");
        QTest::newRow("move and resize") << 1 << tx("Größe ändern");
        QTest::newRow("turn") << 2 << tx("Drehen");
        QTest::newRow("order wins over moves") << 3 << tx("Reihenfolge");
        QTest::newRow("text only") << 4 << tx("Ändern");
        QTest::newRow("columns") << 5 << tx("Etikettenformat");
        QTest::newRow("insert") << 6 << tx("Einfügen", "Objekte");
        QTest::newRow("delete") << 7 << tx("Löschen");
    }
    // A third rectangle is added so case 3 can move one object while swapping two others, and case
    // 7 can remove an object that is not part of the fixture pair.
    void actionNames()
    {
        QFETCH(int, change);
        QFETCH(QString, name);
        EtkDocument document = twoObjects();
        document.objects.append(rectangle(60, 30, 10, 10, Qt::blue));
        auto view = viewWith(document);
        QVERIFY(commitEdit(*view, [change](EtkDocument& d) {
            switch (change) {
            case 0: d.objects[0].x += 1; break;
            case 1: d.objects[0].x += 1; d.objects[0].width += 2; break;
            case 2: d.objects[0].angleDeg = 30; break;
            case 3: d.objects[2].y += 5; d.objects.swapItemsAt(0, 1); break;
            case 4: d.objects[1].text = QStringLiteral("Welt"); break;
            case 5: d.columns = 2; d.labelWidth = 45; break;
            case 6: d.objects.append(rectangle(1, 1, 2, 2, Qt::red)); break;
            case 7: d.objects.removeLast(); break;
            }
        }));
        QCOMPARE(view->undoAction(), name);
    }

    // The reinserted copy must get a number above the one the undone insert used, so numbers
    // handed out before an undo are never given again.
    void undoingAnInsertNeverReusesItsNumber()
    {
        auto view = viewWith(twoObjects());
        const EtkObject fresh = text(QStringLiteral("Neu"), 5, 40, 20, 10, -1);
        QVERIFY(commitEdit(*view, [&](EtkDocument& d) { d.objects.append(fresh); }));
        const int inserted = view->document().objects.last().number;
        QVERIFY(inserted > 0);
        QVERIFY(view->undo());
        QVERIFY(commitEdit(*view, [&](EtkDocument& d) { d.objects.append(fresh); }));
        QVERIFY(view->document().objects.last().number > inserted);
    }

    // Each freshly built view reads the folder from the current settings. An existing directory
    // becomes a local file URL, and a path that does not exist yields an empty URL.
    void variableFolderComesFromTheSettings()
    {
        QTemporaryDir folder;
        applicationSettings().setValue(QStringLiteral("variables/directory"), folder.path());
        QCOMPARE(LabelView().variableDirectory(), QUrl::fromLocalFile(folder.path()));
        applicationSettings().setValue(QStringLiteral("variables/directory"), folder.path() + QStringLiteral("/gone"));
        QVERIFY(LabelView().variableDirectory().isEmpty());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewState)
#include "tst_labelview_state.moc"
