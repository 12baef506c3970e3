// CSV import speed: a 100,000-row, 8-column CSV file imported through
// importSqliteCsv against the sqlite3 shell's own .import of the same file.
// Like is compared with like: a fresh process of this program that imports
// once against a fresh sqlite3 process, each timed from start to exit; the
// import inside a warm process follows for reference. Prints the best of
// three runs of each and the ratios (goal: at most 2 for fresh processes).

#include "values/SqliteLabelDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace marvolect;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 3;

QByteArray csvContent()
{
    QByteArray bytes("Artikel;Bezeichnung;Preis;Menge;EAN;Lager;Datum;Hinweis\n");
    bytes.reserve(12 * 1024 * 1024);
    for (int i = 0; i < kRows; ++i) {
        bytes += "A" + QByteArray::number(100000 + i) + ";";
        bytes += "Gr\xC3\xBCner Apfel Sorte " + QByteArray::number(i % 97) + ";";
        bytes += QByteArray::number(i % 1000) + "," + QByteArray::number(i % 100) + ";";
        bytes += QByteArray::number(i % 50) + ";";
        bytes += "40" + QByteArray::number(1234567890LL + i) + "1;";
        bytes += "Halle " + QByteArray::number(i % 7) + ";";
        bytes += "2026-12-" + QByteArray::number(10 + i % 18) + ";";
        bytes += (i % 10 == 0) ? QByteArray("\"K\xC3\xBChl; trocken\"") : QByteArray("keiner");
        bytes += "\n";
    }
    return bytes;
}

const char* const kImportOnce = "--import-once";

double importOnce(const QString& db, const QString& csv)
{
    QString error;
    if (!createSqliteDatabase(db, error)) {
        std::fprintf(stderr, "create: %s\n", qPrintable(error));
        return -1;
    }
    const QStringList columns = {"Artikel", "Bezeichnung", "Preis", "Menge",
                                 "EAN",     "Lager",       "Datum", "Hinweis"};
    qint64 rows = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = importSqliteCsv(db, csv, QStringLiteral("Artikel"), columns, rows, error);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ok || rows != kRows) {
        std::fprintf(stderr, "import: %s (%lld rows)\n", qPrintable(error), static_cast<long long>(rows));
        return -1;
    }
    return seconds;
}

// Seconds from the start of `program` to its exit.
double processOnce(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// The best of kRuns of `once(run)`; negative when one failed.
template<typename Run>
double bestOf(Run once)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        const double t = once(run);
        if (t < 0)
            return -1;
        best = std::min(best, t);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The child that imports once into a new database: db csv.
    if (argc == 4 && std::strcmp(argv[1], kImportOnce) == 0) {
        QCoreApplication app(argc, argv);
        return importOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) < 0 ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("artikel.csv"));
    {
        QFile file(csv);
        const QByteArray bytes = csvContent();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
            return 1;
        }
        std::printf("CSV file: %d rows, 8 columns, %lld bytes\n", kRows,
                    static_cast<long long>(bytes.size()));
    }
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("sqlite3 shell not found; no ratio\n");
        return 1;
    }

    const QString self = QCoreApplication::applicationFilePath();
    const double fresh = bestOf([&](int run) {
        return processOnce(self, {QString::fromLatin1(kImportOnce),
                                  dir.filePath(QStringLiteral("fresh%1.db").arg(run)), csv});
    });
    // CSV mode with ';' as the separator; .import creates the table from
    // the header line and inserts in one transaction.
    const double theirs = bestOf([&](int run) {
        return processOnce(shell, {QStringLiteral("-csv"), QStringLiteral("-separator"), QStringLiteral(";"),
                                   dir.filePath(QStringLiteral("shell%1.db").arg(run)),
                                   QStringLiteral(".import '%1' Artikel").arg(csv)});
    });
    const double warm = bestOf(
        [&](int run) { return importOnce(dir.filePath(QStringLiteral("warm%1.db").arg(run)), csv); });
    if (fresh < 0 || theirs < 0 || warm < 0)
        return 1;
    std::printf("importSqliteCsv, fresh process: %.3f s (best of %d)\n", fresh, kRuns);
    std::printf("sqlite3 shell .import, process: %.3f s (best of %d)\n", theirs, kRuns);
    std::printf("ratio: %.2f (goal: at most 2.00)\n", fresh / theirs);
    std::printf("importSqliteCsv in a warm process: %.3f s (best of %d), %.2f of sqlite3\n", warm, kRuns,
                warm / theirs);
    return 0;
}
