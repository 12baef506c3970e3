// The object properties dialog on a real view, driven with mouse and keys:
// the panes of each kind, the draft (turns, retail data, the type list),
// refusals before anything is sent, the GS1 group editor, image files, new
// objects given up again, and the colour and font acceptance.

#include "helpers_dialogs.h"

#include "language/Translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QFont>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Fills a width by height RGB image with one colour and returns its PNG bytes. Called twice with
// the same arguments it is expected to give equal bytes: imageFile compares the restored image
// after undo to a fresh png(Qt::red), and it checks that the applied image differs from one.
QByteArray png(QColor colour, int width = 8, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

// Builds a 20 by 10 graphic at 5,5 whose stored image is an 8 by 4 PNG of one colour, so a later
// image can be told apart from it byte by byte.
EtkObject graphic(QColor colour)
{
    EtkObject object = box(ObjectKind::Graphic, 5, 5, 20, 10);
    object.imageData = png(colour);
    return object;
}

// Builds a 40 by 30 formatting frame at 50,5 with the given frame number and a 0.2 mm stroke.
// Texts that are meant to sit in this frame refer to that number through their frameIndex.
EtkObject frame(int number)
{
    EtkObject object = box(ObjectKind::Frame, 50, 5, 40, 30);
    object.frameNumber = number;
    object.strokeMm = 0.2;
    return object;
}

// One object of every kind: text, barcode, graphic, rectangle, frame.
EtkDocument everyKind()
{
    // The order of the list fixes the indices the tests select: 0 text, 1 barcode, 2 graphic, 3
    // rectangle, 4 frame. tabsByKind_data, typeList, imageFile and selectionMovedOn all rely on
    // these positions.
    EtkObject rect = rectangle(5, 40, 20, 10, Qt::blue);
    rect.strokeMm = 0.5;
    return withObjects({text(QStringLiteral("Hallo Welt"), 5, 5, 40, 8, -1),
                        barcode(1, QStringLiteral("4006381333931"), 5, 20, 40, 15), graphic(Qt::red), rect,
                        frame(1)});
}

// Runs `drive` on Qt's widget dialog of type D once it is shown; the dialog
// blocks the click that opened it, so `drive` must close it.
template<typename D>
void whenWidgetShown(std::function<void(D*)> drive)
{
    // The timer has no parent, so nothing else owns it. It polls every 20 ms because a modal
    // dialog's exec runs its own event loop, and that loop still fires timers while the opening
    // click has not returned.
    auto* poll = new QTimer;
    poll->setInterval(20);
    // The timer is also the context object of the connection, so the lambda and the drive it
    // captures go away when deleteLater removes the timer.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive = std::move(drive)] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<D*>(widget);
            // Windows of another type, hidden ones and ones not yet exposed are skipped, and
            // polling goes on until a shown dialog of type D turns up.
            if (!dialog || !dialog->isVisible() || !QTest::qWaitForWindowExposed(dialog))
                continue;
            // Stopped before drive runs, so a second tick cannot reach a dialog that drive is
            // still handling or has already closed.
            poll->stop();
            poll->deleteLater();
            // A screenshot is saved, named after the dialog's class, only when the environment
            // variable names a folder. With the variable unset or empty, the dialog is driven
            // without one.
            if (const QString folder = qEnvironmentVariable("MARVOLECT_DIALOG_SHOTS"); !folder.isEmpty())
                dialog->grab().save(folder + QLatin1Char('/') + QLatin1String(dialog->metaObject()->className())
                                    + QStringLiteral(".png"));
            // drive has to close the dialog, by accepting or cancelling it. Until it does, exec
            // does not return and the harness click that opened the dialog stays blocked.
            drive(dialog);
            return;
        }
    });
    poll->start();
}

// The texts of a widget dialog's labels and buttons that have less room than they need.
QStringList cutTexts(QWidget* dialog)
{
    // Each label and button among the dialog's descendants is checked. A widget counts as cut when
    // it is visible, has a non-empty text, and is narrower than its size hint. For example, a 60
    // px wide button that wants 72 px is listed by its text.
    QStringList cut;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        // Hidden widgets are left out, because their geometry says nothing about what the user
        // sees.
        if (!text.isEmpty() && child->isVisible() && child->width() < child->sizeHint().width())
            cut << text;
    }
    return cut;
}

// Return where the dialog's keyboard focus is: the default button accepts.
void pressReturn(QWidget* dialog)
{
    // Without a focused widget the key goes to the dialog itself. In both cases the press reaches
    // the default button, so it accepts the dialog rather than typing into a field.
    QWidget* focus = dialog->focusWidget();
    QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
}

} // namespace

// Drives the QML ObjectPropertiesDialog through a DialogHarness that holds a label view. Each test
// builds a document, selects one object, opens the dialog and then checks three things: the
// dialog's draft map, what lands in the view's document, and the undo history, which should hold
// one step per OK.
class TestObjectDialog : public QObject
{
    Q_OBJECT

    // The dialog loaded for object `index` of the label and opened.
    QObject* openFor(DialogHarness& harness, const EtkDocument& document, int index, bool creating = false)
    {
        // Returns null when the label cannot be opened. Each test checks for that with
        // QVERIFY(dialog) before it uses the dialog.
        if (!harness.openLabel(document))
            return nullptr;
        // The object is selected before openLoaded calls load, so the draft is built from the
        // object at index.
        harness.view()->setSelection({index});
        return openLoaded(harness, creating);
    }

    QObject* openLoaded(DialogHarness& harness, bool creating = false)
    {
        // A new dialog is created for every opening. Reopening after OK, as typedTextSizeStays
        // does, therefore starts again from the view's current state.
        QObject* dialog = harness.create(QStringLiteral("ObjectPropertiesDialog"));
        if (!dialog)
            return nullptr;
        // load runs before creating is set and before the dialog is shown. Callers that pass
        // creating = true get a dialog that knows it serves a freshly added object by the time the
        // user can act.
        DialogHarness::call(dialog, "load");
        dialog->setProperty("creating", creating);
        return harness.open(dialog) ? dialog : nullptr;
    }

    // The draft is the dialog's map of edited values, the ones the tests check before OK sends
    // anything.
    static QVariantMap draft(QObject* dialog) { return dialog->property("draft").toMap(); }

    static QString error(DialogHarness& harness)
    {
        // Returns an empty string when no error line is found, so comparing against an expected
        // message fails with a readable difference instead of crashing on a null item.
        QQuickItem* line = harness.control(QStringLiteral("objectDialogError"));
        return line ? line->property("text").toString() : QString();
    }

    // Picks entry `steps` below the current one of a combo box with the keyboard.
    static void stepCombo(DialogHarness& harness, const QString& name, int steps)
    {
        // Failing here returns from this helper only. The calling test goes on but is already
        // marked failed.
        QQuickItem* combo = harness.control(name);
        QVERIFY2(combo, qPrintable(name));
        // Tab focus is given as the reason, so the combo box takes keys as it would after tabbing.
        // Then each step is one Down or Up key, which makes steps relative to the current entry,
        // never absolute.
        combo->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < std::abs(steps); ++i)
            harness.key(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    // Empties a text field or the text of an editable combo box.
    static void clear(DialogHarness& harness, const QString& name)
    {
        // Typing an empty string selects or focuses the field first, and Delete then removes
        // whatever text is left. Both are needed to empty an editable combo box, whose edit text
        // typing alone may not replace.
        QVERIFY2(harness.type(name, QString()), qPrintable(name));
        harness.key(Qt::Key_Delete);
    }

    static QStringList tabTitles(DialogHarness& harness)
    {
        QStringList titles;
        // With no tab bar the count is 0, so the list comes back empty, and the comparison in
        // tabsByKind names which panes were expected.
        QQuickItem* bar = harness.control(QStringLiteral("objectDialogTabs"));
        const int count = bar ? bar->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem* button = nullptr;
            // itemAt on the tab bar returns each tab button. A missing button adds an empty title,
            // which keeps the positions of the other titles intact.
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, button), Q_ARG(int, i));
            titles << (button ? button->property("text").toString() : QString());
        }
        return titles;
    }

    // Every pane of the dialog in German and English, for looking at.
    static void lookAtAllTabs(DialogHarness& harness, const QString& name)
    {
        // Each language is applied and the engine retranslated before the panes are counted and
        // shown, so the screenshots carry that language's titles.
        for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
            applyProgramLanguage(language);
            harness.engine().retranslate();
            const int count = tabTitles(harness).size();
            for (int i = 0; i < count; ++i) {
                harness.control(QStringLiteral("objectDialogTabs"))->setProperty("currentIndex", i);
                // Waiting for polish lets the newly chosen pane finish its layout before the
                // screenshot is taken.
                QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
                harness.saveForLooking(qPrintable(QStringLiteral("object-%1-%2-%3.png").arg(name).arg(i).arg(language)));
            }
            // Returning to the first pane leaves the dialog as the test opened it, with focus
            // checks and later clicks made from there.
            harness.control(QStringLiteral("objectDialogTabs"))->setProperty("currentIndex", 0);
        }
        // German is restored at the end, because the test then compares German titles and messages
        // through tx and literal strings.
        applyProgramLanguage(QStringLiteral("de"));
        harness.engine().retranslate();
    }

private slots:
    // Every expected title, tab name and message in the data rows is German, so the program
    // language is set once before any test runs.
    void initTestCase() { applyProgramLanguage(QStringLiteral("de")); }

    void tabsByKind_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("tabs");
        // Each row gives the object's index in everyKind, the start of the dialog title, the pane
        // titles in order, and the control that should hold the keyboard first.
        QTest::addColumn<QString>("focus"); // the first control of the first page
        QTest::newRow("text") << 0 << "Texteinstellungen"
                              << QStringList{"Darstellung", "Textinhalt", "Datenquelle", "Formatierung", "Erweitert"}
                              << "objectDialogFont";
        QTest::newRow("barcode") << 1 << "Barcode-Einstellungen"
                                 << QStringList{"Barcode", "Datenquelle", "Formatierung", "Erweitert"}
                                 << "objectDialogChoice_barcodeType";
        QTest::newRow("graphic") << 2 << "Grafikeinstellungen"
                                 << QStringList{"Einstellungen", "Formatierung", "Erweitert"} << "objectDialogImagePath";
        QTest::newRow("shape") << 3 << "Rahmen, Linie und Oval" << QStringList{"Einstellungen", "Erweitert"}
                               << "objectDialogShapeType0";
        QTest::newRow("frame") << 4 << "Formatierungsrahmen" << QStringList{"Einstellungen", "Erweitert"}
                               << "objectDialogField_x";
    }

    // Each kind opens with its panes, the keyboard in the first control;
    // OK without an edit adds no step.
    void tabsByKind()
    {
        // Each row opens the dialog on the object at that index of everyKind.
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QStringList, tabs);
        QFETCH(QString, focus);
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), index);
        QVERIFY(dialog);
        QCOMPARE(tabTitles(harness), tabs);
        // Compared with startsWith, so anything the dialog appends after the kind's title does not
        // affect the match.
        QVERIFY2(dialog->property("title").toString().startsWith(title), qPrintable(dialog->property("title").toString()));
        // The x field is expected in every kind, including the frame, whose first control it is.
        QVERIFY(harness.control(QStringLiteral("objectDialogField_x")));
        // Polled with QTRY because focus reaches the first control only after the dialog is shown.
        // On failure the message names the item that holds focus instead.
        QTRY_VERIFY2(harness.control(focus)->hasActiveFocus(),
                     qPrintable(QDebug::toString(harness.window()->activeFocusItem())));
        lookAtAllTabs(harness, QString::fromLatin1(QTest::currentDataTag()));

        // OK with no edit must close the dialog without adding an undo step.
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!harness.view()->canUndo());
    }

    // A quarter turn swaps the box at once, a half turn does not; the edits
    // go back as one undo step.
    void turnSwapsBox()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 0);
        QVERIFY(dialog);
        // The text starts at 0 degrees with a 40 by 8 box, so one step down gives 90 degrees and
        // the draft's width and height swap to 8 and 40 before OK. The width field shows 8 at
        // once.
        stepCombo(harness, QStringLiteral("objectDialogChoice_rotation"), 1);
        QCOMPARE(draft(dialog).value("rotation").toInt(), 90);
        QCOMPARE(draft(dialog).value("width").toDouble(), 8.0);
        QCOMPARE(draft(dialog).value("height").toDouble(), 40.0);
        QCOMPARE(harness.control(QStringLiteral("objectDialogField_width"))->property("numericValue").toDouble(), 8.0);
        // Two more steps go from 90 to 270 degrees, which is a half turn from the current state.
        // The box stays 8 wide and is not swapped back.
        stepCombo(harness, QStringLiteral("objectDialogChoice_rotation"), 2);
        QCOMPARE(draft(dialog).value("rotation").toInt(), 270);
        QCOMPARE(draft(dialog).value("width").toDouble(), 8.0);

        // A second, unrelated edit is made so the test can check that one undo takes back both the
        // turn and the size.
        QVERIFY(harness.type(QStringLiteral("objectDialogField_textHeightMm"), QStringLiteral("6")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        const EtkObject& applied = harness.view()->document().objects.at(0);
        QCOMPARE(applied.rotation, 270);
        QCOMPARE(applied.textHeightMm, 6.0);
        // One undo returns the rotation to 0, and canUndo being false afterwards shows that OK
        // pushed exactly one step.
        QVERIFY(harness.view()->undo());
        QCOMPARE(harness.view()->document().objects.at(0).rotation, 0);
        QVERIFY(!harness.view()->canUndo());
    }

    // A font size and a box typed together both stay as typed, the text
    // unstretched; a stretch stays with its text, a new text starts without.
    void typedTextSizeStays()
    {
        DialogHarness harness;
        // A 20 by 3 mm text with a 3 mm font and no stretch, so any change in textWidthPercent
        // after OK would show as something other than 100.
        EtkObject short_ = numbered(text(QStringLiteral("Hi"), 5, 5, 20, 3, -1), 1);
        short_.textHeightMm = 3;
        short_.textWidthPercent = 100;
        QObject* dialog = openFor(harness, withObjects({short_}), 0);
        QVERIFY(dialog);
        // Font height, width and height are all typed before OK. The test expects 5 mm, 44 and 6
        // to be kept exactly, with the stretch still at 100.
        QVERIFY(harness.type(QStringLiteral("objectDialogField_textHeightMm"), QStringLiteral("5")));
        QVERIFY(harness.type(QStringLiteral("objectDialogField_width"), QStringLiteral("44")));
        QVERIFY(harness.type(QStringLiteral("objectDialogField_height"), QStringLiteral("6")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(error(harness)));
        EtkObject applied = harness.view()->document().objects.at(0);
        QCOMPARE(applied.textHeightMm, 5.0);
        QCOMPARE(applied.textWidthPercent, 100.0);
        QCOMPARE(QSizeF(applied.width, applied.height), QSizeF(44, 6));

        // openLoaded reuses the selection that is still on object 0, so the new dialog loads the
        // text as changed by the first OK.
        dialog = openLoaded(harness);
        QVERIFY(harness.type(QStringLiteral("objectDialogField_textWidthPercent"), QStringLiteral("1000")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(error(harness)));
        QCOMPARE(harness.view()->document().objects.at(0).textWidthPercent, 1000.0);
        // addObject(0) adds a new text, and last returns it. The test expects it to start at 70
        // percent rather than the 1000 just stored, and to carry over the 5 mm font height.
        QVERIFY(harness.view()->addObject(0));
        QCOMPARE(last(*harness.view()).textWidthPercent, 70.0);
        QCOMPARE(last(*harness.view()).textHeightMm, 5.0);
    }

    // Twelve EAN-13 digits get their check digit, shown in the main field.
    void ean13CheckDigit()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 1);
        QVERIFY(dialog);
        // With twelve digits the main text keeps what was typed. The check digit is added only on
        // OK.
        QVERIFY(harness.type(QStringLiteral("barcodeRetailContent"), QStringLiteral("400638133393")));
        QCOMPARE(dialog->property("barcodeMainText").toString(), QStringLiteral("400638133393"));
        // A wrong check digit is refused before anything is sent.
        QVERIFY(harness.type(QStringLiteral("barcodeRetailContent"), QStringLiteral("4006381333932")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QCOMPARE(error(harness), tx("Die eingegebene Prüfziffer ist falsch."));
        QVERIFY(dialog->property("visible").toBool());

        // Going back to twelve digits lets OK through. The computed digit 1 is appended, both in
        // barcodeMainText and in the stored text.
        QVERIFY(harness.type(QStringLiteral("barcodeRetailContent"), QStringLiteral("400638133393")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(dialog->property("barcodeMainText").toString(), QStringLiteral("4006381333931"));
        QCOMPARE(harness.view()->document().objects.at(1).text, QStringLiteral("4006381333931"));
    }

    void retailSplit_data()
    {
        // Each row gives the barcode type, the stored data, and the main number and add-on the two
        // fields are expected to show.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("addOn");
        // 17 digits are split 12 and 5, with the check digit left off. 18 digits are split 13 and
        // 5. An explicit plus sign marks the split. Ten UPC-E characters are split 8 and 2.
        QTest::newRow("12 + 5") << 10 << "40063813339312345" << "400638133393" << "12345";
        QTest::newRow("13 + 5") << 10 << "400638133393112345" << "4006381333931" << "12345";
        QTest::newRow("with plus") << 10 << "4006381333931+12345" << "4006381333931" << "12345";
        QTest::newRow("UPC-E + 2") << 15 << "0123456512" << "01234565" << "12";
        QTest::newRow("no add-on") << 1 << "4006381333931" << "4006381333931" << "";
    }

    // Stored EAN and UPC data is split into main number and add-on.
    void retailSplit()
    {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, main);
        QFETCH(QString, addOn);
        DialogHarness harness;
        QObject* dialog = openFor(harness, withObjects({barcode(type, stored, 5, 5, 50, 20)}), 0);
        QVERIFY(dialog);
        QCOMPARE(harness.control(QStringLiteral("barcodeRetailContent"))->property("text").toString(), main);
        // In the row without an add-on the add-on field may be absent. A missing field reads as an
        // empty string, so that row still compares cleanly.
        QQuickItem* addOnField = harness.control(QStringLiteral("barcodeAddonContent"));
        QCOMPARE(addOnField ? addOnField->property("text").toString() : QString(), addOn);
    }

    // The type list skips 20: "Code 128" is type 21, its data a text area.
    void typeList()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 1);
        QVERIFY(dialog);
        const QStringList names = harness.control(QStringLiteral("objectDialogChoice_barcodeType"))
                                      ->property("model").toStringList();
        // 42 names are listed. Index 18 is POSTNET and index 19 is Code 128, whose type number is
        // 21. Index and type number differ from here on because 20 is skipped.
        QCOMPARE(names.size(), 42);
        QCOMPARE(names.at(18), QStringLiteral("POSTNET"));
        QCOMPARE(names.at(19), QStringLiteral("Code 128"));
        // The barcode starts on its type 1, which is the list's first entry, so 19 steps down land
        // on index 19. The draft stores type 21, not the index.
        stepCombo(harness, QStringLiteral("objectDialogChoice_barcodeType"), 19);
        QCOMPARE(draft(dialog).value("barcodeType").toInt(), 21);
        QCOMPARE(harness.control(QStringLiteral("objectDialogBarcodeHint"))->property("text").toString(),
                 tx("Buchstaben, Ziffern und Sonderzeichen. Der Zeichensatz wird automatisch gewählt."));
        // With this type the retail fields are gone, and the data is typed into barcodeContent
        // instead.
        QVERIFY(!harness.control(QStringLiteral("barcodeRetailContent")));
        QVERIFY(harness.type(QStringLiteral("barcodeContent"), QStringLiteral("ABC-42")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(harness.view()->document().objects.at(1).barcodeType, 21);
        QCOMPARE(harness.view()->document().objects.at(1).text, QStringLiteral("ABC-42"));
    }

    // A shape without outline and fill is refused before anything is sent.
    void shapeNeedsOutlineOrFill()
    {
        DialogHarness harness;
        // A shape with a 0.5 mm outline and no fill. Only the stroke style has to change to leave
        // it with neither.
        EtkObject shape = box(ObjectKind::Shape, 5, 5, 20, 10);
        shape.strokeMm = 0.5;
        QObject* dialog = openFor(harness, withObjects({shape}), 0);
        QVERIFY(dialog);
        QVERIFY(harness.control(QStringLiteral("objectDialogField_cornerRadiusMm")));
        // Three steps down reach the stroke style that disables the width field. The test treats
        // this as having no outline, so OK must refuse.
        stepCombo(harness, QStringLiteral("objectDialogChoice_strokeStyle"), 3);
        QVERIFY(!harness.control(QStringLiteral("objectDialogField_strokeMm"))->isEnabled());
        // The spy counts history changes. Zero after the refused OK shows that nothing reached the
        // view.
        QSignalSpy changes(harness.view(), &LabelView::historyChanged);
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QCOMPARE(error(harness), tx("Die Form braucht eine Kontur oder eine Füllung."));
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(changes.size(), 0);
        harness.saveForLooking("object-shape-refused.png");

        // Filled, it passes.
        QVERIFY(harness.reveal(QStringLiteral("objectDialogToggle_filled")));
        QVERIFY(harness.click(QStringLiteral("objectDialogToggle_filled")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(error(harness)));
        // The stored stroke style is 3, the number of steps taken from the initial style, and
        // filled is true. Together these pass the outline-or-fill rule.
        QCOMPARE(harness.view()->document().objects.at(0).strokeStyle, 3);
        QVERIFY(harness.view()->document().objects.at(0).filled);
    }

    // Another object selected meanwhile: nothing is applied to either.
    void selectionMovedOn()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 0);
        QVERIFY(dialog);
        // x is edited for the text at index 0. The selection then moves to the rectangle at index
        // 3 while the dialog is open.
        QVERIFY(harness.type(QStringLiteral("objectDialogField_x"), QStringLiteral("12")));
        harness.view()->setSelection({3});
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QCOMPARE(error(harness), tx("Das bearbeitete Objekt ist nicht mehr ausgewählt."));
        // No undo step means neither object changed. The draft still holds the typed 12, so the
        // edit is not lost.
        QVERIFY(!harness.view()->canUndo());
        QCOMPARE(draft(dialog).value("x").toDouble(), 12.0);
    }

    // Six groups stay in the barcode field; five open in the editor, whose
    // result becomes the main text.
    void gs1Groups()
    {
        DialogHarness harness;
        // Six application identifiers with one-letter contents, one more than the group editor
        // takes.
        QObject* dialog = openFor(
            harness, withObjects({barcode(17, QStringLiteral("(10)A(21)B(240)C(91)D(92)E(93)F"), 5, 5, 80, 20)}), 0);
        QVERIFY(dialog);
        // The editor refuses to open on this data, shows a message, and creates no row controls.
        QVERIFY(harness.click(QStringLiteral("objectDialogGs1Groups")));
        QCOMPARE(error(harness), tx("Die vorhandenen GS1-Daten passen nicht in den Gruppeneditor. Bitte die Daten "
                                    "im Barcode-Feld bearbeiten."));
        QVERIFY(!harness.control(QStringLiteral("gs1Identifier1")));

        // Dropping the (93) group leaves five groups, and the editor then opens with one row per
        // group, in order.
        QVERIFY(harness.type(QStringLiteral("barcodeContent"), QStringLiteral("(10)A(21)B(240)C(91)D(92)E")));
        QVERIFY(harness.click(QStringLiteral("objectDialogGs1Groups")));
        QTRY_VERIFY(harness.control(QStringLiteral("gs1Identifier1")));
        QCOMPARE(harness.control(QStringLiteral("gs1Identifier3"))->property("editText").toString(),
                 QStringLiteral("240"));
        QCOMPARE(harness.control(QStringLiteral("gs1Content5"))->property("text").toString(), QStringLiteral("E"));
        harness.saveForLooking("object-gs1-editor.png");

        // A row with content but no identifier is refused in the editor.
        clear(harness, QStringLiteral("gs1Identifier2"));
        QVERIFY(harness.click(QStringLiteral("gs1EditorOk")));
        QCOMPARE(harness.control(QStringLiteral("gs1EditorError"))->property("text").toString(),
                 tx("Gruppe ") + QStringLiteral("2") + tx(": bitte einen Datenbezeichner und einen gültigen Inhalt eingeben."));
        // Emptied rows are skipped; the check digit of the GTIN is completed.
        clear(harness, QStringLiteral("gs1Content2"));
        for (int row = 3; row <= 5; ++row) {
            clear(harness, QStringLiteral("gs1Identifier%1").arg(row));
            clear(harness, QStringLiteral("gs1Content%1").arg(row));
        }
        // The identifier is typed with its description. The result keeps only the leading 01.
        QVERIFY(harness.type(QStringLiteral("gs1Identifier2"), QStringLiteral("01  Artikelnummer")));
        // The 13-digit content gets a check digit. With weights 3,1,3 and so on from the left,
        // 0+4+0+0+18+3+24+1+9+3+9+9+9 = 89, so the digit is 1 and the group becomes
        // (01)04006381333931.
        QVERIFY(harness.type(QStringLiteral("gs1Content2"), QStringLiteral("0400638133393")));
        QVERIFY(harness.click(QStringLiteral("gs1EditorOk")));
        QTRY_VERIFY(!harness.control(QStringLiteral("gs1Identifier1")));
        QCOMPARE(dialog->property("barcodeMainText").toString(), QStringLiteral("(10)A(01)04006381333931"));
    }

    // The identifier list opened with the mouse shows whole entries, wider
    // than the field.
    void gs1ListShowsWholeEntries()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, withObjects({barcode(17, QStringLiteral("(02)04006381333931"), 5, 5, 80, 20)}), 0);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("objectDialogGs1Groups")));
        QTRY_VERIFY(harness.control(QStringLiteral("gs1Identifier1")));
        QQuickItem* box = harness.control(QStringLiteral("gs1Identifier1"));
        // Polish must finish before the indicator position is computed, or the box's width may not
        // yet be its final one.
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        // The point 8 px inside the box's right edge, at half its height, is where the drop-down
        // indicator is expected. Clicking there opens the list, just as a user's mouse would.
        const QPointF indicator = box->mapToScene(QPointF(box->width() - 8, box->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, indicator.toPoint());
        auto* popup = box->property("popup").value<QObject*>();
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        harness.saveForLooking("object-gs1-list.png");
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        // The popup's content is a list view, and its contentItem holds the delegate rows. A null
        // at either level fails the test here instead of crashing later.
        auto* rows = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        QVERIFY(rows);
        QStringList seen;
        for (QQuickItem* row : rows->childItems()) {
            const QString entry = row->property("text").toString();
            // Recycled or hidden delegates and empty texts are skipped, so only the rows in view
            // are checked for width.
            if (!row->isVisible() || entry.isEmpty())
                continue;
            seen << entry;
            // Each shown row must be at least as wide as its text needs. The failure message names
            // the entry that is cut.
            QVERIFY2(row->implicitWidth() <= row->width(), qPrintable(entry));
        }
        QVERIFY2(seen.contains(QStringLiteral("02  ") + tx("GTIN enthaltener Einheiten")), qPrintable(seen.join('|')));
        // The popup is expected to be wider than the combo box itself, since the entries are wider
        // than the field.
        QVERIFY(popup->property("width").toReal() > box->width());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // A path that does not exist keeps the image; a real file replaces it
    // in the one step of OK.
    void imageFile()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 2);
        QVERIFY(dialog);
        // The graphic's stored red image gives a preview URL before any file is chosen. That URL
        // serves as the reference for the rest of the test.
        const QUrl before = dialog->property("graphicsPreview").toUrl();
        QVERIFY(!before.isEmpty());
        // harness.path points into the harness's folder, where no file of this name is written, so
        // this path does not exist.
        QVERIFY(harness.type(QStringLiteral("objectDialogImagePath"), harness.path(QStringLiteral("fehlt.png"))));
        harness.key(Qt::Key_Return);
        QCOMPARE(error(harness), tx("Die Bilddatei wurde nicht gefunden."));
        QVERIFY(dialog->property("graphicsFile").toUrl().isEmpty());
        QCOMPARE(dialog->property("graphicsPreview").toUrl(), before);

        // A file that is no image: the view's message, the image kept.
        QFile junk(harness.path(QStringLiteral("kaputt.png")));
        // A file with the .png name but text content. Loading it must fail through the view, whose
        // status message the dialog shows unchanged.
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("no picture") > 0);
        junk.close();
        QVERIFY(harness.type(QStringLiteral("objectDialogImagePath"), junk.fileName()));
        harness.key(Qt::Key_Return);
        QVERIFY(!error(harness).isEmpty());
        QCOMPARE(error(harness), harness.view()->status());
        QVERIFY(dialog->property("graphicsFile").toUrl().isEmpty());

        // The name contains a non-ASCII letter, so a path that is not plain ASCII has to resolve
        // too.
        QFile green(harness.path(QStringLiteral("grün.png")));
        QVERIFY(green.open(QIODevice::WriteOnly) && green.write(png(Qt::green, 6, 3)) > 0);
        green.close();
        QVERIFY(harness.type(QStringLiteral("objectDialogImagePath"), green.fileName()));
        harness.key(Qt::Key_Return);
        QCOMPARE(error(harness), QString());
        // Only a file that loads is remembered as graphicsFile. The two failed paths above left it
        // empty.
        QCOMPARE(dialog->property("graphicsFile").toUrl(), QUrl::fromLocalFile(green.fileName()));
        QVERIFY(dialog->property("graphicsPreview").toUrl() != before);
        harness.saveForLooking("object-graphic-chosen.png");
        // Option 1 sets bit 0 of imageOptions. It is applied with the new image in the same OK.
        QVERIFY(harness.click(QStringLiteral("objectDialogImageOption1")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        const EtkObject& applied = harness.view()->document().objects.at(2);
        QCOMPARE(applied.imageOptions & 1u, 1u);
        QVERIFY(applied.imageData != png(Qt::red));
        // A single undo brings back the original red bytes, so the new image and the option change
        // form one step.
        QVERIFY(harness.view()->undo());
        QCOMPARE(harness.view()->document().objects.at(2).imageData, png(Qt::red));
    }

    // A new text left empty with fixed input, or cancelled, is removed again.
    void newTextGivenUp_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("empty") << false;
        QTest::newRow("cancel") << true;
    }

    void newTextGivenUp()
    {
        QFETCH(bool, cancel);
        DialogHarness harness;
        QVERIFY(harness.openLabel(everyKind()));
        // addObject(0) adds a new text as the sixth object. The dialog is then opened with
        // creating set, as it would be for a freshly placed object.
        QVERIFY(harness.view()->addObject(0));
        QCOMPARE(harness.view()->document().objects.size(), 6);
        QObject* dialog = openLoaded(harness, true);
        QVERIFY(dialog);
        if (cancel) {
            QVERIFY(harness.click(QStringLiteral("objectDialogCancel")));
        } else {
            // The content pane is opened by clicking its tab, which makes labelTextContent
            // reachable, and then it is emptied.
            QVERIFY(harness.click(QStringLiteral("objectDialogTab_content")));
            clear(harness, QStringLiteral("labelTextContent"));
            QCOMPARE(draft(dialog).value("text").toString(), QString());
            QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Both ways leave five objects, so the new text is removed. creating is also reset, which
        // means a later OK or cancel on this dialog is not treated as giving up a new object.
        QCOMPARE(harness.view()->document().objects.size(), 5);
        QVERIFY(!dialog->property("creating").toBool());
    }

    // A new text confirmed with content stays, and so does its undo step.
    void newTextKept()
    {
        DialogHarness harness;
        QVERIFY(harness.openLabel(everyKind()));
        QVERIFY(harness.view()->addObject(0));
        QObject* dialog = openLoaded(harness, true);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("objectDialogTab_content")));
        // With content typed, OK keeps the sixth object. It is the last one, and its text is Neu.
        QVERIFY(harness.type(QStringLiteral("labelTextContent"), QStringLiteral("Neu")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(harness.view()->document().objects.size(), 6);
        QCOMPARE(harness.view()->document().objects.last().text, QStringLiteral("Neu"));
    }

    // The extension pane and the data source go back with the properties
    // as one undo step.
    void extensionAndDataSource()
    {
        DialogHarness harness;
        // The barcode carries number 1, like the text. The test expects the condition's source to
        // default to B:1.
        const EtkDocument document
            = withObjects({numbered(text(QStringLiteral("Hallo"), 5, 5, 40, 8, 0), 1),
                           numbered(barcode(21, QStringLiteral("ABC"), 5, 20, 40, 15), 1)});
        QObject* dialog = openFor(harness, document, 0);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("objectDialogTab_extension")));
        // Switching the condition on fills the draft with notEmpty on source B:1. Under notEmpty
        // the value field is disabled.
        QVERIFY(harness.click(QStringLiteral("objectDialogCondition")));
        const QVariantMap condition
            = draft(dialog).value("extension").toMap().value("condition").toMap();
        QCOMPARE(condition.value("source").toString(), QStringLiteral("B:1"));
        QCOMPARE(condition.value("op").toString(), QStringLiteral("notEmpty"));
        QVERIFY(!harness.control(QStringLiteral("objectDialogConditionValue"))->isEnabled());
        // Two steps down from notEmpty reach equals, and that enables the value field for 42.
        stepCombo(harness, QStringLiteral("objectDialogConditionOp"), 2);
        QVERIFY(harness.type(QStringLiteral("objectDialogConditionValue"), QStringLiteral("42")));
        QVERIFY(harness.click(QStringLiteral("objectDialogFitLimits")));
        QVERIFY(harness.type(QStringLiteral("objectDialogFitMin"), QStringLiteral("2.5")));
        harness.saveForLooking("object-text-extension.png");

        QVERIFY(harness.click(QStringLiteral("objectDialogTab_source")));
        // Data mode 2 is chosen on the source pane. It is stored with the extension values in the
        // same OK.
        QVERIFY(harness.click(QStringLiteral("dataMode2")));
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(error(harness)));
        const EtkObject& applied = harness.view()->document().objects.at(0);
        QVERIFY(applied.condition && applied.fit);
        QCOMPARE(applied.condition->source.letter, 'B');
        QCOMPARE(applied.condition->op, QStringLiteral("equals"));
        QCOMPARE(applied.condition->value, QStringLiteral("42"));
        QCOMPARE(applied.fit->minMm, 2.5);
        QCOMPARE(applied.fit->overflowError, true);
        QCOMPARE(applied.dataMode, 2);

        // One undo clears the condition and puts dataMode back to 0. canUndo being false
        // afterwards shows everything went in as one step.
        QVERIFY(harness.view()->undo());
        QVERIFY(!harness.view()->document().objects.at(0).condition);
        QCOMPARE(harness.view()->document().objects.at(0).dataMode, 0);
        QVERIFY(!harness.view()->canUndo());
    }

    // "Von" and "Anzahl" of a copy row take typed numbers as every number
    // field does: typed over, shown whole, and stored with OK.
    void copyRowsTakeTypedNumbers()
    {
        DialogHarness harness;
        // A source text of 32800 characters with ABC at indices 32766 to 32768. Copying from
        // position 32767 with count 3 reads exactly ABC, so positions here count from 1.
        QString source(32800, u'x');
        source.replace(32766, 3, QStringLiteral("ABC"));
        const EtkDocument document = withObjects({numbered(text(QStringLiteral("Hallo"), 5, 5, 40, 8, 0), 1),
                                                  numbered(text(source, 5, 20, 40, 8, 0), 2)});
        QObject* dialog = openFor(harness, document, 0);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("objectDialogTab_source")));
        QVERIFY(harness.click(QStringLiteral("dataMode4")));
        // One step picks the second source entry, which the stored copy field shows as the text
        // numbered 2.
        stepCombo(harness, QStringLiteral("copySource1"), 1);
        for (const auto& [name, digits] : {std::pair{"copyFrom1", "32767"}, std::pair{"copyCount1", "3"}}) {
            QVERIFY(harness.reveal(QLatin1String(name)));
            QQuickItem* box = harness.control(QLatin1String(name));
            QVERIFY(box && box->isEnabled());
            // For a spin box, the text input inside it is clicked and measured. Any other control
            // is used as it is.
            QQuickItem* field = box->inherits("QQuickSpinBox") ? box->property("contentItem").value<QQuickItem*>() : box;
            // A double click selects the current number, so the typed digits replace it instead of
            // being appended.
            QTest::mouseDClick(harness.window(), Qt::LeftButton, Qt::NoModifier,
                               DialogHarness::sceneRect(field).center().toPoint());
            for (const char c : QByteArray(digits))
                QTest::keyClick(harness.window(), c);
            QCOMPARE(field->property("text").toString(), QLatin1String(digits));
            // The room is the field's width minus its left and right padding. A five-digit 32767
            // has to fit into it whole.
            const double room = field->width() - field->property("leftPadding").toReal()
                - field->property("rightPadding").toReal();
            QVERIFY2(field->property("contentWidth").toReal() <= room, name);
        }
        harness.saveForLooking("object-copy-rows.png");
        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(error(harness)));
        const EtkObject& copying = harness.view()->document().objects.at(0);
        // Copy row 1 is stored as letter T, object number 2, start 32767, count 3. The text of
        // object 0 then reads ABC, taken from the other text's source.
        QCOMPARE(copying.copyFields.at(1), (EtkCopyField{'T', 2, 32767, 3}));
        QCOMPARE(copying.text, QStringLiteral("ABC"));
    }

    // The note on the fit limits shows only where they act: a text fitted
    // to its box or one in a formatting frame.
    void fitLimitNote_data()
    {
        // Each row gives the text's fit mode, its frame index, and whether the note is expected on
        // the extension pane.
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("shown");
        QTest::newRow("free text") << -1 << 0 << false;
        QTest::newRow("fitted") << 0 << 0 << true;
        QTest::newRow("in a frame") << -1 << 1 << true;
    }
    void fitLimitNote()
    {
        QFETCH(int, fitMode);
        QFETCH(int, frame);
        QFETCH(bool, shown);
        DialogHarness harness;
        EtkObject object = numbered(text(QStringLiteral("Hallo"), 5, 5, 40, 8, fitMode), 1);
        // A frameIndex of 1 points at the frame numbered 1, which is built next and covers the
        // text. Index 0 leaves the text outside any frame.
        object.frameIndex = frame;
        EtkObject frameObject = box(ObjectKind::Frame, 2, 2, 80, 40);
        frameObject.frameNumber = 1;
        QObject* dialog = openFor(harness, withObjects({object, frameObject}), 0);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("objectDialogTab_extension")));
        QVERIFY(harness.click(QStringLiteral("objectDialogFitLimits")));
        // Only a shown item is found.
        QCOMPARE(harness.control(QStringLiteral("objectDialogFitNote")) != nullptr, shown);
        // Turning fitting on in the same dialog shows it.
        if (!shown) {
            QVERIFY(harness.click(QStringLiteral("objectDialogTab_format")));
            // One step on the fit mode turns fitting on for the free text. Coming back to the
            // extension pane, the note is then present without reopening the dialog.
            stepCombo(harness, QStringLiteral("objectDialogChoice_textFitMode"), 1);
            QVERIFY(harness.click(QStringLiteral("objectDialogTab_extension")));
            QVERIFY(harness.control(QStringLiteral("objectDialogFitNote")));
        }
    }

    // A computed content is shown, not edited.
    void derivedContentReadOnly()
    {
        DialogHarness harness;
        EtkObject date = text(QStringLiteral("x"), 5, 5, 40, 8, 0);
        // The test expects dataMode 5 to make the dialog report derivedData.
        date.dataMode = 5;
        QObject* dialog = openFor(harness, withObjects({date}), 0);
        QVERIFY(dialog);
        QVERIFY(dialog->property("derivedData").toBool());
        QVERIFY(harness.click(QStringLiteral("objectDialogTab_content")));
        QQuickItem* content = harness.control(QStringLiteral("labelTextContent"));
        QVERIFY(content->property("readOnly").toBool());
        // The read-only field shows the view's resolved text for the selection, not the stored x.
        QCOMPARE(content->property("text").toString(), harness.view()->selection().value("resolvedText").toString());
    }

    // Qt's widget dialogs open on the text's font and colour with all their
    // texts whole; what is chosen there with mouse and keys lands in the draft.
    void fontAndColourDialogs()
    {
        DialogHarness harness;
        EtkObject label = text(QStringLiteral("Hallo Welt"), 5, 5, 60, 8, -1);
        label.fontFamily = QStringLiteral("Liberation Serif");
        // 6.35 mm is a quarter inch, which is 18 points at 72 points per inch. The font dialog is
        // expected to open with that size.
        label.textHeightMm = 6.35;
        label.foreground = QColor(0x12, 0x34, 0x56);
        QObject* dialog = openFor(harness, withObjects({label}), 0);
        QVERIFY(dialog);

        QFont shown;
        // The placeholder stays in the list if the font dialog is never found. The later
        // comparison with an empty list then fails, instead of passing silently.
        QStringList cut{QStringLiteral("<not shown>")};
        whenWidgetShown<QFontDialog>([&](QFontDialog* chooser) {
            shown = chooser->currentFont();
            cut = cutTexts(chooser);
            // Strikeout is found by Qt's own translated label, so the box is matched in whatever
            // language the program has loaded.
            const QString strikeoutText = QCoreApplication::translate("QFontDialog", "Stri&keout");
            for (QCheckBox* box : chooser->findChildren<QCheckBox*>()) {
                if (box->text() == strikeoutText)
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            }
            pressReturn(chooser);
        });
        // This click returns only after drive has accepted the font dialog, so the checks that
        // follow see its result.
        QVERIFY(harness.click(QStringLiteral("objectDialogFont")));
        QCOMPARE(shown.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(shown.pointSize(), 18);
        QCOMPARE(cut, QStringList());
        QCOMPARE(draft(dialog).value("strikeout").toBool(), true);
        QCOMPARE(draft(dialog).value("fontFamily").toString(), QStringLiteral("Liberation Serif"));

        QColor start;
        cut = QStringList{QStringLiteral("<not shown>")};
        whenWidgetShown<QColorDialog>([&](QColorDialog* chooser) {
            start = chooser->currentColor();
            cut = cutTexts(chooser);
            for (QLineEdit* field : chooser->findChildren<QLineEdit*>()) {
                // The colour dialog's field whose text starts with # holds the HTML colour. It is
                // selected whole and typed over with #ff8000.
                if (field->text().startsWith(QLatin1Char('#'))) {
                    field->setFocus();
                    field->selectAll();
                    QTest::keyClicks(field, QStringLiteral("#ff8000"));
                }
            }
            pressReturn(chooser);
        });
        QVERIFY(harness.reveal(QStringLiteral("objectDialogColour_foreground")));
        QVERIFY(harness.click(QStringLiteral("objectDialogColour_foreground")));
        // The colour dialog opens on the text's foreground. The draft stores the chosen colour as
        // a lower-case #rrggbb string.
        QCOMPARE(start, QColor(0x12, 0x34, 0x56));
        QCOMPARE(cut, QStringList());
        QCOMPARE(draft(dialog).value("foreground").toString(), QStringLiteral("#ff8000"));

        // Cancelled, they change nothing.
        whenWidgetShown<QFontDialog>([](QFontDialog* chooser) { QTest::keyClick(chooser, Qt::Key_Escape); });
        QVERIFY(harness.click(QStringLiteral("objectDialogFont")));
        QCOMPARE(draft(dialog).value("strikeout").toBool(), true);
        QVERIFY(dialog->property("visible").toBool());
    }

    // The colour dialog writes an opaque colour; the font dialog a text's
    // weight only when it is neither normal nor bold.
    void colourAndFont()
    {
        DialogHarness harness;
        QObject* dialog = openFor(harness, everyKind(), 0);
        QVERIFY(dialog);
        // A red with alpha 128 is stored as #ff0000, so the alpha is dropped from the draft.
        DialogHarness::call(dialog, "acceptColour", {QStringLiteral("foreground"), QColor(255, 0, 0, 128)});
        QCOMPARE(draft(dialog).value("foreground").toString(), QStringLiteral("#ff0000"));

        QFont medium(QStringLiteral("Liberation Serif"));
        medium.setWeight(QFont::Medium);
        medium.setItalic(true);
        // The Medium weight, 500, is neither normal nor bold, so it is kept as textFontWeight 500
        // with bold false.
        DialogHarness::call(dialog, "acceptFont", {medium});
        QVariantMap values = draft(dialog);
        QCOMPARE(values.value("fontFamily").toString(), QStringLiteral("Liberation Serif"));
        QCOMPARE(values.value("textFontWeight").toInt(), 500);
        QCOMPARE(values.value("bold").toBool(), false);
        QCOMPARE(values.value("italic").toBool(), true);
        QFont bold = medium;
        bold.setWeight(QFont::Bold);
        bold.setUnderline(true);
        // Bold sets bold to true and resets textFontWeight to 0. Underline is taken in the same
        // call.
        DialogHarness::call(dialog, "acceptFont", {bold});
        values = draft(dialog);
        QCOMPARE(values.value("textFontWeight").toInt(), 0);
        QCOMPARE(values.value("bold").toBool(), true);
        QCOMPARE(values.value("underline").toBool(), true);
        // The sample shows the object's own text, Hallo Welt, and not a placeholder.
        QCOMPARE(harness.control(QStringLiteral("objectDialogSample"))->property("text").toString(),
                 QStringLiteral("Hallo Welt"));

        QVERIFY(harness.click(QStringLiteral("objectDialogOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        const EtkObject& applied = harness.view()->document().objects.at(0);
        // After OK, the object holds opaque red, the family, and bold, italic and underline
        // together, the italic kept from the first font call.
        QCOMPARE(applied.foreground, QColor(Qt::red));
        QCOMPARE(applied.fontFamily, QStringLiteral("Liberation Serif"));
        QVERIFY(applied.bold && applied.italic && applied.underline);
    }
};

MARVOLECT_TEST_MAIN(TestObjectDialog)
#include "tst_objectpropertiesdialog.moc"
