// SQL scripts of the SQLite workbench: a table of 10^4, 10^5 and 10^6 rows
// as sqlite3's .dump writes it (PRAGMA line, BEGIN TRANSACTION, one INSERT
// per row, COMMIT) run through runSqliteMaintenance into a fresh database.
// Prints one line per size with wall time, CPU time, peak memory and the
// time per statement, which stays the same from size to size when the run
// grows linearly with the script. `bench_sql_script N…` runs only the
// sizes given (number of rows).

#include "bench_memory.h"
#include "values/SqliteLabelDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace marvolect;

namespace {

QString dumpScript(int rows)
{
    QString script = QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"
                                    "CREATE TABLE Artikel (id INTEGER PRIMARY KEY, Name TEXT, Preis REAL, Lager TEXT);\n");
    script.reserve(qsizetype(rows) * 64);
    for (int i = 1; i <= rows; ++i)
        script += QStringLiteral("INSERT INTO Artikel VALUES(%1,'Gr\u00fcner Apfel %2',%3.5,'Halle %4');\n")
                      .arg(i)
                      .arg(i % 97)
                      .arg(i % 1000)
                      .arg(i % 7);
    script += QStringLiteral("COMMIT;\n");
    script.squeeze();
    return script;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    QTemporaryDir dir;
    for (const int rows : std::as_const(sizes)) {
        const QString db = dir.filePath(QStringLiteral("skript-%1.db").arg(rows));
        QFile::remove(db);
        QString error;
        if (!createSqliteDatabase(db, error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
        const QString script = dumpScript(rows);
        bench::resetPeakResident();
        const double cpu = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        int statements = 0;
        const bool ok = runSqliteMaintenance(db, script, error, &statements);
        const qint64 wall = timer.elapsed();
        const double cpuUsed = cpuSeconds() - cpu;
        std::printf("script of %7d INSERTs (%6.1f MB): %7lld ms, %7.0f ms CPU, %5.0f MB peak, %6.2f us CPU per "
                    "statement  %s %s\n",
                    rows, double(script.toUtf8().size()) / 1e6, static_cast<long long>(wall), cpuUsed * 1000,
                    bench::peakResidentBytes() / 1e6, cpuUsed * 1e6 / std::max(1, statements),
                    ok ? "ok" : "failed:", qPrintable(error));
        std::fflush(stdout);
        QFile::remove(db);
        if (!ok)
            return 1;
    }
    return 0;
}
