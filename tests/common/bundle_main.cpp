// The entry point of a folder's tests linked into one program: the first
// argument names the test (its file's name without ".cpp"), the rest go to
// QtTest. `program --list` names the tests it holds.
#include "testmain.h"

#include <cstdio>
#include <cstring>

namespace {

QByteArray testName(const char* file)
{
    QByteArray name(file);
    name = name.mid(name.lastIndexOf('/') + 1);
    if (name.endsWith(".cpp"))
        name.chop(4);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    using marvolect::testing::bundledTests;
    const QByteArray wanted = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    for (const auto& test : bundledTests()) {
        if (testName(test.file) == wanted) {
            // The test sees the program's name and its own options only.
            argv[1] = argv[0];
            return test.run(argc - 1, argv + 1);
        }
    }
    const bool listing = wanted == "--list";
    FILE* out = listing ? stdout : stderr;
    if (!listing)
        std::fprintf(out, "usage: %s TEST [QtTest options]\nTEST is one of:\n", argv[0]);
    for (const auto& test : bundledTests())
        std::fprintf(out, "%s\n", testName(test.file).constData());
    return listing ? 0 : 2;
}
