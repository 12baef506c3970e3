#pragma once
// The batch-print workload, shared by its tests and its benchmark: a sheet
// of 3 x 8 labels of 70 x 37 mm on A4 (or a roll label of that size), each
// with a Code 128 and two texts filled from a SQLite table of records, and
// a roll label crowded with such objects.

#include "document/EtkDocument.h"
#include "values/SqliteLabelDatabase.h"

#include <QFile>
#include <QString>

namespace marvolect::testing {

// The Code 128 value of record `number` (1-based).
inline QString recordCode(int number)
{
    return QStringLiteral("MV%1").arg(number, 6, 10, QLatin1Char('0'));
}

// A SQLite file at `path` whose table "Artikel" (Code, Name, Los) holds
// `rows` records, imported from a generated CSV file.
inline bool writeRecordTable(const QString& path, int rows, QString& error)
{
    const QString csvPath = path + QStringLiteral(".csv");
    {
        QFile csv(csvPath);
        if (!csv.open(QIODevice::WriteOnly)) {
            error = csv.errorString();
            return false;
        }
        QByteArray bytes = "Code;Name;Los\n";
        for (int i = 1; i <= rows; ++i) {
            bytes += recordCode(i).toLatin1() + ";Artikel " + QByteArray::number(i) + " – Größe M;Los "
                + QByteArray::number(i % 977) + '\n';
            if (bytes.size() > (1 << 20) || i == rows) {
                if (csv.write(bytes) != bytes.size()) {
                    error = csv.errorString();
                    return false;
                }
                bytes.clear();
            }
        }
    }
    qint64 imported = 0;
    const bool ok = createSqliteDatabase(path, error)
        && importSqliteCsv(path, csvPath, QStringLiteral("Artikel"),
                           {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Los")}, imported, error);
    QFile::remove(csvPath);
    return ok;
}

// The record label on the database at `database`: an A4 sheet filled row
// by row with every object repeated in each cell, or a roll label.
inline EtkDocument recordLabel(const QString& database, bool sheet)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = 70;
    document.labelHeight = 37;
    document.spacingX = document.spacingY = 0;
    document.columns = sheet ? 3 : 1;
    document.rows = sheet ? 8 : 1;
    document.pageWidth = sheet ? 210 : 70;
    document.pageHeight = sheet ? 297 : 37;
    document.sheetDirection = 0;
    document.database.active = true;
    document.database.fileName = database;
    document.database.query = QStringLiteral("SELECT * FROM Artikel");

    EtkObject code;
    code.kind = ObjectKind::Barcode;
    code.barcodeType = 21; // Code 128
    code.barcodeDisplay = 2;
    code.fontFamily = QStringLiteral("Liberation Sans");
    code.dataMode = 3;
    code.databaseField = QStringLiteral("Code");
    code.x = 5;
    code.y = 2;
    code.width = code.storedWidth = 60;
    code.height = code.storedHeight = 18;
    code.repeatOnSheet = sheet;
    document.objects.append(code);
    int line = 0;
    for (const char* field : {"Name", "Los"}) {
        EtkObject text;
        text.kind = ObjectKind::Text;
        text.fontFamily = QStringLiteral("Liberation Sans");
        text.textFitMode = 0;
        text.textHeightMm = 4;
        text.dataMode = 3;
        text.databaseField = QString::fromLatin1(field);
        text.x = 5;
        text.y = 22 + 7 * line++;
        text.width = text.storedWidth = 60;
        text.height = text.storedHeight = 6;
        text.repeatOnSheet = sheet;
        document.objects.append(text);
    }
    return document;
}

// A 100 x 60 mm roll label on the same table with 198 record-bound
// objects: 99 Code 128 of the record's code and 99 texts of its name, in
// small cells of a grid.
inline EtkDocument manyFieldsLabel(const QString& database)
{
    EtkDocument document = recordLabel(database, false);
    document.labelWidth = document.pageWidth = 100;
    document.labelHeight = document.pageHeight = 60;
    const EtkObject code = document.objects.at(0);
    const EtkObject text = document.objects.at(1);
    document.objects.clear();
    for (int i = 0; i < 198; ++i) {
        EtkObject object = i % 2 ? text : code;
        object.x = (i % 11) * 9.0;
        object.y = (i / 11) * 3.3;
        object.width = object.storedWidth = 8.5;
        object.height = object.storedHeight = 3;
        if (object.kind == ObjectKind::Text)
            object.textHeightMm = 1.5;
        document.objects.append(object);
    }
    return document;
}

} // namespace marvolect::testing
