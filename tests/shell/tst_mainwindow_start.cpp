// The interactive start: the start files reach the main window as absolute
// file URLs, each good label opens in its own window in the given order, and
// the files that cannot be opened are named in one message.

#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace marvolect;

// Each function opens labels through testing::MainWindow::start and then checks the window's
// startFiles, documents and message. Files are written into temporary folders that QTemporaryDir
// deletes when each function returns.
class MainWindowStartTest : public QObject
{
    Q_OBJECT

    // One window for the functions and rows that can share it (made last,
    // dropped first). The functions about how the program's start names its
    // files come first with windows of their own.
    testing::SharedWindow m_window;

private slots:
    // The expected messages and the ready status are in German, so the program language is set
    // first.
    void initTestCase() { setProgramLanguage(QStringLiteral("de")); }

    void goodFilesOpenInOrderAndTheMissingOneIsNamed()
    {
        QTemporaryDir folder;
        const QString first = testing::writeLabel(folder.filePath(QStringLiteral("erstes.etk")), 80, 40);
        const QString missing = folder.filePath(QStringLiteral("fehlt.etk"));
        const QString last = testing::writeLabel(folder.filePath(QStringLiteral("letztes.etk")), 60, 30);
        // A window of its own, since this function changes the current folder around the start.
        testing::MainWindow main;
        // A relative name is taken from the current folder.
        const QString previous = QDir::currentPath();
        // The folder is restored right after start and before QVERIFY, so a failing check does not
        // leave later functions resolving names against this temporary folder.
        QDir::setCurrent(folder.path());
        const bool started = main.start({first, QStringLiteral("fehlt.etk"), QStringLiteral("letztes.etk")});
        QDir::setCurrent(previous);
        QVERIFY(started);

        // All three names arrive, the missing one too, as absolute file URLs: "fehlt.etk" becomes
        // the file URL of the folder's fehlt.etk.
        const QVariantList startFiles = main.property("startFiles").toList();
        QCOMPARE(startFiles.size(), 3);
        QCOMPARE(startFiles.at(1).toUrl(), QUrl::fromLocalFile(missing));
        QCOMPARE(startFiles.at(2).toUrl(), QUrl::fromLocalFile(last));

        // Only the two existing labels open, each titled by its file name without the .etk suffix,
        // and the last one opened is active.
        const QList<QQuickItem*> documents = main.documents();
        QCOMPARE(documents.size(), 2);
        QCOMPARE(documents.at(0)->property("title").toString(), QStringLiteral("erstes"));
        QCOMPARE(documents.at(1)->property("title").toString(), QStringLiteral("letztes"));
        QCOMPARE(main.activeDocument(), documents.at(1));
        const QString message = main.message();
        // The message starts with the file name in German quotation marks and is a single line
        // because only one file failed. The same text is the window's operationError.
        QVERIFY2(message.startsWith(QStringLiteral("„fehlt.etk“: ")), qPrintable(message));
        QCOMPARE(message.count(u'\n'), 0);
        QCOMPARE(main.property("operationError").toString(), message);
    }

    void namesWithHashBlankAndUmlautOpen()
    {
        QTemporaryDir folder;
        // The name has a hash, blanks, a percent sign and umlauts, characters that URL conversion
        // can change. The editor's source URL must give back the exact path.
        const QString path = testing::writeLabel(folder.filePath(QStringLiteral("Preis #1 100% Größe.etk")));
        testing::MainWindow main;
        QVERIFY(main.start({path}));
        QCOMPARE(main.message(), QString());
        QCOMPARE(main.documents().size(), 1);
        QCOMPARE(main.activeDocument()->property("title").toString(), QStringLiteral("Preis #1 100% Größe"));
        QCOMPARE(main.editor()->sourceUrl().toLocalFile(), path);
    }

    void noArgumentsGiveNoStartFiles()
    {
        testing::MainWindow& main = m_window.get();
        QVERIFY(main.start({}));
        // Without names there are no start files, yet startupReady is set, no document opens, and
        // the empty workspace shows the status "Bereit".
        QCOMPARE(main.property("startFiles").toList().size(), 0);
        QVERIFY(main.property("startupReady").toBool());
        QCOMPARE(main.documents().size(), 0);
        QVERIFY(main.item(QStringLiteral("workspaceEmpty"))->isVisible());
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Bereit"));
    }

    void unusableFilesGiveOneMessage()
    {
        QTemporaryDir folder;
        const QString good = testing::writeLabel(folder.filePath(QStringLiteral("gut.etk")));
        // A folder, a named pipe, a plain text file and an oversize file all carry the .etk
        // suffix, so only their kind or contents can make them fail.
        const QString subfolder = folder.filePath(QStringLiteral("ordner.etk"));
        QVERIFY(QDir().mkpath(subfolder));
        const QString fifo = folder.filePath(QStringLiteral("rohr.etk"));
        // Nothing writes to this pipe, and opening a FIFO for reading waits for a writer, so the
        // start must still finish with it in the list.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString text = folder.filePath(QStringLiteral("text.etk"));
        QFile plain(text);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("kein Etikett");
        plain.close();
        const QString huge = folder.filePath(QStringLiteral("riesig.etk"));
        QFile big(huge);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(129LL * 1024 * 1024)); // sparse, beyond the reader's limit
        big.close();

        testing::MainWindow& main = m_window.get();
        // The good label sits in the middle of the list. The four failures come in one message,
        // one line each, in the order given.
        QVERIFY(main.start({subfolder, fifo, good, text, huge}));
        QCOMPARE(main.documents().size(), 1);
        const QStringList lines = main.message().split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("„ordner.etk“: ")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("„rohr.etk“: ")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("„text.etk“: ")));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("„riesig.etk“: ")));
    }

    void sampleLabelOpens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Bereit");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Ready");
    }
    void sampleLabelOpens()
    {
        QFETCH(QString, language);
        QFETCH(QString, status);
        setProgramLanguage(language);
        // The scope guard restores German when the function returns, even after a failed check, so
        // later functions still see German texts.
        const auto german = qScopeGuard([] { setProgramLanguage(QStringLiteral("de")); });
        // A window started in another language has one of its own.
        std::unique_ptr<testing::MainWindow> own;
        // Only the German row reuses the shared window. The English row gets a window made after
        // the language switch.
        if (language != QLatin1String("de"))
            own = std::make_unique<testing::MainWindow>();
        testing::MainWindow& main = own ? *own : m_window.get();
        // MARVOLECT_SOURCE_DIR is pasted in front of the literal, so the sample label is read from
        // the source tree.
        QVERIFY(main.start({QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk")}));
        QCOMPARE(main.message(), QString());
        QCOMPARE(main.documents().size(), 1);
        QCOMPARE(main.window()->title(), QStringLiteral("sample — Marvolect Vyx – Qt"));
        QCOMPARE(main.text(QStringLiteral("statusText")), status);
        // A width above 400 shows the editor area was laid out with room rather than left
        // collapsed.
        QVERIFY(main.editor()->width() > 400);
        main.saveForLooking(QStringLiteral("sample-") + language);
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowStartTest)
#include "tst_mainwindow_start.moc"
