// Writes label files for the label fuzzers' corpora:  seed-labels FOLDER
// The tests' predecessor files (versions 6, 10 and 11), the current layout
// with every record kind, and a fitted text of one long word.

#include "etklegacy_fixtures.h"

#include "document/EtkFile.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    marvolect::EtkDocument longWord = marvolect::newEtkDocument();
    marvolect::EtkObject text;
    text.kind = marvolect::ObjectKind::Text;
    text.x = text.y = 2;
    text.width = text.storedWidth = 20;
    text.height = text.storedHeight = 5;
    text.textFitMode = 0;
    text.textHeightMm = 3;
    text.text = QString(20000, u'x');
    longWord.objects = {text};
    QByteArray longWordBytes;
    QString error;
    if (!marvolect::encodeEtk(longWord, longWordBytes, error))
        return 1;

    QList<std::pair<QString, QByteArray>> seeds{{QStringLiteral("long-word.etk"), longWordBytes}};
    for (int version : {6, 10, 11})
        seeds.append({QStringLiteral("old-v%1.etk").arg(version), legacyfix::everyKind(version).bytes()});
    for (int version : {11, 13, 14, 16, 17})
        seeds.append({QStringLiteral("all-records-v%1.etk").arg(version), etkfix::allRecordsLabel(version)});
    for (const auto& [name, bytes] : seeds) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
