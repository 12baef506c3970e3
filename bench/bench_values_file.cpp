// Values-file reading speed: 4 MiB files read through readValuesFile in
// the tagged form (100,000 variables), as opening tags that are never
// closed, and as NAME=VALUE lines. Prints the best of three runs of each
// in milliseconds and MiB/s (goal: each well under a second).

#include "editor/PrintInputs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace marvolect;

namespace {

constexpr int kRuns = 3;
constexpr int kTaggedVariables = 100000;

// Repeats `unit(i)` while the file stays within the values-file limit.
template <typename Unit>
QByteArray filled(QByteArray bytes, Unit unit, int maxUnits = std::numeric_limits<int>::max())
{
    for (int i = 0; i < maxUnits; ++i) {
        const QByteArray next = unit(i);
        if (bytes.size() + next.size() > kValuesFileLimit)
            break;
        bytes += next;
    }
    return bytes;
}

void measure(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    file.close();
    double best = std::numeric_limits<double>::max();
    qsizetype count = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QVariantMap result = readValuesFile(QUrl::fromLocalFile(path));
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        count = result.value(QStringLiteral("values")).toMap().size();
    }
    const double mib = bytes.size() / (1024.0 * 1024.0);
    std::printf("%-10s %6.2f MiB  %8lld values  %9.1f ms  %8.1f MiB/s\n", name, mib, static_cast<long long>(count),
                best, mib / (best / 1000.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QByteArray tagged = filled(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<werte>\n",
        [](int i) {
            return "<variable name=\"V" + QByteArray::number(i) + "\">" + QByteArray::number(i) + "</variable>\n";
        },
        kTaggedVariables);
    const QByteArray unclosed = filled("<werte>\n", [](int i) {
        return "<variable name=\"V" + QByteArray::number(i) + "\">offen\n";
    });
    const QByteArray lines = filled({}, [](int i) {
        return "Variable" + QByteArray::number(i) + " = Wert " + QByteArray::number(i) + "\r\n";
    });
    measure(dir, "tagged", tagged);
    measure(dir, "unclosed", unclosed);
    measure(dir, "lines", lines);
    return 0;
}
