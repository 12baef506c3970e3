#pragma once
// Label files of print groups, written by the tests into temporary folders.

#include "document/EtkFile.h"
#include "print_fixtures.h"

#include <QDir>
#include <QFileInfo>

namespace marvolect::testing {

// A 40 x 20 mm label with the given objects and link text.
inline EtkDocument groupLabel(const QString& links = {}, const QList<EtkObject>& objects = {textObject("x")})
{
    EtkDocument document = gridLabel();
    document.objects = objects;
    document.printSettings = EtkPrintSettings();
    document.printSettings->linkedLabels = links;
    return document;
}

// Writes `document` to `path`, making its folder; returns the path.
inline QString writeLabel(const QString& path, const EtkDocument& document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!saveEtk(path, document, error))
        qFatal("label %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

inline QString writeLabel(const QString& path, const QString& links = {},
                          const QList<EtkObject>& objects = {textObject("x")})
{
    return writeLabel(path, groupLabel(links, objects));
}

inline QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

inline QStringList partNames(const LabelPrintJob& job)
{
    QStringList names;
    for (const LabelPrintJob::Part& part : job.parts())
        names.append(part.name);
    return names;
}

inline LabelPrintOptions linkedOptions()
{
    LabelPrintOptions options;
    options.includeLinkedLabels = true;
    return options;
}

} // namespace marvolect::testing
