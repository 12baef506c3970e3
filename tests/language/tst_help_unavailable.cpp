// Where the help window cannot be shown, the call says so and opens nothing:
// built without help pages, or (MARVOLECT_GUI_ONLY) with pages but in a
// program whose application object is no widget application.

#include "testmain.h"

#include "language/ProgramHelp.h"
#include "language/Translation.h"

#include <QGuiApplication>

#include <cstdio>

using namespace marvolect;

namespace {

const QString kUnavailable = QStringLiteral("Die integrierte Programmhilfe ist nicht verfügbar.");

bool check(bool ok, const char* what)
{
    if (!ok)
        qCritical("FAIL: %s", what);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    testing::isolateEnvironment();
#ifdef MARVOLECT_GUI_ONLY
    QGuiApplication app(argc, argv);
    const bool pages = QFile::exists(QStringLiteral(":/Help/MarvolectVyx-Qt.html"));
#else
    QApplication app(argc, argv);
    const bool pages = !QFile::exists(QStringLiteral(":/Help/MarvolectVyx-Qt.html"));
#endif
    setProgramLanguage(QStringLiteral("de"));
    bool ok = check(pages, "the help pages are linked in as this test expects");
    for (const QString& topic : {QString(), QStringLiteral("sqlite")})
        ok = check(showProgramHelp(nullptr, topic) == kUnavailable, "the call returns the message") && ok;
    ok = check(QGuiApplication::topLevelWindows().isEmpty(), "no window opens") && ok;
    setProgramLanguage(QStringLiteral("en"));
    ok = check(showProgramHelp(nullptr, QString()) == QStringLiteral("The built-in program help is not available."),
               "the message follows the program language") && ok;
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
