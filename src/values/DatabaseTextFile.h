#pragma once
// Plain-text files that feed label databases: SQL scripts and semicolon-
// separated CSV files, read under a size limit and a fixed encoding rule.

#include <QList>
#include <QString>
#include <QStringList>

namespace marvolect {

// Reads a whole text file (at most 64 MiB) as UTF-8, UTF-16 with its
// byte-order mark, or Windows-1252 when unmarked bytes are no valid UTF-8.
bool readDatabaseTextFile(const QString& path, QString& text, QString& error);

// The header names of a CSV file, for the import dialog.
bool csvFieldNames(const QString& csvPath, QStringList& names, QString& error);

// Module-internal: one parsed CSV file. Record values may point into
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

// Module-internal: parses a file as ';'-separated CSV with a header record.
// With headerOnly the parse stops once the header is complete.
bool readCsvTable(const QString& path, CsvTable& table, QString& error, bool headerOnly);

} // namespace marvolect
