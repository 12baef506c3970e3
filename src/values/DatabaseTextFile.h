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

} // namespace marvolect
