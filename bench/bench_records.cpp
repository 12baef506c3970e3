// Record browsing on a label with 100,000 records: loading them through
// loadDatabaseRecords, sorting by a text and by a number-like column, a
// search that matches only the last record and reading 30 rows of values.
// Prints milliseconds for each step.

#include "editor/LabelView.h"
#include "values/DatabaseTextFile.h"
#include "values/SqliteLabelDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace marvolect;

namespace {

constexpr int kRows = 100000;

// Names in a shuffled order, numbers as text with varying lengths.
QByteArray csvContent()
{
    QByteArray bytes("Nr;Name;Menge\n");
    for (int i = 0; i < kRows; ++i) {
        // Because 7919 shares no factor with 100000, i * 7919 % kRows visits every value from 0 to
        // 99999 exactly once. The names are therefore unique but unsorted. For example, i = 1
        // gives "Artikel 7919" with Menge 2919, and i = 2 gives "Artikel 15838" with Menge 838.
        // The product is taken in 64 bits.
        const int shuffled = int((qint64(i) * 7919) % kRows);
        bytes += QByteArray::number(i + 1) + ";Artikel " + QByteArray::number(shuffled) + ";"
                 + QByteArray::number(shuffled % 5000) + "\n";
    }
    return bytes;
}

template <typename Step>
void measure(const char* name, Step step)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = step();
    // The time includes the check inside the step, and "(failed)" marks a step whose check
    // returned false.
    std::printf("%-40s %8lld ms%s\n", name, static_cast<long long>(timer.elapsed()), ok ? "" : "  (failed)");
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmark run without a display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("records.csv"));
    const QString database = dir.filePath(QStringLiteral("records.db"));
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly) || file.write(csvContent()) < 0)
        return 1;
    file.close();
    QString error;
    qint64 rows = 0;
    if (!createSqliteDatabase(database, error)
        || !importSqliteCsv(database, csv, QStringLiteral("Artikel"), {"Nr", "Name", "Menge"}, rows, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    LabelView view;
    EtkDocument document = newEtkDocument();
    document.database.active = true;
    document.database.driver = QStringLiteral("SQLite");
    document.database.fileName = database;
    document.database.query = QStringLiteral("SELECT Nr, Name, Menge FROM Artikel ORDER BY id");
    if (!view.setDocument(document, QUrl()))
        return 1;

    std::printf("%d records\n", kRows);
    // Loading counts as failed unless every imported row arrived.
    measure("loadDatabaseRecords", [&] { return view.loadDatabaseRecords(false) && view.databaseRecordCount() == kRows; });
    QVariantList order;
    measure("databaseRecordOrder(Name)", [&] {
        order = view.databaseRecordOrder(QStringLiteral("Name"));
        return order.size() == kRows;
    });
    measure("databaseRecordOrder(Menge, descending)", [&] {
        order = view.databaseRecordOrder(QStringLiteral("Menge"), true);
        return order.size() == kRows;
    });
    // The natural order is taken outside measure, so the search time does not include building it.
    const QVariantList natural = view.databaseRecordOrder();
    measure("findDatabaseRecord (last record)", [&] {
        // Nr runs from 1 to kRows, so only the last record matches, and the check expects the call
        // to return kRows.
        return view.findDatabaseRecord(QStringLiteral("Nr"), QString::number(kRows), natural) == kRows;
    });
    measure("databaseRecordValues x 30", [&] {
        int cells = 0;
        for (int i = 0; i < 30; ++i)
            cells += int(view.databaseRecordValues(order.at(i).toInt(), {"Nr", "Name", "Menge"}).size());
        return cells == 90;
    });
    return 0;
}
