// Writes the rich EMF and WMF fixtures of the tests as a seed corpus for
// fuzz_metafile:  seed-metafiles FOLDER

#include "metafile_fixtures.h"

using namespace mvtest;

#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::pair<const char*, QByteArray> seeds[] = {
        {"rich.emf", richEmf()},
        {"rich-placeable.wmf", richWmf(true)},
        {"rich-raw.wmf", richWmf(false)},
    };
    for (const auto& [name, bytes] : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
