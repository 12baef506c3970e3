#pragma once
// Module-internal: the parsed CSV file the SQLite import reads, and the
// limits of database text files.

#include "values/DatabaseTextFile.h"

namespace marvolect {

// One parsed CSV file. Record values may point into
// `text` without a copy of their own: use them while a table (or a copy of
// it) holds that text, and never change `text`.
struct CsvTable
{
    QStringList header;
    QList<QStringList> records;
    QString text; // the decoded file
};

inline constexpr qint64 kDatabaseTextFileLimit = qint64(64) * 1024 * 1024;
inline constexpr qsizetype kCsvRecordLimit = 100000;
// A SQLite table holds at most 2000 columns; no label database has wider
// CSV files. The field limit keeps a file of mostly empty fields (each
// costs memory far beyond its one separator byte) from exhausting memory.
inline constexpr qsizetype kCsvColumnLimit = 2000;
inline constexpr qsizetype kCsvFieldLimit = 16000000;

// Parses a file as ';'-separated CSV with a header record.
// With headerOnly the parse stops once the header is complete.
bool readCsvTable(const QString& path, CsvTable& table, QString& error, bool headerOnly);

} // namespace marvolect
