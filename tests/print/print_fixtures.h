#pragma once
// Labels, SQLite files and variable folders built in code for the print
// preparation tests, and probes of a prepared job.

#include "document/EtkDocument.h"
#include "print/LabelPrint.h"
#include "render/LabelRenderer.h"
#include "values/SqliteLabelDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace marvolect::testing {

// A label of 40 x 20 mm cells in a grid of columns x rows without gaps.
inline EtkDocument gridLabel(int columns = 1, int rows = 1)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = 40;
    document.labelHeight = 20;
    document.spacingX = document.spacingY = 0;
    document.columns = columns;
    document.rows = rows;
    document.pageWidth = 40 * columns;
    document.pageHeight = 20 * rows;
    return document;
}

inline EtkObject textObject(const QString& text, int dataMode = 0)
{
    EtkObject object;
    object.kind = ObjectKind::Text;
    object.width = object.storedWidth = 30;
    object.height = object.storedHeight = 10;
    object.text = text;
    object.dataMode = dataMode;
    return object;
}

// A counter over the whole text.
inline EtkObject counterObject(const QString& start, int step = 1, int repeat = 1)
{
    EtkObject object = textObject(start, 1);
    object.counter = EtkCounter{0, 1, step, repeat, false};
    return object;
}

inline EtkObject globalObject(EtkObject object, const QString& name)
{
    object.global = true;
    object.name = name;
    return object;
}

inline EtkObject fieldObject(const QString& column)
{
    EtkObject object = textObject(QString(), 3);
    object.databaseField = column;
    return object;
}

// A graphic whose picture cannot be read: the first label built fails.
inline EtkObject brokenGraphic()
{
    EtkObject graphic;
    graphic.kind = ObjectKind::Graphic;
    graphic.width = graphic.storedWidth = graphic.height = graphic.storedHeight = 10;
    graphic.imageData = QByteArray("no picture");
    return graphic;
}

// A shape printed in every cell: it turns a sheet into sheet mode.
inline EtkObject repeatedShape()
{
    EtkObject object;
    object.kind = ObjectKind::Shape;
    object.width = object.storedWidth = 5;
    object.height = object.storedHeight = 5;
    object.repeatOnSheet = true;
    return object;
}

inline int rendererCount(const LabelPrintJob& job)
{
    QSet<const LabelRenderer*> renderers;
    for (const LabelPrintJob::Page& page : job.pages()) {
        for (const LabelPrintJob::Cell& cell : page.cells)
            renderers.insert(cell.renderer.get());
    }
    return static_cast<int>(renderers.size());
}

// The printed text of object `index` in every cell, in output order.
inline QStringList cellTexts(const LabelPrintJob& job, qint64 index)
{
    QStringList texts;
    for (const LabelPrintJob::Page& page : job.pages()) {
        for (const LabelPrintJob::Cell& cell : page.cells)
            texts.append(cell.renderer->objectText(index));
    }
    return texts;
}

inline QList<int> cellsPerPage(const LabelPrintJob& job)
{
    QList<int> counts;
    for (const LabelPrintJob::Page& page : job.pages())
        counts.append(static_cast<int>(page.cells.size()));
    return counts;
}

// A SQLite file with one table "Artikel" from CSV text (";" separated,
// first line the column names); the label's database settings point to it.
inline EtkDatabaseSettings sqliteTable(const QTemporaryDir& dir, const QString& name, const QByteArray& csv,
                                       const QStringList& columns)
{
    const QString database = dir.filePath(name + QStringLiteral(".db"));
    const QString source = dir.filePath(name + QStringLiteral(".csv"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        qFatal("cannot write %s", qPrintable(source));
    file.close();
    QString error;
    qint64 rows = 0;
    if (!createSqliteDatabase(database, error)
        || !importSqliteCsv(database, source, QStringLiteral("Artikel"), columns, rows, error))
        qFatal("database: %s", qPrintable(error));
    EtkDatabaseSettings settings;
    settings.active = true;
    settings.fileName = database;
    settings.query = QStringLiteral("SELECT * FROM Artikel");
    return settings;
}

// "pages × width x height" (points) of a PDF, as pdfinfo reads it.
inline QString pdfSummary(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("pdfinfo failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out).captured(1) + QStringLiteral(" × ")
        + QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+ x [\\d.]+) pts")).match(out).captured(1);
}

} // namespace marvolect::testing
