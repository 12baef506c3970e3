#pragma once
// A page of a PDF file as Poppler draws it (pdftoppm), for tests that look
// at what a written PDF shows.

#include "run_program.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>

namespace marvolect::testing {

// Page `page` (1-based) of `pdf` at `dpi`, in grey or in colour; a null
// image with pdftoppm's output in `error` when it could not be drawn. The
// PNG is written beside the PDF.
inline QImage renderedPdfPage(const QString& pdf, int page, double dpi, QString& error, bool grey = false)
{
    const QString stem = pdf + QStringLiteral("-seite-%1").arg(page);
    const QString number = QString::number(page);
    QStringList command = {QStringLiteral("pdftoppm"), QStringLiteral("-r"), QString::number(dpi)};
    if (grey)
        command << QStringLiteral("-gray");
    command << QStringLiteral("-png") << QStringLiteral("-singlefile") << QStringLiteral("-f") << number
            << QStringLiteral("-l") << number << pdf << stem;
    if (!runProgram(command, error))
        return {};
    return QImage(stem + QStringLiteral(".png"));
}

// The image objects of `pdf` as pdfimages lists them, by object number:
// their type ("image", "smask", …) and encoding ("jpeg", "image" for a
// lossless one, …), each once however many pages draw it; empty with
// pdfimages' output in `error` when it could not read the file.
inline QMap<int, QString> pdfImageObjects(const QString& pdf, QString& error)
{
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("pdfimages -list %1: %2").arg(pdf, QString::fromLocal8Bit(process.readAllStandardError()));
        return {};
    }
    QMap<int, QString> objects;
    // page num type width height color comp bpc enc interp object ID …,
    // after two lines of heading.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).simplified().split(u' ');
        if (fields.size() > 10)
            objects.insert(fields.at(10).toInt(), fields.at(2) + u' ' + fields.at(8));
    }
    return objects;
}

} // namespace marvolect::testing
