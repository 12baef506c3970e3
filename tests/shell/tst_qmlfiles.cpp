// Every QML file of the program compiles, so a broken dialog shows up
// without anyone opening it; the files in the resources are those of qml/.

#include "shell/QmlStart.h"
#include "testmain.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>

namespace {

// Collects every .qml and .js file under root and its subfolders as a path relative to root,
// sorted so that two trees compare equal whatever order the iterator visits them in; mid drops the
// root's characters, so ":/qml/controls/NumericField.qml" becomes "/controls/NumericField.qml".
QStringList files(const QString& root)
{
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next().mid(root.size()));
    found.sort();
    return found;
}

} // namespace

class QmlFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void resourcesHoldTheSourceFolder()
    {
        const QStringList compiled = files(QStringLiteral(":/qml"));
        QVERIFY(compiled.contains(QStringLiteral("/controls/NumericField.qml")));
        // The same listing taken from the source folder, so a file that is in qml/ but not in the
        // resources, or the other way round, fails here.
        QCOMPARE(compiled, files(QStringLiteral(MARVOLECT_SOURCE_DIR "/qml")));
    }

    void everyFileCompiles_data()
    {
        QTest::addColumn<QString>("file");
        // Only .qml files get a row; .js files are checked by the comparison above but are not
        // compiled on their own.
        for (const QString& file : files(QStringLiteral(":/qml")))
            if (file.endsWith(QLatin1String(".qml")))
                QTest::newRow(qPrintable(file)) << file;
    }

    void everyFileCompiles()
    {
        QFETCH(QString, file);
        // Each row gets a fresh engine, prepared before any component loads, so no earlier file's
        // loaded types carry over into the next compile.
        QQmlEngine engine;
        marvolect::prepareQmlEngine(engine);
        // PreferSynchronous lets isReady be checked straight away for a qrc URL, and errorString
        // names the failing lines otherwise.
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml") + file), QQmlComponent::PreferSynchronous);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
};

MARVOLECT_TEST_MAIN(QmlFilesTest)
#include "tst_qmlfiles.moc"
