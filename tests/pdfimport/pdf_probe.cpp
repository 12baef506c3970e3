// Asks pdfPageCount twice for the file given first, then (when a second path
// is given) copies that library beside itself as libpdfium.so and asks a third
// time. One line per call: the count, a tab and the error text.

#include "pdfimport/PdfRuntime.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QTextStream out(stdout);
    const auto ask = [&] {
        QString error;
        const int count = marvolect::pdfPageCount(args.at(1), error);
        out << count << '\t' << error << '\n';
        out.flush();
    };
    ask();
    ask();
    if (args.size() > 2) {
        if (!QFile::copy(args.at(2), QCoreApplication::applicationDirPath() + QStringLiteral("/libpdfium.so")))
            return 3;
        ask();
    }
    return 0;
}
