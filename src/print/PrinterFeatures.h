#pragma once
// Adjustable driver features (darkness, speed, media type, ...) of a
// printer, listed and changed in a driver-neutral form: a feature's key is
// its expanded name ("{namespace}local"), a numeric parameter's key has '#'
// in front, and its values are what a print ticket names.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace marvolect {

struct PrinterFeature
{
    QString key;
    QString name;       // display name
    QStringList values; // as written into a ticket
    QStringList labels; // display texts, parallel to values
    QString current;    // the value in effect, empty when the driver names none
};

// The printer's features for these driver settings; without `all` only
// those a label printer is adjusted by. Empty for an unknown printer or one
// without driver options.
QList<PrinterFeature> printerFeatures(const QString& name, const QByteArray& settings, bool all);

// Sets one feature to one of its values; on success `settings` becomes the
// new driver settings, which are also stored for the printer, and `error`
// is empty. On failure both stay unchanged and `error` says why.
bool setPrinterFeature(const QString& name, QByteArray& settings, const QString& key, const QString& value,
                       QString& error);

} // namespace marvolect
