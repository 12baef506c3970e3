// The QML control tests (tests/shell/qml/tst_*.qml) under QtQuickTest, each
// engine prepared like the program's, in the program language of the locale.

#include "language/Translation.h"
#include "shell/QmlStart.h"
#include "testmain.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { marvolect::testing::isolateEnvironment(); }

public slots:
    void applicationAvailable() { marvolect::applyProgramLanguage(marvolect::programLanguage()); }
    void qmlEngineAvailable(QQmlEngine* engine) { marvolect::prepareQmlEngine(*engine); }
};

// QUICK_TEST_MAIN_WITH_SETUP written out: the macro picks its form by
// QUICK_TEST_SOURCE_DIR where quicktest.h is read, which is in the shared
// precompiled headers, without this program's definition.
int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "shell_controls", QUICK_TEST_SOURCE_DIR, &setup);
}
#include "quick_main.moc"
