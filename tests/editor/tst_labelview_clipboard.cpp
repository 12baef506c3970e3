// The object clipboard between two views of one process, what other
// processes and programs leave on the system clipboard, and the format
// painter. Views are 532 x 332 px (a 100 x 60 mm page at scale 5 from 16, 16).

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "editor/ObjectClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Builds a QMimeData holding one format; the result is handed to leave, and the clipboard then
// owns it, so no test deletes it.
QMimeData* mimeWith(const QString& format, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

// QClipboard::setMimeData takes ownership and replaces whatever was there, which is how each test
// stands in for another process or program writing to the clipboard.
void leave(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

// mimeData() returns a const pointer; the cast only lets the tests call the reading accessors,
// nothing here writes through it.
QMimeData* current()
{
    return const_cast<QMimeData*>(QGuiApplication::clipboard()->mimeData());
}

// T1 "ABCDE"; T2 takes its first two characters; T3 takes the whole of T1.
EtkDocument linked()
{
    // Object number 2 in data mode 4 copies from text 1, starting at character 1 for 2 characters,
    // so its shown value is "AB" once the link is cut.
    EtkObject part = numbered(text(QString(), 5, 15, 30, 5, -1), 2);
    part.dataMode = 4;
    part.copyFields[1] = EtkCopyField{'T', 1, 1, 2};
    // Object number 3 in data mode 6 uses copyFields[11] with start and count 0, and after a paste
    // into another label it shows all of text 1, "ABCDE".
    EtkObject whole = numbered(text(QString(), 5, 25, 30, 5, -1), 3);
    whole.dataMode = 6;
    whole.copyFields[11] = EtkCopyField{'T', 1, 0, 0};
    // The source text gets number 1 so both 'T', 1 references resolve to it; the order gives
    // indices 0 (source), 1 (part), 2 (whole).
    return withObjects({numbered(text(QStringLiteral("ABCDE"), 5, 5, 30, 5, -1), 1), part, whole});
}

} // namespace

// Every slot starts with cleared settings and an empty system clipboard, so a token or object copy
// left by one slot cannot decide the outcome of the next.
class TestLabelViewClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    // Runs before each slot, unlike initTestCase, which runs once.
    void init()
    {
        clearSettings();
        QGuiApplication::clipboard()->clear();
    }

    // The token pairs the process id with a copy count: after two copies it reads "<pid>:2" both
    // on the clipboard and in the shared object clipboard.
    void tokensCountTheProcessCopies()
    {
        auto view = viewWith(withObjects({rectangle(5, 5, 10, 10, Qt::red)}));
        view->setSelection({0});
        // At least two signals are required, not exactly two, so extra emissions from the
        // clipboard itself do not fail the test.
        QSignalSpy changed(view.get(), &LabelView::clipboardChanged);
        QVERIFY(view->copySelected());
        QVERIFY(view->copySelected());
        QVERIFY(changed.count() >= 2);
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        QCOMPARE(current()->data(QString::fromLatin1(kClipboardTokenFormat)), pid + ":2");
        QCOMPARE(objectClipboard()->token, pid + ":2");
        QVERIFY(objectClipboard()->fresh);
        // A rectangle copy offers an image for other programs but no text, since the copied
        // objects hold no text.
        QVERIFY(current()->hasImage());
        QVERIFY(!current()->hasText());
    }

    void objectsMoveBetweenViews()
    {
        auto a = viewWith(linked());
        auto b = viewWith(page());
        // Only the two dependents are copied, not the text 1 they read from.
        a->setSelection({1, 2});
        QVERIFY(a->copySelected());
        // Both views report pasteable content, because the object clipboard is fresh and shared by
        // the process.
        QVERIFY(a->canPaste() && b->canPaste());

        // Another label: outside references are cut, the copied values stay.
        QVERIFY(b->pasteObject());
        QCOMPARE(b->document().objects.size(), 2);
        const EtkObject& part = b->document().objects.at(0);
        QCOMPARE(part.dataMode, 0);
        QCOMPARE(part.copyFields[1].number, 0);
        QCOMPARE(part.text, QStringLiteral("AB"));
        QCOMPARE(last(*b).dataMode, 0);
        QCOMPARE(last(*b).text, QStringLiteral("ABCDE"));
        QCOMPARE(b->selectedIndices(), QList<int>({0, 1}));
        QCOMPARE(b->undoAction(), QStringLiteral("Einfügen"));

        // The same label keeps them.
        QVERIFY(a->pasteObjectAt(16 + 5 * 50, 16 + 5 * 40));
        QCOMPARE(a->document().objects.at(3).copyFields[1], (EtkCopyField{'T', 1, 1, 2}));
        QCOMPARE(a->document().objects.at(3).dataMode, 4);
        // The copied pair had its top-left at (5, 15) from the part object, and that corner is
        // moved to the paste point, so the part lands exactly at (50, 40).
        QCOMPARE(QPointF(a->document().objects.at(3).x, a->document().objects.at(3).y), QPointF(50, 40));

        // Once the copying view holds another document they are cut there too.
        QVERIFY(a->setDocument(linked(), QUrl()));
        QVERIFY(a->pasteObject());
        QCOMPARE(a->document().objects.at(3).dataMode, 0);

        // Equal tokens take the objects of this process, never the bytes.
        a->setSelection({0});
        QVERIFY(a->copySelected());
        auto* same = mimeWith(QString::fromLatin1(kEtkObjectsFormat), "garbled");
        // Carries the current token next to bytes that would not decode; replacing the clipboard
        // clears fresh, but the matching token still makes the paste use the in-process objects.
        same->setData(QString::fromLatin1(kClipboardTokenFormat), objectClipboard()->token);
        leave(same);
        QVERIFY(!objectClipboard()->fresh);
        QVERIFY(b->pasteObject());
        QCOMPARE(last(*b).text, QStringLiteral("ABCDE"));

        // A closed copying view leaves its objects pasteable.
        a.reset();
        QVERIFY(objectClipboard()->sourceView.isNull());
        QVERIFY(b->pasteObject());
        QCOMPARE(b->document().objects.size(), 4);
    }

    void anotherInstanceLeavesLabelBytes()
    {
        EtkDocument theirs = withObjects({rectangle(1, 1, 5, 5, Qt::blue), text(QStringLiteral("hi"), 10, 1, 20, 5, -1)});
        QByteArray bytes;
        QString error;
        QVERIFY(encodeEtk(theirs, bytes, error));
        auto* data = mimeWith(QString::fromLatin1(kEtkObjectsFormat), bytes);
        // A token with a different process id forces the pasted objects to come from the encoded
        // bytes rather than from this process.
        data->setData(QString::fromLatin1(kClipboardTokenFormat), "999999999:1");
        leave(data);
        auto view = viewWith(page());
        QVERIFY(view->canPaste());
        QVERIFY(view->pasteObject());
        QCOMPARE(view->document().objects.size(), 2);
        QCOMPARE(last(*view).text, QStringLiteral("hi"));
        // The pasted text ends up as number 1 in a page that had no numbered objects.
        QCOMPARE(last(*view).number, 1);

        // A copy of only formatting frames carries neither text nor image.
        EtkObject f = box(ObjectKind::Frame, 1, 1, 10, 10);
        QVERIFY(encodeEtk(withObjects({f}), bytes, error));
        leave(mimeWith(QString::fromLatin1(kEtkObjectsFormat), bytes));
        QVERIFY(view->canPaste());
        QVERIFY(view->pasteObject());
        QCOMPARE(last(*view).kind, ObjectKind::Frame);
    }

    // Four rows that must all be refused: arbitrary bytes, the first half of a valid encoding, a
    // valid encoding of a label with no objects, and a buffer of 134217729 bytes, one past 128
    // MiB.
    void unreadableLabelBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbled") << QByteArray("not a label at all");
        QByteArray good;
        QString error;
        encodeEtk(withObjects({rectangle(1, 1, 5, 5, Qt::blue)}), good, error);
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("empty label") << [] {
            QByteArray bytes;
            QString e;
            encodeEtk(page(), bytes, e);
            return bytes;
        }();
        QTest::newRow("over 128 MiB") << QByteArray(qsizetype(128) * 1024 * 1024 + 1, 'x');
    }

    // A refused paste must set an error status and leave both the document (one object) and the
    // undo stack untouched.
    void unreadableLabelBytes()
    {
        QFETCH(QByteArray, bytes);
        leave(mimeWith(QString::fromLatin1(kEtkObjectsFormat), bytes));
        auto view = viewWith(withObjects({rectangle(1, 1, 5, 5, Qt::red)}));
        QVERIFY(!view->pasteObject());
        QVERIFY(view->status().startsWith(QStringLiteral("Die Objekte in der Zwischenablage können nicht gelesen werden.")));
        QVERIFY(view->error());
        QCOMPARE(view->document().objects.size(), 1);
        QCOMPARE(view->undoCount(), 0);
        // Replaces the row's bytes, above all the 128 MiB buffer, so they do not stay on the
        // clipboard for the next row.
        leave(new QMimeData);
    }

    void otherProgramsLeaveTextOrImages()
    {
        auto view = viewWith(page());
        auto* words = new QMimeData;
        // Windows line ends become plain newlines in the pasted text, while the empty middle line
        // is kept.
        words->setText(QStringLiteral("A\r\n\r\nB"));
        leave(words);
        QVERIFY(view->canPaste());
        QVERIFY(view->pasteObject());
        EtkObject t = last(*view);
        QCOMPARE(t.kind, ObjectKind::Text);
        QCOMPARE(t.text, QStringLiteral("A\n\nB"));
        // A pasted plain text gets Arial at 4 mm with fit mode 0 and a 4 × 14.5 mm box.
        QCOMPARE(t.fontFamily, QStringLiteral("Arial"));
        QCOMPARE(t.textHeightMm, 4.0);
        QCOMPARE(t.textFitMode, 0);
        QCOMPARE(t.height, 14.5);
        QCOMPARE(t.width, 4.0);

        auto* html = new QMimeData;
        // With both HTML and plain text offered, the plain text is used as it stands, so the
        // markup appears literally.
        html->setText(QStringLiteral("<b>x</b>"));
        html->setHtml(QStringLiteral("<b>x</b>"));
        leave(html);
        QVERIFY(view->pasteObject());
        QCOMPARE(last(*view).text, QStringLiteral("<b>x</b>"));

        auto small = viewWith(page(50, 30));
        auto* picture = new QMimeData;
        // A 2:1 image on a 50 × 30 mm page is fitted to the page width: 50 mm wide and 50 / 2 = 25
        // mm high, stored as PNG bytes.
        QImage image(960, 480, QImage::Format_RGB32);
        image.fill(Qt::green);
        picture->setImageData(image);
        leave(picture);
        QVERIFY(small->canPaste());
        QVERIFY(small->pasteObject());
        const EtkObject g = last(*small);
        QCOMPARE(g.kind, ObjectKind::Graphic);
        QCOMPARE(g.imageScaling, 1);
        QCOMPARE(QSizeF(g.width, g.height), QSizeF(50, 25));
        QVERIFY(g.imageData.startsWith("\x89PNG"));
    }

    void refusedClipboardContents()
    {
        auto view = viewWith(withObjects({rectangle(1, 1, 5, 5, Qt::red)}));
        auto* huge = new QMimeData;
        // A 5001 × 5000 image is refused with the image status, and nothing is added.
        QImage mono(5001, 5000, QImage::Format_Mono);
        mono.fill(0);
        huge->setImageData(mono);
        leave(huge);
        QVERIFY(!view->pasteObject());
        QCOMPARE(view->status(),
                 QStringLiteral("Das Bild aus der Zwischenablage ist zu groß oder kann nicht gelesen werden."));

        auto* longText = new QMimeData;
        // A text of 100001 characters is refused with its own status.
        longText->setText(QString(100001, QLatin1Char('x')));
        leave(longText);
        QVERIFY(!view->pasteObject());
        QCOMPARE(view->status(), QStringLiteral("Der Text aus der Zwischenablage ist zu lang."));

        // The status is cleared first so the checks below prove that an empty text and an unknown
        // format are refused without any message.
        view->setStatus(QString(), false);
        auto* empty = new QMimeData;
        empty->setText(QString());
        leave(empty);
        QVERIFY(!view->pasteObject());
        leave(mimeWith(QStringLiteral("application/x-other"), "x"));
        QVERIFY(!view->canPaste());
        QVERIFY(!view->pasteObject());
        QVERIFY(view->status().isEmpty());
        QCOMPARE(view->document().objects.size(), 1);
        QCOMPARE(view->undoCount(), 0);
    }

    void canPasteCases()
    {
        // The slot clears the clipboard again itself, so the first check sees no content at all.
        auto view = viewWith(withObjects({box(ObjectKind::Frame, 1, 1, 5, 5)}));
        QGuiApplication::clipboard()->clear();
        QVERIFY(!view->canPaste());
        // Own objects while fresh, even with frames only (no text, no image).
        view->setSelection({0});
        QVERIFY(view->copySelected());
        // A frames-only copy has neither image nor text, so canPaste depends on the fresh object
        // clipboard alone.
        QVERIFY(!current()->hasImage() && !current()->hasText());
        QVERIFY(view->canPaste());
        QVERIFY(view->pasteObject());
        auto* text = new QMimeData;
        text->setText(QStringLiteral("x"));
        leave(text);
        QVERIFY(view->canPaste());
        auto* image = new QMimeData;
        image->setImageData(QImage(2, 2, QImage::Format_RGB32));
        leave(image);
        QVERIFY(view->canPaste());
        // An empty QMimeData has nothing pasteable even though the view still holds its earlier
        // copy.
        leave(new QMimeData);
        QVERIFY(!view->canPaste());
    }

    void copiesTheWriterRefusesStayInTheProcess()
    {
        // A position beyond what the label file holds: the writer's check refuses it.
        EtkObject wide = text(QStringLiteral("wide"), 150000, 5, 20, 5, -1);
        QByteArray bytes;
        QString error;
        // encodeEtk refuses the object, so the copy below must still succeed without the label
        // format.
        QVERIFY(!encodeEtk(withObjects({wide}), bytes, error));
        auto view = viewWith(withObjects({wide}));
        view->setSelection({0});
        QVERIFY(view->copySelected());
        // The clipboard then offers only the text and an image, and the paste still works from the
        // objects held in this process.
        QVERIFY(!current()->hasFormat(QString::fromLatin1(kEtkObjectsFormat)));
        QCOMPARE(current()->text(), QStringLiteral("wide"));
        QVERIFY(current()->hasImage());
        QVERIFY(view->canPaste());
        QVERIFY(view->pasteObject());
        QCOMPARE(view->document().objects.size(), 2);
    }

    void duplicating()
    {
        // The page is 100 mm wide, so this 3 mm wide object at x 96 leaves just 1 mm to the edge.
        EtkObject held = rectangle(96, 10, 3, 4, Qt::red);
        held.locked = true;
        held.group = 4;
        auto view = viewWith(withObjects({rectangle(10, 10, 5, 5, Qt::blue), held}));
        // Nothing is selected yet, so duplicating is refused.
        QVERIFY(!view->duplicateSelected());
        view->setSelection({0});
        QVERIFY(view->duplicateSelected());
        // A duplicate is offset by 2 mm on both axes: (10, 10) becomes (12, 12).
        QCOMPARE(QPointF(last(*view).x, last(*view).y), QPointF(12, 12));
        view->setSelection({1});
        QVERIFY(view->duplicateSelected());
        // The 2 mm offset would reach 98 + 3 = 101 mm, past the page, so x is held at 97 while y
        // still moves to 12; lock and group are copied too.
        QCOMPARE(QPointF(last(*view).x, last(*view).y), QPointF(97, 12));
        QVERIFY(last(*view).locked);
        QCOMPARE(last(*view).group, 4);
    }

    void formatPainter()
    {
        EtkObject source = text(QStringLiteral("s"), 1, 1, 20, 5, -1);
        source.bold = true;
        source.textHeightMm = 7;
        source.foreground = Qt::red;
        source.textFitMode = 2;
        source.fit = EtkFitLimits{1, 9, true};
        EtkObject target = text(QStringLiteral("t"), 1, 10, 20, 5, -1);
        EtkObject code = barcode(1, QStringLiteral("4006381333931"), 30, 1, 40, 20);
        EtkObject noOutline = rectangle(1, 30, 10, 10, Qt::blue);
        noOutline.strokeStyle = 3;
        noOutline.cornerRadiusMm = 2;
        noOutline.fillOpacity = 40;
        EtkObject line = box(ObjectKind::Shape, 20, 30, 10, 0);
        line.shapeType = 1;
        EtkObject oval = box(ObjectKind::Shape, 40, 30, 10, 10);
        oval.shapeType = 2;
        auto view = viewWith(withObjects({source, target, numbered(code, 1), noOutline, line, oval}));
        // Nothing has been copied yet, so painting a format is refused.
        QVERIFY(!view->pasteFormat());

        view->setSelection({0, 1});
        // Copying a format needs exactly one selected object; two are refused.
        QVERIFY(!view->copyFormat());
        view->setSelection({0});
        QVERIFY(view->copyFormat());
        QVERIFY(view->canPasteFormat());
        QVERIFY(!view->error());
        view->setSelection({2});
        // A barcode alone does not match a text format, so the paste fails with a status.
        QVERIFY(!view->pasteFormat());
        QCOMPARE(view->status(), QStringLiteral("Das Format passt nur auf Objekte derselben Art."));
        view->setSelection({1, 2});
        const EtkObject codeBefore = view->document().objects.at(2);
        // In a mixed selection the format goes to the text only, and the barcode stays equal to
        // its earlier copy.
        QVERIFY(view->pasteFormat());
        const EtkObject painted = view->document().objects.at(1);
        QVERIFY(painted.bold);
        QCOMPARE(painted.textHeightMm, 7.0);
        QCOMPARE(painted.foreground, QColor(Qt::red));
        QCOMPARE(painted.textFitMode, 2);
        QCOMPARE(painted.fit, source.fit);
        // Only the formatting moves; the target keeps its own text "t".
        QCOMPARE(painted.text, QStringLiteral("t"));
        QVERIFY(view->document().objects.at(2) == codeBefore);

        // A rectangle without outline gives a line a solid one and an oval no corners.
        view->setSelection({3});
        QVERIFY(view->copyFormat());
        view->setSelection({4, 5});
        // The line gets a solid outline (0), no corners and full opacity, while the oval takes
        // outline style 3, fill opacity 40 and the blue fill, but still no corner radius.
        QVERIFY(view->pasteFormat());
        const EtkObject& l = view->document().objects.at(4);
        QCOMPARE(l.strokeStyle, 0);
        QCOMPARE(l.cornerRadiusMm, 0.0);
        QCOMPARE(l.fillOpacity, 100);
        const EtkObject& o = view->document().objects.at(5);
        QCOMPARE(o.strokeStyle, 3);
        QCOMPARE(o.cornerRadiusMm, 0.0);
        QCOMPARE(o.fillOpacity, 40);
        QCOMPARE(o.background, QColor(Qt::blue));

        // Copying the format is allowed while editing is locked, pasting is not.
        view->setEditingLocked(true);
        view->setSelection({0});
        QVERIFY(view->copyFormat());
        view->setSelection({1});
        QVERIFY(!view->pasteFormat());
        QVERIFY(!view->pasteObject());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewClipboard)
#include "tst_labelview_clipboard.moc"
