// Print groups: link lines, keys, cycles, depth, path resolution, the
// rewrite on save-as, and the linked labels as parts of a print job.

#include "language/Translation.h"
#include "link_fixtures.h"
#include "print/LinkedLabels.h"
#include "print/LinkedLabels_p.h"
#include "print/LabelInputs.h"
#include "testmain.h"

#include <QFile>

#include <thread>

using namespace marvolect;
using namespace marvolect::testing;

// Each slot writes its labels into a fresh folder under one temporary directory, prepares a print
// group from them and compares the resulting parts, counts, notes or error text, all in German
// because initTestCase switches the program language first.
class TestLinkedLabels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the folders handed out so far; noCellsNoLinks also uses it to give its database table
    // a name no other run of that slot has used.
    int m_serial = 0;

    // A fresh empty folder.
    QString folder()
    {
        // The prefix increment makes the first folder "g1", and every call yields a new name, so
        // no slot sees files another slot left behind.
        const QString path = m_dir.filePath(QStringLiteral("g%1").arg(++m_serial));
        QDir().mkpath(path);
        return path;
    }

    // Prepares the label at `path` (written before) as the top label.
    static bool prepareFile(LabelPrintJob& job, const QString& path, const LabelPrintOptions& options,
                            QString& error)
    {
        // Loading the file first means a label that cannot be read fails here with loadEtk's
        // message, before any link is walked; the path passed on lets links resolve against the
        // label's own folder.
        EtkDocument document;
        if (!loadEtk(path, document, error))
            return false;
        return job.prepare(document, path, options, error);
    }

private slots:
    void initTestCase()
    {
        // Must come before any comparison, since every expected message below is the German text.
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
    }

    void linkLines_data()
    {
        QTest::addColumn<QString>("line");
        // A row with an empty file is expected to be rejected, with no quantity checked.
        QTest::addColumn<QString>("file"); // empty: malformed
        QTest::addColumn<int>("quantity");
        QTest::newRow("plain") << "Karton.etk=2" << "Karton.etk" << 2;
        QTest::newRow("blanks") << "  Karton.etk  =  2  " << "Karton.etk" << 2;
        QTest::newRow("carriage return") << "Karton.etk=2\r" << "Karton.etk" << 2;
        // The split happens at the last '=', so "a=b.etk=3" gives the file "a=b.etk" and quantity
        // 3.
        QTest::newRow("last equals sign") << "a=b.etk=3" << "a=b.etk" << 3;
        QTest::newRow("zero") << "Karton.etk=0" << "Karton.etk" << 0;
        // 10000 is the largest accepted quantity; the "too many" row shows 10001 is refused.
        QTest::newRow("largest") << "Karton.etk=10000" << "Karton.etk" << 10000;
        QTest::newRow("starts with =") << "=5" << "" << 0;
        QTest::newRow("no =") << "Karton.etk" << "" << 0;
        QTest::newRow("negative") << "Karton.etk=-1" << "" << 0;
        QTest::newRow("too many") << "Karton.etk=10001" << "" << 0;
        QTest::newRow("word") << "Karton.etk=viel" << "" << 0;
    }

    void linkLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, file);
        QFETCH(int, quantity);
        const QString dir = folder();
        writeLabel(dir + QStringLiteral("/Karton.etk"));
        writeLabel(dir + QStringLiteral("/a=b.etk"));
        // The line under test sits between a valid first entry and a valid last one, after a blank
        // line, so a good run yields three links (the blank line adds none) and a bad line stops
        // reading with only the first link kept.
        const QString text = QStringLiteral("Karton.etk=1\n\n") + line + QStringLiteral("\nKarton.etk=7");
        QList<LinkedLabel> links;
        QString error;
        // The base label need not exist; only its folder is used to resolve "Karton.etk" and
        // "a=b.etk", both written just above.
        const bool ok = readLinks(text, dir + QStringLiteral("/Oben.etk"), links, error, {});
        if (file.isEmpty()) {
            QVERIFY(!ok);
            // The message quotes the line trimmed of surrounding blanks and the trailing carriage
            // return, e.g. "Karton.etk=-1".
            QCOMPARE(error, QStringLiteral("Ungültiger Gruppendruck-Eintrag: %1. Erwartet wird Datei.etk=Menge.")
                                .arg(line.trimmed()));
            QCOMPARE(links.size(), 1); // the line before it stays
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(links.size(), 3);
        // Stored link paths are compared in canonical form, not as written.
        QCOMPARE(links.at(1).path, canonical(dir + QLatin1Char('/') + file));
        QCOMPARE(links.at(1).quantity, quantity);
        QCOMPARE(links.at(2).quantity, 7);
    }

    // Left-out links take no number; a file that fails to load keeps its.
    void keysAndNotes()
    {
        const QString dir = folder();
        writeLabel(dir + QStringLiteral("/B.etk"));
        writeLabel(dir + QStringLiteral("/C.etk"));
        writeLabel(dir + QStringLiteral("/Bild.png"));
        // A.etk is never written and Bild.png is not an .etk label, so both are noted and skipped;
        // being left out they take no key, which makes B key "1" and C key "2".
        const QString top = writeLabel(dir + QStringLiteral("/Oben.etk"),
                                       QStringLiteral("A.etk=1\nBild.png=1\nB.etk=0\nC.etk=0"));
        LabelPrintOptions options = linkedOptions();
        // Keys are strings; a typed quantity is looked up by the link's key, so C (key "2") gets
        // count 2.
        options.linkedQuantities = {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}};
        LabelPrintJob job;
        QString error;
        QVERIFY2(prepareFile(job, top, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Oben.etk", "B.etk", "C.etk"}));
        QCOMPARE(job.parts().at(2).count, 2);
        // Notes show the path as built from the label's folder, not its canonical form.
        QCOMPARE(job.notes(), QStringList({QStringLiteral("Verknüpftes Etikett konnte nicht geöffnet werden. %1")
                                               .arg(dir + QStringLiteral("/A.etk")),
                                           QStringLiteral("Verknüpftes Etikett konnte nicht geöffnet werden. %1")
                                               .arg(dir + QStringLiteral("/Bild.png"))}));

        // A damaged B keeps key 1; its note appears once over two sets.
        QFile damaged(dir + QStringLiteral("/B.etk"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("kein Etikett");
        damaged.close();
        // B now exists but cannot be loaded; it still holds key "1", so the quantity for key "2"
        // (3) still reaches C.
        writeLabel(top, QStringLiteral("B.etk=1\nC.etk=0"));
        options.labelSets = 2;
        options.linkedQuantities = {{QStringLiteral("2"), 3}};
        // Preparing the same job again replaces its earlier parts and notes; with two sets the
        // group appears twice, yet B's load failure is noted only once.
        QVERIFY2(prepareFile(job, top, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Oben.etk", "C.etk", "Oben.etk", "C.etk"}));
        QCOMPARE(job.parts().at(1).count, 3);
        QCOMPARE(job.notes().size(), 1);
        QVERIFY2(job.notes().first().startsWith(QStringLiteral("Verknüpftes Etikett B.etk: ")),
                 qPrintable(job.notes().first()));
    }

    void cycles()
    {
        const QString dir = folder();
        // A label that links itself is the shortest cycle; the error names its canonical path.
        const QString a = writeLabel(dir + QStringLiteral("/A.etk"), QStringLiteral("A.etk=1"));
        LabelPrintJob job;
        QString error;
        QVERIFY(!prepareFile(job, a, linkedOptions(), error));
        QCOMPARE(error, QStringLiteral("Zyklische Etikettenverknüpfung. %1").arg(canonical(a)));
        // A failed prepare leaves the job with no pages.
        QCOMPARE(job.pageCount(), 0);

        writeLabel(a, QStringLiteral("B.etk=1"));
        writeLabel(dir + QStringLiteral("/B.etk"), QStringLiteral("A.etk=1"));
        QVERIFY(!prepareFile(job, a, linkedOptions(), error));
        // Each level of nesting prefixes the error with the link it came through, here B.etk
        // before the cycle back to A.
        QCOMPARE(error, QStringLiteral("Verknüpftes Etikett B.etk. Zyklische Etikettenverknüpfung. %1").arg(canonical(a)));

        // The same label twice is no cycle; each copy has its own key.
        writeLabel(a, QStringLiteral("B.etk=1\nB.etk=1"), {textObject(QStringLiteral("oben"))});
        writeLabel(dir + QStringLiteral("/B.etk"), QString(), {textObject(QStringLiteral("B"), 2)});
        LabelPrintOptions options = linkedOptions();
        // Input values are keyed by link key and then by object index: index 0 of the first copy
        // of B gets "eins", of the second "zwei".
        options.linkedInputValues = {{QStringLiteral("1"), {{0, QStringLiteral("eins")}}},
                                     {QStringLiteral("2"), {{0, QStringLiteral("zwei")}}}};
        QVERIFY2(prepareFile(job, a, options, error), qPrintable(error));
        // Page 0 holds the top label's text followed by one cell per copy of B, in link order.
        QCOMPARE(cellTexts(job, 0), QStringList({"oben", "eins", "zwei"}));

        // Names differing in case are two files here.
        writeLabel(a, QStringLiteral("a.etk=1"));
        writeLabel(dir + QStringLiteral("/a.etk"));
        QVERIFY2(prepareFile(job, a, linkedOptions(), error), qPrintable(error));
        // The top label's part is named after its file, followed by its link's part.
        QCOMPARE(partNames(job), QStringList({"A.etk", "a.etk"}));
    }

    void depth_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("32 print") << 32;
        QTest::newRow("33 are too deep") << 33;
    }

    void depth()
    {
        QFETCH(int, files);
        const QString dir = folder();
        for (int i = 1; i <= files; ++i) {
            // Each file links the next one with quantity 1; the last has no links, so the chain is
            // exactly `files` labels long.
            const QString links = i < files ? QStringLiteral("%1.etk=1").arg(i + 1) : QString();
            writeLabel(dir + QStringLiteral("/%1.etk").arg(i), links);
        }
        LabelPrintJob job;
        QString error;
        const bool ok = prepareFile(job, dir + QStringLiteral("/1.etk"), linkedOptions(), error);
        if (files <= 32) {
            QVERIFY2(ok, qPrintable(error));
            // A chain of 32 labels, the top one included, prints one part per label.
            QCOMPARE(job.parts().size(), files);
        } else {
            QVERIFY(!ok);
            // With 33 files the walk fails at 32.etk, whose link to 33.etk would be the 33rd
            // level; the error lists every link from 2.etk down to 32.etk before the depth
            // message.
            QVERIFY2(error.startsWith(QStringLiteral("Verknüpftes Etikett 2.etk. Verknüpftes Etikett 3.etk. ")),
                     qPrintable(error));
            QVERIFY2(error.endsWith(QStringLiteral("Verknüpftes Etikett 32.etk. Die Druckgruppe enthält zu viele "
                                                   "verschachtelte Verknüpfungen.")),
                     qPrintable(error));
        }
    }

    void resolution()
    {
        const QString dir = folder();
        const QString label = dir + QStringLiteral("/Oben.etk");
        const QString karton = writeLabel(dir + QStringLiteral("/Karton.etk"));
        const QString unter = writeLabel(dir + QStringLiteral("/Unter/Karton.etk"));
        const QString gone = m_dir.filePath(QStringLiteral("weg/Karton.etk"));

        // A bare file name resolves in the label's folder.
        QCOMPARE(resolveLink(QStringLiteral("Karton.etk"), label), karton);
        // Surrounding quotes are removed and backslashes accepted as separators.
        QCOMPARE(resolveLink(QStringLiteral("\"Unter\\Karton.etk\""), label), unter);
        QCOMPARE(resolveLink(unter, label), unter);                 // an existing absolute file
        // An absolute path whose file is gone falls back to the same file name in the label's
        // folder.
        QCOMPARE(resolveLink(gone, label), karton);                 // its folder lost the file
        // Drive-letter paths, with either separator and quoted or not, fall back the same way when
        // Karton.etk sits beside the label.
        QCOMPARE(resolveLink(QStringLiteral("C:\\Etiketten\\Karton.etk"), label), karton);
        QCOMPARE(resolveLink(QStringLiteral("\"C:/Etiketten/Karton.etk\""), label), karton);
        // Here no Palette.etk is found by fallback, so the given path comes back with forward
        // slashes.
        QCOMPARE(resolveLink(QStringLiteral("C:\\Etiketten\\Palette.etk"), dir), QStringLiteral("C:/Etiketten/Palette.etk"));

        // A label never saved resolves against the current folder.
        const QString current = QDir::currentPath();
        // The working folder is restored before `ok` is checked, so a failing prepare cannot leave
        // later slots in the wrong folder.
        QVERIFY(QDir::setCurrent(dir));
        LabelPrintJob job;
        QString error;
        const bool ok = job.prepare(groupLabel(QStringLiteral("\"Unter\\Karton.etk\"=2")), QString(),
                                    linkedOptions(), error);
        QVERIFY(QDir::setCurrent(current));
        QVERIFY2(ok, qPrintable(error));
        // An unsaved top label gives its part an empty name.
        QCOMPARE(partNames(job), QStringList({"", "Karton.etk"}));
        QCOMPARE(job.parts().at(1).count, 2);
    }

    void rebase_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("expected");
        // The label moves from a/ to b/, so a link that resolves from a/ gains "../a/" in native
        // separators.
        const QString up = QDir::toNativeSeparators(QStringLiteral("../a/Karton.etk"));
        QTest::newRow("relative") << "Karton.etk=2" << up + QStringLiteral("=2");
        // Quotes around the file are dropped, while the text after '=' keeps its blank.
        QTest::newRow("blanks and quotes") << "  \"Karton.etk\" = 2" << up + QStringLiteral("= 2");
        QTest::newRow("sub-folder") << "Unter\\Palette.etk=1"
                                    << QDir::toNativeSeparators(QStringLiteral("../a/Unter/Palette.etk=1"));
        // A link to a file that does not exist is left as written, as are drive-letter paths and
        // lines without '='.
        QTest::newRow("missing file") << "Fehlt.etk=1" << "Fehlt.etk=1";
        QTest::newRow("drive letter") << "C:\\Etiketten\\Karton.etk=1" << "C:\\Etiketten\\Karton.etk=1";
        QTest::newRow("no =") << "Karton.etk" << "Karton.etk";
        // Each line is rewritten on its own; blank lines and a trailing carriage return survive.
        QTest::newRow("lines") << "Karton.etk=2\n\nFehlt.etk=1\r" << up + QStringLiteral("=2\n\nFehlt.etk=1\r");
    }

    void rebase()
    {
        QFETCH(QString, links);
        QFETCH(QString, expected);
        const QString base = folder();
        const QString karton = writeLabel(base + QStringLiteral("/a/Karton.etk"));
        writeLabel(base + QStringLiteral("/a/Unter/Palette.etk"));
        QDir().mkpath(base + QStringLiteral("/b"));
        const QString from = base + QStringLiteral("/a/Oben.etk");
        const QString to = base + QStringLiteral("/b/Oben.etk");
        QCOMPARE(rebaseLinkedLabels(links, from, to), expected);
        // Saving into the same folder changes nothing.
        QCOMPARE(rebaseLinkedLabels(links, from, base + QStringLiteral("/a/Neu.etk")), links);
        const QString absolute = karton + QStringLiteral("=1");
        // An absolute link stays absolute after the move.
        QCOMPARE(rebaseLinkedLabels(absolute, from, to), absolute);
    }

    void errors()
    {
        const QString dir = folder();
        const QString top = writeLabel(dir + QStringLiteral("/Oben.etk"), QStringLiteral("1.etk=1"));
        writeLabel(dir + QStringLiteral("/1.etk"), QStringLiteral("2.etk=1"));
        writeLabel(dir + QStringLiteral("/2.etk"), QStringLiteral("kaputt"));
        LabelPrintJob job;
        QString error;
        // The error names each link on the way down, then the bad line inside 2.etk.
        QVERIFY(!prepareFile(job, top, linkedOptions(), error));
        QCOMPARE(error, QStringLiteral("Verknüpftes Etikett 1.etk. Verknüpftes Etikett 2.etk. Ungültiger "
                                       "Gruppendruck-Eintrag: kaputt. Erwartet wird Datei.etk=Menge."));

        // Quantity 0 asks for a typed quantity under the link's key.
        writeLabel(top, QStringLiteral("A.etk=1\nB.etk=1"));
        writeLabel(dir + QStringLiteral("/A.etk"));
        writeLabel(dir + QStringLiteral("/B.etk"), QStringLiteral("C.etk=0"));
        writeLabel(dir + QStringLiteral("/C.etk"));
        const QString missing = QStringLiteral("Verknüpftes Etikett B.etk. Verknüpftes Etikett C.etk. "
                                               "Bitte eine Druckmenge für das Folgeetikett 2.1 angeben.");
        LabelPrintOptions options = linkedOptions();
        QVERIFY(!prepareFile(job, top, options, error));
        QCOMPARE(error, missing);
        // A quantity over 10000 counts as not given, so the same message comes back.
        options.linkedQuantities = {{QStringLiteral("2.1"), 10001}};
        QVERIFY(!prepareFile(job, top, options, error));
        QCOMPARE(error, missing);
        options.linkedQuantities = {{QStringLiteral("2.1"), 3}};
        QVERIFY2(prepareFile(job, top, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Oben.etk", "A.etk", "B.etk", "C.etk"}));
        QCOMPARE(job.parts().at(3).count, 3);

        // Without the linked labels the group is not walked at all.
        options.includeLinkedLabels = false;
        options.linkedQuantities.clear();
        QVERIFY2(prepareFile(job, top, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Oben.etk"}));
    }

    // Every set repeats the group; a linked label starts on its own page
    // with one copy per label.
    void partsOfTheJob()
    {
        const QString dir = folder();
        EtkDocument top = gridLabel(2, 1);
        top.objects = {textObject(QStringLiteral("oben")), repeatedShape()};
        top.printSettings->linkedLabels = QStringLiteral("Karton.etk=1");
        const QString topPath = writeLabel(dir + QStringLiteral("/Oben.etk"), top);
        EtkDocument karton = gridLabel(2, 1);
        karton.objects = {textObject(QStringLiteral("karton")), repeatedShape()};
        writeLabel(dir + QStringLiteral("/Karton.etk"), karton);

        LabelPrintOptions options = linkedOptions();
        options.labelSets = 2;
        // Three copies of the top label fill one page of two cells and a second of one; the linked
        // label gets a single copy on a page of its own.
        options.copiesPerLabel = 3;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(top, topPath, options, error), qPrintable(error));
        QCOMPARE(partNames(job), QStringList({"Oben.etk", "Karton.etk", "Oben.etk", "Karton.etk"}));
        // Per set the pages are 2+1 cells for Oben.etk and 1 for Karton.etk, and the second set
        // repeats that.
        QCOMPARE(cellsPerPage(job), QList<int>({2, 1, 1, 2, 1, 1}));
        QList<qint64> parts;
        for (const LabelPrintJob::Page& page : job.pages())
            parts.append(page.part);
        // Each page points at its part: parts 0 and 2 span two pages each, parts 1 and 3 one.
        QCOMPARE(parts, QList<qint64>({0, 0, 1, 2, 2, 3}));
    }

    // A label that places nothing walks no links.
    void noCellsNoLinks()
    {
        const QString dir = folder();
        writeLabel(dir + QStringLiteral("/Karton.etk"));
        EtkDocument top = groupLabel(QStringLiteral("Karton.etk=0"), {fieldObject(QStringLiteral("Name"))});
        // The serial just used for the folder keeps this table name unique.
        top.database = sqliteTable(m_dir, QStringLiteral("artikel%1").arg(m_serial), "Name;Menge\nA;0\n",
                                   {QStringLiteral("Name"), QStringLiteral("Menge")});
        top.printSettings->databasePrintMode = 2;
        top.printSettings->quantityField = QStringLiteral("Menge");
        LabelPrintOptions options = linkedOptions();
        options.useDatabase = true;
        // The only record asks for quantity 0, so the top label places no cell.
        options.records = {{1, {{QStringLiteral("Name"), QStringLiteral("A")}, {QStringLiteral("Menge"), 0}}}};
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(top, dir + QStringLiteral("/Oben.etk"), options, error));
        // The error is about the empty job; Karton.etk's zero quantity, which would need a typed
        // value, is never reached.
        QCOMPARE(error, QStringLiteral("Der Druckauftrag enthält keine Etiketten mit positiver Menge."));

        // With one cell placed the link is walked, and its missing quantity for key "1" now fails
        // the prepare.
        options.records.first().values.insert(QStringLiteral("Menge"), 1);
        QVERIFY(!job.prepare(top, dir + QStringLiteral("/Oben.etk"), options, error));
        QCOMPARE(error, QStringLiteral("Verknüpftes Etikett Karton.etk. Bitte eine Druckmenge für das "
                                       "Folgeetikett 1 angeben."));
    }

    // A preview on one thread and a print on another keep their own notes.
    void skippedNotesPerThread()
    {
        const QString dir = folder();
        const EtkDocument top = groupLabel(QStringLiteral("Fehlt.etk=1"));
        const QString topPath = dir + QStringLiteral("/Oben.etk");
        QList<LinkedLabelInputSection> sections;
        QString error;
        // Collecting input sections on this thread notes Fehlt.etk as skipped, which
        // skippedLinkedLabels then reports.
        QVERIFY(linkedLabelInputSections(top, topPath, QString(), sections, error));
        const QStringList mine = skippedLinkedLabels();
        QCOMPARE(mine.size(), 1);

        LabelPrintJob job;
        bool prepared = false;
        QString jobError;
        std::thread worker([&] {
            // The worker prepares a group with a different missing file on its own thread.
            prepared = job.prepare(groupLabel(QStringLiteral("Anders.etk=1")), topPath, linkedOptions(), jobError);
        });
        worker.join();
        QVERIFY2(prepared, qPrintable(jobError));
        // The job's notes hold only the worker's skipped file.
        QCOMPARE(job.notes(), QStringList({QStringLiteral("Verknüpftes Etikett konnte nicht geöffnet werden. %1")
                                               .arg(dir + QStringLiteral("/Anders.etk"))}));
        // The worker's preparation leaves this thread's skipped list as it was.
        QCOMPARE(skippedLinkedLabels(), mine);
    }
};

MARVOLECT_TEST_MAIN(TestLinkedLabels)
#include "tst_linked_labels.moc"
