// The help pages compiled into the program: the names the program and the
// help window rely on (chapters, anchors, topics, reference pages), links and
// pictures that resolve inside ":/Help/", both keyword indexes, and the help
// window opening each topic of the main window in both languages.

#include "help_window.h"
#include "testmain.h"

#include "language/ProgramHelp.h"
#include "language/Translation.h"

#include <QCollator>
#include <QDesktopServices>
#include <QDialog>
#include <QDirIterator>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

using namespace marvolect;
using marvolect::testing::anchorScroll;
using marvolect::testing::helpWindow;

namespace {

// Resource paths of the start pages. allPages, keywordIndexes and the picture checks compare pages
// against these exact strings, so paths built elsewhere must match them character for character.
const QString kGerman = QStringLiteral(":/Help/MarvolectVyx-Qt.html");
const QString kEnglish = QStringLiteral(":/Help/MarvolectVyx-Qt-en.html");

// One chapter of a start page: its level-2 heading id, its German and English titles, and the
// level-3 heading ids expected under it. The order of the list is the order the chapters must have
// on the page.
struct Chapter
{
    const char* id;
    const char* german;
    const char* english;
    // Compared whole against the ids found under the chapter, so an empty list means the chapter
    // may have no level-3 heading with an id.
    QStringList anchors; // level-3 headings with ids, in order
};

const QList<Chapter>& chapters()
{
    // Built once on first call and shared by the structure test and the keyword index coverage
    // check.
    static const QList<Chapter> list{
        {"hilfefenster", "Hilfe verwenden", "Using the Help", {}},
        {"dateien", "Erste Schritte, Dateien und Etikettenfenster", "Getting Started, Files and Label Windows",
         {"pdf-import", "hauptfenster-orientierung"}},
        {"arbeitsflaeche", "Arbeitsfläche, Maus und Zahlenfelder", "Workspace, Mouse and Number Fields", {}},
        {"objekte", "Objekte auswählen, anordnen und bearbeiten", "Selecting, Arranging and Editing Objects", {}},
        {"format", "Etikettenformat und Seitenlayout", "Label Format and Page Layout",
         {"format-vorlagen", "format-bogen-abmessen"}},
        {"text", "Text", "Text", {}},
        {"barcode", "Barcode und Klarschrift", "Barcode and Human-Readable Text", {"gs1"}},
        {"grafik", "Grafiken", "Graphics", {}},
        {"formen", "Rahmen, Linie und Oval", "Rectangle, Line and Oval", {}},
        {"rahmen", "Formatierungsrahmen", "Formatting Frames", {}},
        {"datenquellen", "Datenquellen und Kopierfelder", "Data Sources and Copy Fields",
         {"datenquellen-seriennummer", "datenquellen-datum-und-format", "kopierfelder", "datenquellen-ausschnitte",
          "variablen", "variablen-ordner-und-dateien", "variablen-charge-beispiel"}},
        {"sqlite", "SQLite, Serverdatenbanken, SQL und CSV", "SQLite, Server Databases, SQL and CSV",
         {"datenbank-verbindung-praxis", "datenbank-saetze-auswaehlen", "datenbank-druckmodi", "datenbank-csv-praxis"}},
        {"druck", "Drucken, Vorschau und PDF", "Printing, Preview and PDF",
         {"druck-ausgabearten", "gruppe", "gruppe-eingabefelder-zuordnen", "scanner", "druckabbruch",
          "druck-warten-und-beenden"}},
        {"erweitert", "Erweiterte Funktionen (ETK-Version 17)", "Advanced Features (ETK Version 17)",
         {"erweitert-objekt", "erweitert-barcodes", "erweitert-eingabe", "erweitert-bearbeiten", "erweitert-format",
          "erweitert-druck"}},
        {"einstellungen", "Programmeinstellungen und Version", "Program Settings and Version",
         {"programmeinstellungen-bedienung", "programmeinstellungen-startdatei"}},
        {"tastatur", "Häufige Tasten", "Common Keys", {}},
        {"probleme", "Fehlerbehebung", "Troubleshooting", {"probleme-nach-symptom"}},
        {"vcl-vergleich", "VCL-Originale zum direkten Vergleich", "Original VCL Pages for Direct Comparison", {}},
    };
    return list;
}

// Anchors on elements that are not headings, with the chapter they belong to.
const QList<std::pair<QString, QString>>& sectionAnchors()
{
    // Pairs of (id, chapter id). Each id must sit on a section element whose nearest preceding h2
    // with an id is that chapter.
    static const QList<std::pair<QString, QString>> list{
        {"datei-und-editor-ablauf", "dateien"},           {"frei-drehen", "objekte"},
        {"text-einstellungen-detail", "text"},           {"barcode-einstellungen-detail", "barcode"},
        {"ean-upc-eingabe", "barcode"},                  {"barcodetypen", "barcode"},
        {"gs1-gruppeneditor-detail", "barcode"},         {"grafik-einstellungen-detail", "grafik"},
        {"zeichenobjekt-kontur-und-fuellung", "formen"}, {"formatierungsrahmen-detail", "rahmen"},
        {"tastatur-bedienkontext", "tastatur"},
    };
    return list;
}

// The anchors the main window passes for the dialog in front.
const QStringList kTopics{"einstellungen", "pdf-import", "frei-drehen", "format",  "gruppe",
                          "druck",         "sqlite",     "variablen",   "datenquellen", "text",
                          "barcode",       "grafik",     "formen",      "rahmen",  "objekte"};

// A reference page in ":/Help/VCL/": its file name, its expected h1 title and the ids of its
// headings in page order.
struct VclPage
{
    const char* file;
    const char* title;
    QStringList anchors;
};

const QList<VclPage>& vclPages()
{
    // Must name every *.htm in ":/Help/VCL" exactly once, because referencePagesAreAllListed
    // compares the sorted names with the directory listing.
    static const QList<VclPage> list{
        {"barcode.htm", "Barcodes anlegen und einstellen",
         {"typen", "rahmen", "klarschrift", "ean-klarschrift", "barcode-datenquellen", "pruefungen", "beispiele"}},
        {"barcodetypen.htm", "Barcode-Typen im Detail",
         {"grundlagen", "pruefziffer", "uebersicht", "ean-upc", "zusatz", "code39", "code93", "codabar", "2aus5",
          "code128", "gs1-128", "gs1-2d", "postnet", "zweidimensional", "auswahl"}},
        {"datenbank.htm", "Datenbank und SQLite",
         {"ablauf", "beispiel", "menue", "verbindung", "sql-tabellen", "felder", "saetze", "druckmodus", "drucken",
          "entfernen", "csv", "neu-laden", "server", "probleme"}},
        {"datenquellen.htm", "Datenquellen für Text und Barcode",
         {"uebersicht", "statisch", "zaehler", "benutzereingabe", "datenbank", "kopieren", "gs1-zusammensetzen",
          "datum", "codierung", "woche-tag", "feldverknuepfung", "globale-variable", "feldtyp", "nicht-drucken",
          "duplizieren", "reihenfolge", "ok"}},
        {"drucken.htm", "Druckvorschau, Drehung und PDF",
         {"etikett-drehen", "ausdruck-drehen", "druckdialog", "vorschau", "pdf", "hintergrund", "druckerinfo"}},
        {"einstellungen.htm", "Programmeinstellungen", {"sprache"}},
        {"etiketten.htm", "Dateien, Arbeitsfläche und Objekte",
         {"dateien", "altetiketten", "pdfimport", "ansicht", "eigenschaften", "objekte", "auswahl", "ziehen",
          "formatieren", "ausrichten", "drehen", "kopieren", "rueckgaengig"}},
        {"fehlerbehebung.htm", "Fehlerbehebung", {}},
        {"format.htm", "Etikettenformat und Seitenlayout",
         {"vorlagen", "etikett", "seite", "datenbank", "etikettengruppe", "drucker"}},
        {"formatierungsrahmen.htm", "Formatierungsrahmen",
         {"anlegen", "zuordnen", "modi", "text", "bearbeiten", "loesen", "beispiel"}},
        {"formen.htm", "Rahmen, Linie und Oval", {"formatierungsrahmen"}},
        {"globale-variable.htm", "Globale Variablen", {"kurz", "dateien", "verwenden", "eingabe", "zaehler", "fehler"}},
        {"grafik.htm", "Grafiken einfügen", {"skalieren", "drehen-spiegeln"}},
        {"gs1.htm", "GS1-128 und Datenbezeichner", {}},
        {"index.htm", "Marvolect Vyx – Hilfe", {"menue"}},
        {"tastatur.htm", "Tastatur und Maus", {}},
        {"text.htm", "Texte gestalten", {"darstellung", "textinhalt", "datenquellen", "feld-kopieren", "zaehler"}},
        {"variable.htm", "Variable Druckdaten", {"prinzip", "eingabe", "ablauf", "wiederholen", "andere-wege"}},
    };
    return list;
}

// An unreadable file gives an empty string. Callers then fail on isEmpty or simply find no ids.
// Content is decoded as UTF-8.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// An element that carries an id: its tag name (lower case), the id, and its
// offset in the page.
struct IdElement
{
    QString tag;
    QString id;
    qsizetype position = 0;
};

// Finds start tags with an id attribute in document order, with single or double quotes and spaces
// around '='. Only a lower-case "id" matches, since the pattern is case-sensitive. The tag name is
// lower-cased so comparisons with "h2" or "section" hold. The position is the offset of '<'.
QList<IdElement> idElements(const QString& html)
{
    static const QRegularExpression pattern(QStringLiteral("<([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*\\bid\\s*=\\s*[\"']([^\"']+)[\"']"));
    QList<IdElement> found;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        found.append({match.captured(1).toLower(), match.captured(2), match.capturedStart()});
    }
    return found;
}

// Keeps order and duplicates, so callers can test both membership and uniqueness.
QStringList ids(const QString& html)
{
    QStringList list;
    for (const IdElement& element : idElements(html))
        list.append(element.id);
    return list;
}

// A heading of level 1 to 6. The id is empty when the opening tag has none, and the title is plain
// text.
struct Heading
{
    int level;
    QString id;
    QString title;
};

// The backreference \1 ends each match at the closing tag of the same level, and
// DotMatchesEverything lets titles span lines. For example, <h2 id="text">Te<b>x</b>t\n</h2> gives
// {2, "text", "Text"}. Character entities stay as written.
QList<Heading> headings(const QString& html)
{
    static const QRegularExpression pattern(QStringLiteral("<h([1-6])\\b([^>]*)>(.*?)</h\\1\\s*>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression idPattern(QStringLiteral("\\bid\\s*=\\s*[\"']([^\"']+)[\"']"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QList<Heading> list;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QString title = match.captured(3);
        // Strips inner tags such as links or emphasis, so only the visible words remain for
        // simplified() to collapse.
        title.remove(tags);
        // The id is searched only in the attributes of the opening tag. When none is found,
        // captured(1) is an empty string.
        list.append({match.captured(1).toInt(), idPattern.match(match.captured(2)).captured(1), title.simplified()});
    }
    return list;
}

// The link and picture targets of a page: href and src values.
QStringList targets(const QString& html)
{
    // Every href and src value in page order, including empty values, fragment-only values such as
    // "#x", and web addresses.
    static const QRegularExpression pattern(QStringLiteral("\\b(?:href|src)\\s*=\\s*[\"']([^\"']*)[\"']"));
    QStringList list;
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        list.append(it.next().captured(1));
    return list;
}

// Both start pages first, then each reference page in the order of vclPages().
QStringList allPages()
{
    QStringList pages{kGerman, kEnglish};
    for (const VclPage& page : vclPages())
        pages.append(QStringLiteral(":/Help/VCL/") + QLatin1String(page.file));
    return pages;
}

// Empty when `target`, met on the page `page` (a resource path), names an
// existing help file and, with a fragment, an id of it; else what is wrong.
QString resolveProblem(const QString& page, const QString& target)
{
    // Prefixing "qrc" turns ":/Help/x.html" into "qrc:/Help/x.html", so relative targets resolve
    // as in a browser. For example, "VCL/barcode.htm#typen" on the German start page becomes
    // "qrc:/Help/VCL/barcode.htm#typen", and "#sqlite" stays on the same page.
    const QUrl base(QStringLiteral("qrc") + page);
    const QUrl url = base.resolved(QUrl(target));
    // Targets with another scheme, such as https or mailto, and qrc URLs with an authority are
    // rejected.
    if (url.scheme() != QLatin1String("qrc") || !url.authority().isEmpty())
        return QStringLiteral("not a help resource");
    // cleanPath folds "." and "..", so a target like "VCL/../../x" is judged by where it really
    // points. Decoding turns %20 into a space so the file lookup sees the real name.
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (!path.startsWith(QLatin1String("/Help/")))
        return QStringLiteral("outside /Help/");
    // The ':' prefix turns the URL path back into a resource path. Directories fail isFile.
    if (!QFileInfo(QLatin1Char(':') + path).isFile())
        return QStringLiteral("missing file");
    // A fragment must be an id of the target file, which is read again for each such link. An
    // empty fragment, as in "x.html#", is never an id, because ids have at least one character.
    if (url.hasFragment() && !ids(readText(QLatin1Char(':') + path)).contains(url.fragment()))
        return QStringLiteral("missing id");
    return {};
}

// Plain file names sorted by name, without subfolders. Two folders compare equal exactly when they
// hold the same names, whatever the pictures contain.
QStringList pictureNames(const QString& folder)
{
    QDir dir(folder);
    return dir.entryList(QDir::Files, QDir::Name);
}

} // namespace

// Each private slot is a test function, and each *_data slot supplies the rows of the test of the
// same name.
class TestHelpContent : public QObject
{
    Q_OBJECT

public slots:
    // Receives https URLs while registered and does nothing with them. It is declared as a slot so
    // it can be called by name.
    void ignoreUrl(const QUrl&) {}

private slots:
    void initTestCase()
    {
        // Links to the web must not start a browser here.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "ignoreUrl");
    }

    // Unregisters the handler so it does not outlive this object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // One row per start page. The flag selects the expected lang attribute and the titles.
    void startPagesHaveTheirStructure_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("english");
        QTest::newRow("de") << kGerman << false;
        QTest::newRow("en") << kEnglish << true;
    }

    void startPagesHaveTheirStructure()
    {
        QFETCH(QString, path);
        QFETCH(bool, english);
        const QString html = readText(path);
        QVERIFY(!html.isEmpty());
        // A plain text search, so the html tag must be written exactly this way, with double
        // quotes and no other attribute.
        QVERIFY(html.contains(english ? QStringLiteral("<html lang=\"en\">") : QStringLiteral("<html lang=\"de\">")));
        QVERIFY(html.contains(QStringLiteral("<style>")));

        // As the help window lays it out, every picture stands in a line of
        // its own, not at the end of the text before it.
        QTextDocument document;
        // QTextDocument turns each picture into an object replacement character inside its text
        // block.
        document.setHtml(html);
        int pictures = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // Blocks without a picture are skipped. A picture sharing its block with text fails,
            // and the message shows that block's text.
            if (!block.text().contains(QChar::ObjectReplacementCharacter))
                continue;
            ++pictures;
            QVERIFY2(block.text().trimmed() == QString(QChar::ObjectReplacementCharacter), qPrintable(block.text()));
        }
        // Both languages must show 45 pictures. Since each picture block holds exactly one
        // picture, this counts pictures, and adding or removing one on either page means changing
        // this number.
        QCOMPARE(pictures, 45);

        // "anfang" first, then the title without id, then the in-page contents.
        const QList<IdElement> elements = idElements(html);
        QVERIFY(!elements.isEmpty());
        // "anfang" must be the first id on the page, before the title and the contents.
        QCOMPARE(elements.first().id, QStringLiteral("anfang"));
        const QList<Heading> list = headings(html);
        QVERIFY(list.size() > 2);
        // The h1 title and the h2 contents heading both have no id, so neither starts a chapter
        // below.
        QCOMPARE(list[0].level, 1);
        QCOMPARE(list[0].id, QString());
        QCOMPARE(list[0].title, english ? QStringLiteral("Marvolect Vyx – Qt 0.15.0 · Program Help")
                                        : QStringLiteral("Marvolect Vyx – Qt 0.15.0 · Programmhilfe"));
        QCOMPARE(list[1].level, 2);
        QCOMPARE(list[1].id, QString());
        QCOMPARE(list[1].title, english ? QStringLiteral("Contents") : QStringLiteral("Inhalt"));

        // Chapters in order with their titles, level-3 anchors under their chapter.
        QStringList chapterIds;
        QStringList chapterTitles;
        QMap<QString, QStringList> anchorsByChapter;
        QString chapter;
        // Headings without ids and levels 4 to 6 are ignored. Level-3 ids that come before the
        // first chapter are collected under the empty key and so match no chapter.
        for (const Heading& heading : list) {
            if (heading.level == 2 && !heading.id.isEmpty()) {
                chapter = heading.id;
                chapterIds.append(heading.id);
                chapterTitles.append(heading.title);
            } else if (heading.level == 3 && !heading.id.isEmpty()) {
                anchorsByChapter[chapter].append(heading.id);
            }
        }
        QStringList expectedIds;
        QStringList expectedTitles;
        for (const Chapter& c : chapters()) {
            expectedIds.append(QLatin1String(c.id));
            expectedTitles.append(QString::fromUtf8(english ? c.english : c.german));
            // value() gives an empty list for a chapter without anchors. An extra or missing
            // chapter is caught by the id comparison after the loop.
            QCOMPARE(anchorsByChapter.value(QLatin1String(c.id)), c.anchors);
        }
        QCOMPARE(chapterIds, expectedIds);
        QCOMPARE(chapterTitles, expectedTitles);

        // The in-page contents links every chapter, before the first chapter.
        const qsizetype contentsEnd = html.indexOf(QStringLiteral("<h2 id=\"hilfefenster\""));
        // indexOf gives -1 when the heading is missing, and 0 would leave no contents.
        QVERIFY(contentsEnd > 0);
        // The contents must hold a "#id" link for each chapter. Other links there are allowed.
        const QStringList contentsLinks = targets(html.left(contentsEnd));
        for (const QString& id : expectedIds)
            QVERIFY2(contentsLinks.contains(QLatin1Char('#') + id), qPrintable(id));

        // Section anchors on section elements inside their chapter; "sprache" a paragraph of "einstellungen".
        auto chapterAt = [&](qsizetype position) {
            QString at;
            for (const IdElement& element : elements) {
                if (element.position > position)
                    break;
                if (element.tag == QLatin1String("h2"))
                    at = element.id;
            }
            return at;
        };
        QList<std::pair<QString, QString>> expectedSections = sectionAnchors();
        expectedSections.append({QStringLiteral("sprache"), QStringLiteral("einstellungen")});
        for (const auto& [id, inChapter] : expectedSections) {
            auto it = std::find_if(elements.begin(), elements.end(), [&](const IdElement& e) { return e.id == id; });
            QVERIFY2(it != elements.end(), qPrintable(id));
            // "sprache" must be a paragraph, and every other listed id a section.
            QCOMPARE(it->tag, id == QLatin1String("sprache") ? QStringLiteral("p") : QStringLiteral("section"));
            QCOMPARE(chapterAt(it->position), inChapter);
        }

        // Every topic of the main window is an id of the page.
        const QStringList pageIds = ids(html);
        for (const QString& topic : kTopics)
            QVERIFY2(pageIds.contains(topic), qPrintable(topic));
        // Any id used twice makes the set smaller than the list.
        QCOMPARE(QSet<QString>(pageIds.begin(), pageIds.end()).size(), pageIds.size());

        // The last chapter links every reference page.
        const QString last = html.mid(html.indexOf(QStringLiteral("<h2 id=\"vcl-vergleich\"")));
        const QStringList lastLinks = targets(last);
        for (const VclPage& page : vclPages())
            QVERIFY2(lastLinks.contains(QStringLiteral("VCL/") + QLatin1String(page.file)), page.file);
    }

    // Same ids in the same order in both languages, so one anchor works on either page.
    void bothStartPagesCarryTheSameIds()
    {
        const QStringList german = ids(readText(kGerman));
        // The size check keeps two unreadable pages from passing, since two empty lists would
        // compare equal.
        QVERIFY(german.size() > 60);
        QCOMPARE(ids(readText(kEnglish)), german);
    }

    // One row per reference page, named after its file.
    void referencePages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("anchors");
        for (const VclPage& page : vclPages())
            QTest::newRow(page.file) << QString::fromLatin1(page.file) << QString::fromUtf8(page.title) << page.anchors;
    }

    void referencePages()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, anchors);
        const QString html = readText(QStringLiteral(":/Help/VCL/") + file);
        QVERIFY(!html.isEmpty());
        // Each reference page must carry this exact stylesheet link and a header linking back to
        // index.htm.
        QVERIFY(html.contains(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"hilfe.css\">")));
        QVERIFY(html.contains(QStringLiteral("<div class=\"kopf\"><a href=\"index.htm\">")));

        const QList<Heading> list = headings(html);
        QVERIFY(!list.isEmpty());
        QCOMPARE(list.first().level, 1);
        QCOMPARE(list.first().id, QString());
        QCOMPARE(list.first().title, title);
        QStringList headingIds;
        // Ids of headings of any level, in page order.
        for (const Heading& heading : list) {
            if (!heading.id.isEmpty())
                headingIds.append(heading.id);
        }
        QCOMPARE(headingIds, anchors);
        // All ids sit on headings.
        for (const IdElement& element : idElements(html))
            QVERIFY2(QRegularExpression(QStringLiteral("^h[1-6]$")).match(element.tag).hasMatch(), qPrintable(element.id));
    }

    void referencePagesAreAllListed()
    {
        QStringList expected;
        for (const VclPage& page : vclPages())
            expected.append(QLatin1String(page.file));
        // Sorted so the expected list matches the name-sorted directory listing for these
        // lower-case names.
        expected.sort();
        // Only *.htm files take part. The stylesheet is checked on the next line.
        QCOMPARE(QDir(QStringLiteral(":/Help/VCL")).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name), expected);
        QVERIFY(QFileInfo(QStringLiteral(":/Help/VCL/hilfe.css")).isFile());
    }

    void linksAndPicturesResolve()
    {
        int webLinks = 0;
        for (const QString& page : allPages()) {
            const QString html = readText(page);
            for (const QString& target : targets(html)) {
                // Web links are counted and allowed only on reference pages. They are neither
                // opened nor resolved.
                if (target.startsWith(QLatin1String("https://"))) {
                    ++webLinks;
                    QVERIFY2(page.contains(QLatin1String("/VCL/")), qPrintable(page + QStringLiteral(": ") + target));
                    continue;
                }
                // All other targets go through resolveProblem, including fragment-only and empty
                // ones. An empty target resolves to the page itself.
                const QString problem = resolveProblem(page, target);
                QVERIFY2(problem.isEmpty(), qPrintable(page + QStringLiteral(": ") + target + QStringLiteral(" – ") + problem));
            }
            // German pages show German pictures, the English page English ones.
            static const QRegularExpression img(QStringLiteral("<img\\b[^>]*\\bsrc\\s*=\\s*[\"']([^\"']*)[\"']"));
            for (auto it = img.globalMatch(html); it.hasNext();) {
                const QString src = it.next().captured(1);
                // The English start page uses "Bilder/en/", and the German one uses the
                // "Bilder/qt-0140-" prefix. Reference pages may use any PNG under "Bilder/", which
                // is relative to ":/Help/VCL/".
                if (page == kEnglish)
                    QVERIFY2(src.startsWith(QLatin1String("Bilder/en/")), qPrintable(src));
                else if (page == kGerman)
                    QVERIFY2(src.startsWith(QLatin1String("Bilder/qt-0140-")), qPrintable(src));
                else
                    QVERIFY2(src.startsWith(QLatin1String("Bilder/")) && src.endsWith(QLatin1String(".png")), qPrintable(src));
            }
        }
        // Exactly one web link across all scanned pages.
        QCOMPARE(webLinks, 1);

        // The German and English picture folders must hold the same file names.
        QCOMPARE(pictureNames(QStringLiteral(":/Help/Bilder/en")), pictureNames(QStringLiteral(":/Help/Bilder")));
        // Walks the whole help resource tree and decodes every png or jpg in full, so unreferenced
        // or damaged pictures fail too. The suffix is lower-cased, so ".PNG" counts.
        for (QDirIterator it(QStringLiteral(":/Help"), QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")) {
                QImageReader reader(path);
                QVERIFY2(!reader.read().isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
            }
        }
    }

    // One row per keyword index.
    void keywordIndexes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("english");
        QTest::newRow("de") << QStringLiteral(":/Help/Stichwoerter.json") << false;
        QTest::newRow("en") << QStringLiteral(":/Help/Stichwoerter-en.json") << true;
    }

    void keywordIndexes()
    {
        QFETCH(QString, path);
        QFETCH(bool, english);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A UTF-8 byte order mark is rejected.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        const QJsonArray entries = document.array();
        // One member per line: the brackets and one line per entry.
        QCOMPARE(bytes.trimmed().count('\n'), qsizetype(entries.size()) + 1);

        const QString startPage = english ? kEnglish : kGerman;
        QSet<QString> reached;
        QStringList titles;
        int leading = 0;
        // Only the German index has a leading block. In English every title takes part in the
        // sorting check.
        bool inLeading = !english;
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            // keys() comes back sorted, so each entry must have exactly these two keys.
            QCOMPARE(entry.keys(), (QStringList{"titel", "ziel"}));
            const QString title = entry.value(QLatin1String("titel")).toString();
            const QString target = entry.value(QLatin1String("ziel")).toString();
            QVERIFY(!title.trimmed().isEmpty());
            QVERIFY2(target.startsWith(QLatin1String("qrc:/Help/")), qPrintable(target));
            const QUrl url(target);
            // The target's page as a resource path. For example, "qrc:/Help/VCL/datenbank.htm#csv"
            // gives ":/Help/VCL/datenbank.htm". The absolute target resolves to itself against it.
            const QString page = QLatin1Char(':') + url.path();
            QVERIFY2(resolveProblem(page, target).isEmpty(), qPrintable(title + QStringLiteral(" → ") + target));
            // German keywords marked "(Qt)" lead to the start page, the others to the reference pages.
            if (english)
                QVERIFY2(page == startPage, qPrintable(target));
            else if (title.endsWith(QLatin1String(" (Qt)")))
                QVERIFY2(page == kGerman, qPrintable(title + QStringLiteral(" → ") + target));
            else
                QVERIFY2(page.startsWith(QLatin1String(":/Help/VCL/")), qPrintable(title + QStringLiteral(" → ") + target));
            // Records the target with and without its fragment, so coverage can ask for an anchor
            // or a whole page. A target without a fragment adds "url#", which no check looks for.
            reached.insert(url.adjusted(QUrl::RemoveFragment).toString() + QLatin1Char('#') + url.fragment());
            reached.insert(url.adjusted(QUrl::RemoveFragment).toString());

            // The German index opens with its "(Qt)" entries into the start page.
            if (inLeading && title.endsWith(QLatin1String(" (Qt)")) && page == kGerman) {
                ++leading;
                continue;
            }
            inLeading = false;
            titles.append(title);
        }
        if (!english)
            QVERIFY(leading >= 10);

        // Alphabetical after the leading entries, regardless of letter case.
        QCollator collator(english ? QLocale(QLocale::English) : QLocale(QLocale::German));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (qsizetype i = 1; i < titles.size(); ++i)
            QVERIFY2(collator.compare(titles[i - 1], titles[i]) <= 0, qPrintable(titles[i - 1] + QStringLiteral(" > ") + titles[i]));

        // Coverage: every chapter and topic of the start page; in German also every reference page.
        const QString start = QStringLiteral("qrc") + startPage;
        for (const Chapter& chapter : chapters())
            QVERIFY2(reached.contains(start + QLatin1Char('#') + QLatin1String(chapter.id)), chapter.id);
        for (const QString& topic : kTopics)
            QVERIFY2(reached.contains(start + QLatin1Char('#') + topic), qPrintable(topic));
        if (!english) {
            // Here the page-only form is enough, so any entry into a reference page covers it.
            for (const VclPage& page : vclPages())
                QVERIFY2(reached.contains(QStringLiteral("qrc:/Help/VCL/") + QLatin1String(page.file)), page.file);
        }
    }

    // 15 topics in 2 languages give 30 rows, named like "de sqlite".
    void opensEveryTopic_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("topic");
        for (const char* language : {"de", "en"}) {
            for (const QString& topic : kTopics)
                QTest::addRow("%s %s", language, qPrintable(topic)) << QString::fromLatin1(language) << topic;
        }
    }

    void opensEveryTopic()
    {
        QFETCH(QString, language);
        QFETCH(QString, topic);
        // Set before opening, so the window loads the page of that language.
        setProgramLanguage(language);
        // A non-empty result is a message instead of an open window.
        QCOMPARE(showProgramHelp(nullptr, topic), QString());
        QDialog* window = helpWindow();
        QVERIFY(window);
        auto* article = window->findChild<QTextBrowser*>(QStringLiteral("helpArticle"));
        const QString page = language == QLatin1String("en") ? QStringLiteral("qrc:/Help/MarvolectVyx-Qt-en.html")
                                                             : QStringLiteral("qrc:/Help/MarvolectVyx-Qt.html");
        QCOMPARE(article->source(), QUrl(page + QLatin1Char('#') + topic));
        // anchorScroll gives the expected position. A value above 0 ensures the topic lies below
        // the top of the page, so the browser really had to scroll.
        const int expected = anchorScroll(article, topic);
        QVERIFY(expected > 0);
        // Retried until the scroll takes effect, with 2 pixels of tolerance for rounding.
        QTRY_VERIFY2(qAbs(article->verticalScrollBar()->value() - expected) <= 2,
                     qPrintable(QStringLiteral("%1 / %2").arg(article->verticalScrollBar()->value()).arg(expected)));

        // Headings are contents entries; the section "frei-drehen" is none.
        const bool heading = topic != QLatin1String("frei-drehen");
        QTreeWidgetItem* current = window->findChild<QTreeWidget*>(QStringLiteral("helpContents"))->currentItem();
        if (heading) {
            QVERIFY(current);
            // The current contents item stores its target under Qt::UserRole, and that target must
            // equal the article's source.
            QCOMPARE(current->data(0, Qt::UserRole).toUrl(), article->source());
        } else {
            QCOMPARE(current, nullptr);
        }
        // Waits until no visible help window remains, so the next row does not find this one.
        window->close();
        QTRY_VERIFY(!helpWindow());
    }

};

MARVOLECT_TEST_MAIN(TestHelpContent)
#include "tst_helpcontent.moc"
