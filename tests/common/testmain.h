#pragma once
// Test entry point: every test process runs offscreen with its own empty
// settings, data, cache and runtime folders, so no test touches a user's files.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace marvolect::testing {

inline QTemporaryDir& isolatedHome()
{
    static QTemporaryDir dir;
    return dir;
}

inline void isolateEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A child test process (started by a test) keeps its parent's folders.
    if (qEnvironmentVariableIsSet("MARVOLECT_TEST_ISOLATED"))
        return;
    QTemporaryDir& home = isolatedHome();
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("MARVOLECT_TEST_ISOLATED", "1");
}

// A folder's tests are linked into one program (tests/common/bundle_main.cpp
// picks one by its file's name): compiled together, they share the parsing of
// Qt's and the fixtures' headers, most of each test file's compile time. Each
// test still runs in a process of its own.
using TestEntry = int (*)(int argc, char** argv);

struct BundledTest {
    const char* file;
    TestEntry run;
};

inline QList<BundledTest>& bundledTests()
{
    static QList<BundledTest> tests;
    return tests;
}

inline bool bundleTest(const char* file, TestEntry run)
{
    bundledTests().append({file, run});
    return true;
}

} // namespace marvolect::testing

// Like QTEST_MAIN, after isolating the process's folders.
#define MARVOLECT_TEST_MAIN(TestObject) MARVOLECT_TEST_MAIN_PREPARED(TestObject, (void)0)

#define MARVOLECT_TEST_BODY(TestObject, prepare)                         \
    {                                                                    \
        marvolect::testing::isolateEnvironment();                        \
        prepare;                                                         \
        QApplication app(argc, argv);                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                         \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }

// The same, running `prepare` (one statement) before the application object exists.
#ifdef MARVOLECT_TEST_BUNDLE
#define MARVOLECT_TEST_MAIN_PREPARED(TestObject, prepare)                               \
    static int marvolectRun##TestObject(int argc, char** argv)                         \
        MARVOLECT_TEST_BODY(TestObject, prepare)                                        \
    [[maybe_unused]] static const bool marvolectBundled##TestObject =                  \
        marvolect::testing::bundleTest(__FILE__, marvolectRun##TestObject);
#else
#define MARVOLECT_TEST_MAIN_PREPARED(TestObject, prepare) \
    int main(int argc, char** argv)                       \
        MARVOLECT_TEST_BODY(TestObject, prepare)
#endif
