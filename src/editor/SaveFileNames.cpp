/*
 * Finds the extensions a save dialog's name filters offer and adds the chosen filter's first
 * extension to a returned path that ends in none of them. filterExtensions reads a filter only
 * from its last "(" on; withFilterExtension tests the name's suffix against every filter.
 */
#include "editor/SaveFileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace marvolect {

QStringList filterExtensions(const QString& nameFilter)
{
    // "*.png" counts only when followed by a space, ")" or the end; "*.tar.gz" and "*.p?g" give
    // nothing, since dots and wildcards are excluded.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s*?\\[\\]().]+)(?=[\\s)]|$)"));
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    QStringList extensions;
    auto matches = pattern.globalMatch(open >= 0 ? nameFilter.mid(open) : nameFilter);
    while (matches.hasNext())
        extensions << matches.next().captured(1);
    return extensions;
}

QString withFilterExtension(const QString& path, const QStringList& nameFilters, const QString& chosenFilter)
{
    const QStringList chosen = filterExtensions(chosenFilter);
    const QString name = QFileInfo(path).fileName();
    if (chosen.isEmpty() || name.isEmpty())
        return path;
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 treats ".profile" as a bare name, so it becomes ".profile.etk".
    if (dot > 0) {
        const QString suffix = name.mid(dot + 1);
        // The suffix may match any offered filter in any case: "Lager 1.5" has suffix "5", which
        // none offers, so ".etk" is added.
        for (const QString& filter : nameFilters + QStringList{chosenFilter}) {
            if (filterExtensions(filter).contains(suffix, Qt::CaseInsensitive))
                return path;
        }
    }
    return path + u'.' + chosen.first();
}

} // namespace marvolect
