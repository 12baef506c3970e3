#pragma once
// Reading and writing .etk label files of the current family (versions 11
// to 17; written as 16, or 17 with the JSON extension record) and .frm
// format templates. All functions return false with a message on failure and
// leave the caller's document (and an existing file) untouched.

#include "document/EtkDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace marvolect {

bool loadEtk(const QString& path, EtkDocument& doc, QString& error, bool legacyOnly = false);
// As loadEtk, for a file named by the bytes the file system knows it by:
// other programs make names that are not valid UTF-8, and no QString
// stands for those.
bool loadEtkNamed(const QByteArray& nativePath, EtkDocument& doc, QString& error);
// A complete .etk image held in memory (the object clipboard).
bool decodeEtk(const QByteArray& bytes, EtkDocument& doc, QString& error);
bool saveEtk(const QString& path, const EtkDocument& doc, QString& error);
bool encodeEtk(const EtkDocument& doc, QByteArray& bytes, QString& error);

bool loadEtkFormat(const QString& path, EtkDocument& doc, QString& error);
bool saveEtkFormat(const QString& path, const EtkDocument& doc, QString& error);

// Whether the document must be written as version 17.
bool etkNeedsExtendedFormat(const EtkDocument& doc);

namespace etkfile {
// The two workhorses behind the public functions; both throw ParseError.
EtkDocument parse(QByteArrayView bytes, bool legacyOnly);
QByteArray serialize(const EtkDocument& doc);
} // namespace etkfile

} // namespace marvolect
