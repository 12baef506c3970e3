// The help window over the fixture tree linked in at ":/Help": opening at a
// topic, which links may go where, picture sizes, contents, index, search and
// a language switch while the window is open.

#include "help_window.h"
#include "testmain.h"

#include "language/ProgramHelp.h"
#include "language/Translation.h"

#include <QDesktopServices>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWindow>

using namespace marvolect;
using marvolect::testing::anchorScroll;
using marvolect::testing::helpWindow;

namespace {

// Drives the help window that showProgramHelp opens over the pages under :/Help, reaching it
// through helpWindow() and its child widgets looked up by object name or text. Each slot opens the
// window, which returns an empty string in every case shown, acts on it through emitted signals,
// clicks, keys or typed text, and compares what the widgets show. initTestCase sets German and
// routes https, http, mailto and file URLs to a UrlCatcher, so links handed to the desktop are
// recorded instead of opened. cleanup runs after every slot: it restores German, empties the
// catcher, closes the window and waits until no top-level widget remains, so each slot starts with
// no window. treeLines and listLines turn the contents tree and the lists into text lines, so a
// whole list can be compared at once.
const QString kStart = QStringLiteral("qrc:/Help/MarvolectVyx-Qt.html");

// Builds the expected article source: page() is the German start page, and page("sqlite") is the
// start page followed by #sqlite.
QString page(const QString& fragment = {})
{
    return fragment.isEmpty() ? kStart : kStart + QLatin1Char('#') + fragment;
}

// Looks up a child of the help window by object name. It returns null when no window is open or no
// child has that name.
template<typename T>
T* part(const char* name)
{
    QDialog* window = helpWindow();
    return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QTextBrowser* article() { return part<QTextBrowser>("helpArticle"); }

// Picture windows opened from links are child dialogs of the help window titled Hilfebild; the
// links slot counts them.
QList<QDialog*> imageWindows()
{
    QList<QDialog*> found;
    if (QDialog* window = helpWindow()) {
        for (QDialog* dialog : window->findChildren<QDialog*>()) {
            if (dialog->windowTitle() == QLatin1String("Hilfebild"))
                found.append(dialog);
        }
    }
    return found;
}

// Finds a help window button by its visible text, so the expected text also checks the language;
// null when none matches. helpWindow() is used unchecked here, so a window must be open.
QPushButton* button(const QString& text)
{
    for (QPushButton* b : helpWindow()->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The contents tree as indented lines "title → URL", "+" marking expanded items.
QStringList treeLines(QTreeWidgetItem* item, int depth = 0)
{
    // Depth-first: an item's line comes before its children's lines, indented one space per level.
    // " + " replaces the arrow for expanded items, and the URL is the one the item stores under
    // Qt::UserRole.
    QStringList lines{QString(depth, QLatin1Char(' ')) + item->text(0) + (item->isExpanded() ? QStringLiteral(" + ") : QStringLiteral(" → "))
                      + item->data(0, Qt::UserRole).toUrl().toString()};
    for (int i = 0; i < item->childCount(); ++i)
        lines += treeLines(item->child(i), depth + 1);
    return lines;
}

// Hidden items are left out, so the effect of a filter shows in the result; withUrl appends the
// Qt::UserRole target after an arrow.
QStringList listLines(QListWidget* list, bool withUrl)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (!item->isHidden())
            lines.append(withUrl ? item->text() + QStringLiteral(" → ") + item->data(Qt::UserRole).toUrl().toString()
                                 : item->text());
    }
    return lines;
}

} // namespace

// Receives the URLs the help hands to the desktop, so no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL the desktop would have opened, in order; cleanup empties it between slots.
    QList<QUrl> urls;
public slots:
    // Declared as a slot so setUrlHandler can call it by the name "handleUrl".
    void handleUrl(const QUrl& url) { urls.append(url); }
};

// The catcher is a member, so it outlives the URL handlers registered in initTestCase until
// cleanupTestCase removes them.
class TestProgramHelp : public QObject
{
    Q_OBJECT

    UrlCatcher catcher;

private slots:
    void initTestCase()
    {
        // German is the language that most of the expected texts below assume; cleanup sets it
        // again because some slots switch to English.
        setProgramLanguage(QStringLiteral("de"));
        for (const char* scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "handleUrl");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"https", "http", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void cleanup()
    {
        setProgramLanguage(QStringLiteral("de"));
        catcher.urls.clear();
        if (QDialog* window = helpWindow())
            window->close();
        // Closing may finish after close() returns, so both checks retry until the window and
        // every top-level widget are gone.
        QTRY_VERIFY(!helpWindow());
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // An open window follows a switch of the program language: buttons,
    // tabs and the start page, all in the new language.
    void followsTheLanguageSwitch()
    {
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QDialog* window = helpWindow();
        QVERIFY(window);
        const auto buttonTexts = [window] {
            QStringList texts;
            for (const QPushButton* button : window->findChildren<QPushButton*>())
                texts.append(button->text());
            return texts;
        };
        QVERIFY(buttonTexts().contains(QStringLiteral("Schließen")));
        // Remembered so that the check at the end can see the article change to another page after
        // the switch.
        const QString germanPage = window->findChild<QTextBrowser*>(QStringLiteral("helpArticle"))->source().toString();
        setProgramLanguage(QStringLiteral("en"));
        // QTRY retries until the buttons show the English text, in case the window takes the
        // switch later.
        QTRY_VERIFY(buttonTexts().contains(QStringLiteral("Close")));
        QVERIFY(!buttonTexts().contains(QStringLiteral("Schließen")));
        auto* tabs = window->findChild<QTabWidget*>();
        QVERIFY(tabs);
        // Tab 2 is the search tab; its label shows that the tabs are retranslated too.
        QCOMPARE(tabs->tabText(2), QStringLiteral("Search"));
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("helpSearch"))->placeholderText(),
                 tx("Suchbegriff eingeben"));
        QVERIFY(window->findChild<QTextBrowser*>(QStringLiteral("helpArticle"))->source().toString() != germanPage);
    }

    void opensAtTopic_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("current"); // contents entry made current, empty for none
        QTest::newRow("chapter") << "sqlite" << "SQLite, Serverdatenbanken, SQL und CSV";
        QTest::newRow("sub-chapter") << "datenbank-druckmodi" << "Druckmodi";
        QTest::newRow("section element") << "frei-drehen" << "";
        QTest::newRow("no topic") << "" << "Qt-Programmhilfe";
    }

    void opensAtTopic()
    {
        QFETCH(QString, topic);
        QFETCH(QString, current);
        QCOMPARE(showProgramHelp(nullptr, topic), QString());
        QVERIFY(helpWindow());
        QTextBrowser* browser = article();
        QCOMPARE(browser->source().toString(), page(topic));
        QTreeWidgetItem* item = part<QTreeWidget>("helpContents")->currentItem();
        QCOMPARE(item ? item->text(0) : QString(), current);
        // anchorScroll gives the scroll value that brings the anchor into place. Requiring it to
        // lie strictly inside the range keeps the check from passing on an unscrolled page or one
        // scrolled to its end.
        const int expected = topic.isEmpty() ? 0 : anchorScroll(browser, topic);
        QVERIFY(topic.isEmpty() || (expected > 0 && expected < browser->verticalScrollBar()->maximum()));
        // Two pixels of slack; QTRY because the scroll may settle after showProgramHelp returns.
        QTRY_VERIFY(qAbs(browser->verticalScrollBar()->value() - expected) <= 2);
    }

    void secondCallReusesTheWindow()
    {
        QCOMPARE(showProgramHelp(nullptr, QStringLiteral("sqlite")), QString());
        QDialog* window = helpWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolect Vyx – Programmhilfe"));
        // Minimized first so the second call must bring the same window back to normal.
        window->showMinimized();
        QVERIFY(window->isMinimized());

        QCOMPARE(showProgramHelp(nullptr, QStringLiteral("druck")), QString());
        QCOMPARE(helpWindow(), window);
        QVERIFY(!window->isMinimized());
        QTextBrowser* browser = article();
        QCOMPARE(browser->source().toString(), page(QStringLiteral("druck")));

        // The same URL again scrolls back to its anchor, or to the top without one.
        const int anchor = anchorScroll(browser, QStringLiteral("druck"));
        QVERIFY(anchor > 0);
        // Scrolled to the top by hand, so the repeated call must scroll back down to the anchor.
        browser->verticalScrollBar()->setValue(0);
        showProgramHelp(nullptr, QStringLiteral("druck"));
        QTRY_COMPARE(browser->verticalScrollBar()->value(), anchor);
        // The start page is opened first; then the article is scrolled down and the start page is
        // asked for again, which must return the view to the top.
        showProgramHelp(nullptr, QString());
        browser->verticalScrollBar()->setValue(anchor);
        showProgramHelp(nullptr, QString());
        QCOMPARE(browser->source().toString(), page());
        QTRY_COMPARE(browser->verticalScrollBar()->value(), 0);
        QCOMPARE(helpWindow(), window);
    }

    void transientForTheParentWindow()
    {
        // With a parent QWindow the help window becomes transient for it. The QPointer turning
        // null shows that closing also deletes the window.
        QWindow parent;
        parent.create();
        QCOMPARE(showProgramHelp(&parent, QString()), QString());
        QDialog* window = helpWindow();
        QVERIFY(window && window->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), &parent);
        const QPointer<QDialog> closed(window);
        window->close();
        QTRY_VERIFY(closed.isNull());
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("source");  // the article's page afterwards
        QTest::addColumn<int>("desktop");     // URLs handed to the desktop
        QTest::addColumn<QSize>("image");     // size of the image window opened, if any
        // An invalid QSize marks rows that open no picture window.
        const QSize none;
        QTest::newRow("climbs out") << "../i18n/en.json" << page() << 0 << none;
        QTest::newRow("encoded dots") << "%2e%2e/i18n/en.json" << page() << 0 << none;
        QTest::newRow("encoded slash") << "qrc:/Help%2F..%2Fi18n/en.json" << page() << 0 << none;
        QTest::newRow("host part") << "qrc://host/Help/VCL/index.htm" << page() << 0 << none;
        QTest::newRow("other resource") << "qrc:/i18n/en.json" << page() << 0 << none;
        QTest::newRow("file") << "file:///etc/passwd" << page() << 0 << none;
        QTest::newRow("http") << "http://example.com/" << page() << 0 << none;
        QTest::newRow("mailto") << "mailto:hilfe@example.com" << page() << 0 << none;
        QTest::newRow("https") << "https://example.com/hilfe" << page() << 1 << none;
        QTest::newRow("missing page") << "fehlt.html" << page() << 0 << none;
        QTest::newRow("missing picture") << "Bilder/fehlt.png" << page() << 0 << none;
        QTest::newRow("page") << "VCL/index.htm#menue" << "qrc:/Help/VCL/index.htm#menue" << 0 << none;
        // Image windows: picture plus 8 px margins, at most the help window's 800 × 740.
        QTest::newRow("wide png") << "Bilder/breit.png" << page() << 0 << QSize(800, 20);
        // An 8 px margin on each side adds 16, so 416 × 20 means a 400 × 4 picture, while the wide
        // png is capped at the 800 px width.
        QTest::newRow("jpeg") << "Bilder/foto.jpg" << page() << 0 << QSize(416, 20);
    }

    void links()
    {
        QFETCH(QString, link);
        QFETCH(QString, source);
        QFETCH(int, desktop);
        QFETCH(QSize, image);
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        // The window's starting size, which caps the picture window sizes above.
        QCOMPARE(helpWindow()->size(), QSize(800, 740)); // on the offscreen screen of 800 × 800
        QTextBrowser* browser = article();
        // anchorClicked is emitted directly, as a click in the article would emit it.
        emit browser->anchorClicked(QUrl(link));
        QCOMPARE(browser->source().toString(), source);
        QCOMPARE(catcher.urls.size(), desktop);
        if (desktop)
            QCOMPARE(catcher.urls.first(), QUrl(link));
        const QList<QDialog*> images = imageWindows();
        QCOMPARE(images.size(), image.isValid() ? 1 : 0);
        if (image.isValid()) {
            QCOMPARE(images.first()->size(), image);
            QVERIFY(images.first()->isVisible());
            // A second click on the same picture opens a second window instead of reusing the
            // first.
            emit browser->anchorClicked(QUrl(link));
            QCOMPARE(imageWindows().size(), 2);
        }
    }

    void picturesFitTheArticle_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("width");
        QTest::newRow("wide in 600") << 600 << "breit.png" << 572;
        QTest::newRow("wide in 200") << 200 << "breit.png" << 220;
        QTest::newRow("wide in 2000") << 2000 << "breit.png" << 850;
        QTest::newRow("narrow in 2000") << 2000 << "schmal.png" << 300;
        QTest::newRow("narrow in 200") << 200 << "schmal.png" << 220;
    }

    void picturesFitTheArticle()
    {
        QFETCH(int, viewport);
        QFETCH(QString, picture);
        QFETCH(int, width);
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QTextBrowser* browser = article();
        // With no vertical scroll bar, the viewport is the browser width less both frames, which
        // the next check confirms.
        browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        browser->resize(viewport + 2 * browser->frameWidth(), 300);
        QCOMPARE(browser->viewport()->width(), viewport);
        // Reloading makes the page's pictures load again at the new viewport width.
        browser->reload();
        const QImage image = browser->document()
                                 ->resource(QTextDocument::ImageResource,
                                            QUrl(QStringLiteral("qrc:/Help/Bilder/") + picture))
                                 .value<QImage>();
        QCOMPARE(image.width(), width);
        const QImage original(QStringLiteral(":/Help/Bilder/") + picture);
        // The expected height keeps the proportions of a 4 px high original, rounded to whole
        // pixels.
        QCOMPARE(image.height(), qRound(4.0 * width / original.width()));
    }

    void nothingOutsideTheHelpIsLoaded()
    {
        // The fixture has ":/aussen.png" and ":/aussen.css" beside ":/Help";
        // a page that names them gets neither.
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QTextBrowser* browser = article();
        emit browser->anchorClicked(QUrl(QStringLiteral("VCL/leer.htm")));
        QCOMPARE(browser->source().toString(), QStringLiteral("qrc:/Help/VCL/leer.htm"));
        QTextDocument* document = browser->document();
        // Relative to qrc:/Help/VCL/leer.htm, ../../aussen.png resolves to qrc:/aussen.png, which
        // lies outside the help tree; both spellings must give no image, pixmap or bytes.
        for (const char* name : {"../../aussen.png", "qrc:/aussen.png"}) {
            const QVariant image = document->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)));
            QVERIFY2(image.value<QImage>().isNull() && image.value<QPixmap>().isNull()
                         && image.toByteArray().isEmpty(),
                     name);
        }
        const QVariant css = document->resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("qrc:/aussen.css")));
        QVERIFY(css.toByteArray().isEmpty() && css.toString().isEmpty());
        // The page's own style sheet beside it is delivered.
        QVERIFY(document->resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("hilfe.css")))
                    .toByteArray()
                    .contains(".kopf"));
        // The file does exist, so the empty results above come from the help refusing it, not from
        // its absence.
        QVERIFY(QFile::exists(QStringLiteral(":/aussen.png")));
    }

    void contentsFollowHeadingsAndPages()
    {
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QTreeWidget* contents = part<QTreeWidget>("helpContents");
        // Two top-level entries: the start page, with its headings nested and expanded, and the
        // VCL help, with its pages below.
        QCOMPARE(contents->topLevelItemCount(), 2);
        const QStringList expected{
            "Qt-Programmhilfe + " + page(),
            " Kurz vorab → " + page("vorab"),
            " Hilfe verwenden → " + page("hilfefenster"),
            "  Suche → " + page("hilfe-suche"),
            " SQLite, Serverdatenbanken, SQL und CSV → " + page("sqlite"),
            "  Druckmodi → " + page("datenbank-druckmodi"),
            " Drucken, Vorschau und PDF → " + page("druck"),
            " VCL-Originale zum direkten Vergleich → " + page("vcl-vergleich"),
            "VCL-Originalhilfe → qrc:/Help/VCL/index.htm",
            " Marvolect Vyx – Hilfe → qrc:/Help/VCL/index.htm",
            " Abschnitt Zehnerwort → qrc:/Help/VCL/ohne-id.htm",
        };
        QCOMPARE(treeLines(contents->topLevelItem(0)) + treeLines(contents->topLevelItem(1)), expected);

        QTextBrowser* browser = article();
        QPushButton* back = button(QStringLiteral("Zurück"));
        // There is no history yet, so Zurück starts out disabled.
        QVERIFY(!back->isEnabled());
        emit browser->anchorClicked(QUrl(QStringLiteral("VCL/ohne-id.htm")));
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Abschnitt Zehnerwort"));
        emit browser->anchorClicked(QUrl(QStringLiteral("leer.htm")));
        // leer.htm has no contents entry, so nothing is current; going back to ohne-id.htm makes
        // its entry current again.
        QCOMPARE(contents->currentItem(), nullptr);
        QVERIFY(back->isEnabled());
        back->click();
        QCOMPARE(browser->source().toString(), QStringLiteral("qrc:/Help/VCL/ohne-id.htm"));
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Abschnitt Zehnerwort"));
        button(QStringLiteral("Startseite"))->click();
        QCOMPARE(browser->source().toString(), page());
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Qt-Programmhilfe"));

        // A contents entry opens its target.
        QTreeWidgetItem* sqlite = contents->topLevelItem(0)->child(2);
        emit contents->itemClicked(sqlite, 0);
        QCOMPARE(browser->source().toString(), page("sqlite"));
        QCOMPARE(contents->currentItem(), sqlite);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("status");
        const QString tooShort = QStringLiteral("Mindestens zwei Zeichen eingeben.");
        const QString both = QStringList{
            "Marvolect Vyx – Qt 0.15.0 · Programmhilfe → " + page(),
            "SQLite, Serverdatenbanken, SQL und CSV → " + page("sqlite"),
            "VCL · Menü → qrc:/Help/VCL/index.htm#menue",
        }.join(QLatin1Char('\n'));
        QTest::newRow("one character") << "a" << QStringList() << tooShort;
        QTest::newRow("blanks only") << "    " << QStringList() << tooShort;
        QTest::newRow("one character in blanks") << "  x  " << QStringList() << tooShort;
        QTest::newRow("two words") << "etikett DRUCKER" << both.split('\n') << "3 Treffer";
        QTest::newRow("other order, blanks") << "  Drucker   ETIKETT " << both.split('\n') << "3 Treffer";
        QTest::newRow("no match") << "zz" << QStringList() << "Keine Treffer.";
        QTest::newRow("page order") << "seite"
                                    << QStringList{"Hilfe verwenden → " + page("hilfefenster"),
                                                   "Drucken, Vorschau und PDF → " + page("druck"),
                                                   "VCL-Originale zum direkten Vergleich → " + page("vcl-vergleich"),
                                                   "VCL · Menü → qrc:/Help/VCL/index.htm#menue",
                                                   "VCL · Abschnitt Zehnerwort → qrc:/Help/VCL/ohne-id.htm"}
                                    << "5 Treffer";
        // Headings without id and other elements belong to the section before them.
        QTest::newRow("section element") << "Uhrzeigersinn" << QStringList{"Suche → " + page("hilfe-suche")}
                                         << "1 Treffer";
        const QStringList vcl{"VCL · Abschnitt Zehnerwort → qrc:/Help/VCL/ohne-id.htm"};
        QTest::newRow("after heading without id") << "zweiter teil" << vcl << "1 Treffer";
        // Characters such as + and [ are matched as plain text, and an unclosed [ still finds the
        // one section that contains it.
        QTest::newRow("plus signs") << "c++" << vcl << "1 Treffer";
        QTest::newRow("brackets") << "[a-z] (klammer" << vcl << "1 Treffer";
        QTest::newRow("open bracket") << "[a" << vcl << "1 Treffer";
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, results);
        QFETCH(QString, status);
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QListWidget* list = part<QListWidget>("helpSearchResults");
        // The status label is found beside the search field in its parent, and before any typing
        // it shows the two-character hint. setText starts the search, so the results can be
        // checked right away.
        QLabel* label = part<QLineEdit>("helpSearch")->parentWidget()->findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("Mindestens zwei Zeichen eingeben."));
        part<QLineEdit>("helpSearch")->setText(query);
        QCOMPARE(listLines(list, true), results);
        QCOMPARE(label->text(), status);
    }

    void findKeyShowsTheSearch()
    {
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QDialog* window = helpWindow();
        // The key sequence goes to the active window, so the test waits until the help window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPushButton* navigation = button(QStringLiteral("Navigation"));
        QVERIFY(navigation->isChecked());
        // Unchecking Navigation hides the search field; Ctrl+F must show it again and select the
        // text already in it, so typing replaces that text.
        navigation->click();
        QLineEdit* field = part<QLineEdit>("helpSearch");
        QVERIFY(!field->isVisible());
        field->setText(QStringLiteral("drucker"));

        QTest::keySequence(window, QKeySequence::Find);
        QVERIFY(navigation->isChecked());
        QVERIFY(field->isVisible());
        QCOMPARE(field->selectedText(), QStringLiteral("drucker"));
        QTRY_VERIFY(field->hasFocus());
    }

    void searchToolTips_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("start");
        QTest::newRow("term at 10") << "Zehnerwort seite" << "Abschnitt Zehnerwort Diese Seite";
        QTest::newRow("term further on") << "fernwort" << "en einzigen Abschnitt mit dem Fernwort.";
    }

    void searchToolTips()
    {
        QFETCH(QString, query);
        QFETCH(QString, start);
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        part<QLineEdit>("helpSearch")->setText(query);
        QListWidget* list = part<QListWidget>("helpSearchResults");
        QCOMPARE(list->count(), 1);
        const QString tip = list->item(0)->toolTip();
        QVERIFY2(tip.startsWith(start), qPrintable(tip));
        // The excerpt is 130 characters long unless the section text ends first, which here is at
        // "(Klammer).".
        QVERIFY(tip.size() == 130 || tip.endsWith(QLatin1String("(Klammer).")));

        // Clicking a result opens its page.
        emit list->itemClicked(list->item(0));
        QCOMPARE(article()->source().toString(), QStringLiteral("qrc:/Help/VCL/ohne-id.htm"));
    }

    // Found with Ctrl+F and typed words, every title stands whole in the
    // narrow navigation: long ones wrap.
    void searchResultsShownWhole()
    {
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QDialog* window = helpWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, QKeySequence::Find);
        QLineEdit* field = part<QLineEdit>("helpSearch");
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("etikett drucker"));
        QListWidget* list = part<QListWidget>("helpSearchResults");
        QCOMPARE(list->count(), 3);
        // The first title is wider than the viewport, so the checks below do exercise wrapping.
        QVERIFY(list->viewport()->width() < list->fontMetrics().horizontalAdvance(list->item(0)->text()));
        // A title wider than the list takes as many lines as it needs.
        const QFontMetrics metrics = list->fontMetrics();
        for (int i = 0; i < list->count(); ++i) {
            const QString title = list->item(i)->text();
            const int width = list->viewport()->width() - 8;
            // Lines the title needs when word-wrapped in the viewport width less 8 px; a bounding
            // height of three line spacings gives 3.
            const int lines = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, title).height()
                              / metrics.lineSpacing();
            QTRY_VERIFY2(list->visualItemRect(list->item(i)).height() >= lines * metrics.lineSpacing(),
                         qPrintable(QStringLiteral("%1: %2 lines").arg(title).arg(lines)));
        }
        // A screenshot is saved only when MARVOLECT_DIALOG_SHOTS names a folder.
        if (const QString folder = qEnvironmentVariable("MARVOLECT_DIALOG_SHOTS"); !folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/help-search.png"));
    }

    void keywordIndex_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"Objekt frei drehen (Qt)", "Datenbank", "Drucken", "Menü", "SQLite-Datei"};
        QTest::newRow("no filter, file order") << "" << all;
        QTest::newRow("blanks only") << "   " << all;
        QTest::newRow("trimmed, any case") << "  sqlite " << QStringList{"SQLite-Datei"};
        QTest::newRow("several") << "DR" << QStringList{"Objekt frei drehen (Qt)", "Drucken"};
        QTest::newRow("none") << "xyz" << QStringList();
    }

    void keywordIndex()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QListWidget* index = part<QListWidget>("helpIndex");
        part<QLineEdit>("helpIndexFilter")->setText(filter);
        QCOMPARE(listLines(index, false), shown);
        if (shown.contains(QStringLiteral("Menü"))) {
            // Row 3 is Menü in the unfiltered list; activating it opens its anchor in the VCL
            // page.
            emit index->itemActivated(index->item(3));
            QCOMPARE(article()->source().toString(), QStringLiteral("qrc:/Help/VCL/index.htm#menue"));
        }
    }

    void languageSwitchKeepsTheOpenWindow()
    {
        QCOMPARE(showProgramHelp(nullptr, QStringLiteral("sqlite")), QString());
        QDialog* window = helpWindow();
        // Taken while German, so the lists can be compared after the switch.
        const QStringList indexBefore = listLines(part<QListWidget>("helpIndex"), true);
        QTreeWidget* contents = part<QTreeWidget>("helpContents");
        const QStringList contentsBefore = treeLines(contents->topLevelItem(0));

        setProgramLanguage(QStringLiteral("en"));
        // The open window keeps its title, index and contents after the switch; asking for sqlite
        // again reuses it and loads the English start page.
        QCOMPARE(window->windowTitle(), QStringLiteral("Marvolect Vyx – Programmhilfe"));
        QCOMPARE(listLines(part<QListWidget>("helpIndex"), true), indexBefore);
        QCOMPARE(treeLines(contents->topLevelItem(0)), contentsBefore);
        QVERIFY(button(QStringLiteral("Zurück")));

        QCOMPARE(showProgramHelp(nullptr, QStringLiteral("sqlite")), QString());
        QCOMPARE(helpWindow(), window);
        QCOMPARE(article()->source().toString(), QStringLiteral("qrc:/Help/MarvolectVyx-Qt-en.html#sqlite"));

        // A window made in English is English throughout.
        const QPointer<QDialog> closed(window);
        window->close();
        QTRY_VERIFY(closed.isNull());
        QCOMPARE(showProgramHelp(nullptr, QString()), QString());
        QCOMPARE(helpWindow()->windowTitle(), QStringLiteral("Marvolect Vyx – Program Help"));
        QVERIFY(button(QStringLiteral("Back")));
        // A window opened in English shows the English keywords, in their own order.
        QCOMPARE(listLines(part<QListWidget>("helpIndex"), false), (QStringList{"database", "Printing"}));
        QCOMPARE(part<QTreeWidget>("helpContents")->topLevelItem(0)->child(2)->text(0),
                 QStringLiteral("SQLite, Server Databases, SQL and CSV"));
        part<QLineEdit>("helpSearch")->setText(QStringLiteral("a"));
        QCOMPARE(part<QLineEdit>("helpSearch")->parentWidget()->findChild<QLabel*>()->text(),
                 QStringLiteral("Enter at least two characters."));
    }
};

MARVOLECT_TEST_MAIN(TestProgramHelp)
#include "tst_program_help.moc"
