#pragma once
// A page of a PDF file as Poppler draws it (pdftoppm), for tests that look
// at what a written PDF shows.

#include "run_program.h"

#include <QImage>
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

} // namespace marvolect::testing
