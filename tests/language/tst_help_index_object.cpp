// A keyword index whose top level is an object, not an array: the window
// opens as usual with an empty index.

#include "testmain.h"

#include "language/ProgramHelp.h"
#include "language/Translation.h"

#include <QDialog>
#include <QListWidget>
#include <QTextBrowser>

using namespace marvolect;

// Checks that a keyword index whose top level is an object still lets the help window open, with
// the topic loaded and the index list empty.
class TestHelpIndexObject : public QObject
{
    Q_OBJECT

private slots:
    void indexStaysEmpty()
    {
        setProgramLanguage(QStringLiteral("de"));
        // The index file must exist, so the empty list below comes from its content and not from a
        // missing resource.
        QVERIFY(QFile::exists(QStringLiteral(":/Help/Stichwoerter.json")));
        QCOMPARE(showProgramHelp(nullptr, QStringLiteral("sqlite")), QString());
        QDialog* window = nullptr;
        // Keeps the last top-level widget with this name whether or not it is visible; visibility
        // is checked on the next step.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("programHelpWindow"))
                window = qobject_cast<QDialog*>(widget);
        }
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->findChild<QListWidget*>(QStringLiteral("helpIndex"))->count(), 0);
        // The language is German, so the German start page is loaded, with the requested topic as
        // its fragment.
        QCOMPARE(window->findChild<QTextBrowser*>(QStringLiteral("helpArticle"))->source(),
                 QUrl(QStringLiteral("qrc:/Help/MarvolectVyx-Qt.html#sqlite")));
        window->close();
    }
};

MARVOLECT_TEST_MAIN(TestHelpIndexObject)
#include "tst_help_index_object.moc"
