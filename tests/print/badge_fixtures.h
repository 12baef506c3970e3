#pragma once
// Name badges from a table with a photo column, as users make them: the
// label's own picture is green; Anna's photo lies beside the label under a
// relative name (red), Ben's file is missing, Clara's lies beside the label
// but is damaged (a PNG cut in half, its header intact), and Dora's is named
// by its absolute path (blue).

#include "document/EtkFile.h"
#include "values/SqliteLabelDatabase.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

namespace marvolect::testing {

struct BadgeLabel
{
    QString label;    // the label file
    QString database; // its SQLite file
    QString missing;  // Ben's photo, which does not exist
    QString damaged;  // Clara's photo, beside the label
    QString besideLabel; // Anna's photo, beside the label
};

inline const QColor kBadgeEmbedded(0, 160, 0);
inline const QColor kBadgeRed(255, 0, 0);
inline const QColor kBadgeBlue(0, 0, 255);

// Centre of the photo on the badge, in mm.
inline constexpr double kBadgePhotoX = 15;
inline constexpr double kBadgePhotoY = 15;

inline QByteArray badgePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray badgePhoto(const QColor& colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    return badgePng(image);
}

inline bool writeBadgeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes the badge label `name`.etk, its database and its photos into
// `folder`; false with the reason in `error`.
inline bool writeBadgeLabel(const QString& folder, const QString& name, BadgeLabel& badge, QString& error)
{
    QDir().mkpath(folder + QStringLiteral("/fotos"));
    badge.label = folder + u'/' + name + QStringLiteral(".etk");
    badge.database = folder + u'/' + name + QStringLiteral(".db");
    badge.missing = folder + QStringLiteral("/fotos/fehlt.png");
    badge.damaged = folder + QStringLiteral("/kaputt.png");
    badge.besideLabel = folder + QStringLiteral("/rot.png");
    const QString blue = folder + QStringLiteral("/fotos/blau.png");
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    }
    const QByteArray whole = badgePng(noise);
    const QString csv = folder + u'/' + name + QStringLiteral(".csv");
    const QByteArray rows = "Name;Foto\nAnna;rot.png\nBen;" + QFile::encodeName(badge.missing) + "\nClara;kaputt.png\nDora;"
        + QFile::encodeName(blue) + '\n';
    qint64 imported = 0;
    if (!writeBadgeBytes(badge.besideLabel, badgePhoto(kBadgeRed)) || !writeBadgeBytes(blue, badgePhoto(kBadgeBlue))
        || !writeBadgeBytes(badge.damaged, whole.left(whole.size() / 2)) || !writeBadgeBytes(csv, rows)) {
        error = QStringLiteral("cannot write the badge files");
        return false;
    }
    QFile::remove(badge.database);
    if (!createSqliteDatabase(badge.database, error)
        || !importSqliteCsv(badge.database, csv, QStringLiteral("Personen"), {QStringLiteral("Name"), QStringLiteral("Foto")},
                            imported, error))
        return false;

    EtkDocument document = newEtkDocument();
    document.pageWidth = document.labelWidth = 80;
    document.pageHeight = document.labelHeight = 30;
    EtkObject photo;
    photo.kind = ObjectKind::Graphic;
    photo.number = 1;
    photo.x = kBadgePhotoX - 10;
    photo.y = kBadgePhotoY - 10;
    photo.width = photo.storedWidth = photo.height = photo.storedHeight = 20;
    photo.imageData = badgePhoto(kBadgeEmbedded);
    photo.imageSource = EtkImageSource{EtkValueReference{0, 0, QStringLiteral("Foto")}, false};
    EtkObject person;
    person.kind = ObjectKind::Text;
    person.number = 1;
    person.x = 30;
    person.y = 10;
    person.width = person.storedWidth = 45;
    person.height = person.storedHeight = 10;
    person.fontFamily = QStringLiteral("Arial");
    person.textHeightMm = 6;
    person.text = QStringLiteral("Name");
    person.dataMode = 3;
    person.databaseField = QStringLiteral("Name");
    document.objects = {photo, person};
    document.database.active = true;
    document.database.driver = QStringLiteral("SQLite");
    document.database.fileName = badge.database;
    document.database.query = QStringLiteral("SELECT * FROM Personen");
    return saveEtk(badge.label, document, error);
}

// The warning for a photo at `path` that cannot be used, as the window's
// status and an export name it (a graphic keeps no name in the file: its
// number names it).
inline QString badgePictureWarning(const QString& path)
{
    return QStringLiteral("Das Bild „%1“ für „1“ konnte nicht geladen werden; das eingebettete Bild wird gedruckt.")
        .arg(path);
}

// The same for record `record`, as a print names it.
inline QString badgeWarning(int record, const QString& path)
{
    return QStringLiteral("Datensatz %1. ").arg(record) + badgePictureWarning(path);
}

// What a print of all badges reports: records 2 and 3 print the label's
// picture.
inline QStringList badgeJobNotes(const BadgeLabel& badge)
{
    return {badgeWarning(2, badge.missing), badgeWarning(3, badge.damaged),
            QStringLiteral("Datensätze mit dem eingebetteten statt dem eigenen Bild: 2.")};
}

// Whether a colour painted from one of the badge's plain pictures is `expected`.
inline bool badgeColour(const QColor& shown, const QColor& expected)
{
    return std::abs(shown.red() - expected.red()) < 24 && std::abs(shown.green() - expected.green()) < 24
        && std::abs(shown.blue() - expected.blue()) < 24;
}

} // namespace marvolect::testing
