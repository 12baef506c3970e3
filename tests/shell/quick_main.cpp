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

QUICK_TEST_MAIN_WITH_SETUP(shell_controls, Setup)
#include "quick_main.moc"
