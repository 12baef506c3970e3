// CSV import speed: a 100,000-row, 8-column CSV file imported through
// importSqliteCsv against the sqlite3 shell's own .import of the same file.
// Prints the best of three runs of each and their ratio (goal: at most 2).

#include "values/SqliteLabelDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

double importOnce(const QTemporaryDir& dir, const QString& csv, int run)
{
    const QString db = dir.filePath(QStringLiteral("marvolect%1.db").arg(run));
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

double shellOnce(const QString& shell, const QTemporaryDir& dir, const QString& csv, int run)
{
    const QString db = dir.filePath(QStringLiteral("shell%1.db").arg(run));
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    // CSV mode with ';' as the separator; .import creates the table from
    // the header line and inserts in one transaction.
    process.start(shell, {QStringLiteral("-csv"), QStringLiteral("-separator"), QStringLiteral(";"), db,
                          QStringLiteral(".import '%1' Artikel").arg(csv)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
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

    double ours = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        const double t = importOnce(dir, csv, run);
        if (t < 0)
            return 1;
        ours = std::min(ours, t);
    }
    std::printf("importSqliteCsv:      %.3f s (best of %d)\n", ours, kRuns);

    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("sqlite3 shell not found; no ratio\n");
        return 1;
    }
    double theirs = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        const double t = shellOnce(shell, dir, csv, run);
        if (t < 0)
            return 1;
        theirs = std::min(theirs, t);
    }
    std::printf("sqlite3 shell .import: %.3f s (best of %d)\n", theirs, kRuns);
    std::printf("ratio: %.2f (goal: at most 2.00)\n", ours / theirs);
    return 0;
}
