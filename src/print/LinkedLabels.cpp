// Link lines of a print group: reading and resolving them, the job's walk
// over the linked labels, and rewriting the lines when a label moves.

#include "print/LinkedLabels.h"
#include "print/LinkedLabels_p.h"

#include <QDir>

namespace marvolect {

namespace {

// Limits both a link line's quantity and one entered at print.
constexpr int kMaxLinkQuantity = 10000;

// Slashes for backslashes, and enclosing double quotes dropped.
QString normalizedLink(QString link)
{
    // For example, a quoted "C:\x\b.etk" becomes C:/x/b.etk. The size check leaves a lone quote as
    // it is.
    link.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (link.size() > 1 && link.startsWith(QLatin1Char('"')) && link.endsWith(QLatin1Char('"')))
        link = link.mid(1, link.size() - 2);
    return link;
}

// Absolute here, or a drive-letter path of a label made on Windows.
bool absoluteLink(const QString& link)
{
    // "D:/x.etk" counts as absolute even where QDir would call it relative.
    if (link.size() > 2 && link.at(1) == QLatin1Char(':') && link.at(2) == QLatin1Char('/'))
        return true;
    return !QDir::isRelativePath(link);
}

QString labelFolder(const QString& labelPath)
{
    // An unsaved label has no path, so links resolve against the current directory.
    return labelPath.isEmpty() ? QDir::currentPath() : QFileInfo(labelPath).absolutePath();
}

} // namespace

// A relative link joins the label's folder. An absolute link to an existing file is returned as it
// stands. Otherwise the same file name beside the label is used if it exists, else the link
// unchanged.
QString resolveLink(QString link, const QString& labelPath)
{
    link = normalizedLink(std::move(link));
    const QDir base(labelFolder(labelPath));
    if (!absoluteLink(link))
        return base.absoluteFilePath(link);
    if (QFileInfo(link).isFile())
        return link;
    // A group copied from elsewhere keeps working with its files side by side.
    const QString sibling = base.absoluteFilePath(link.mid(link.lastIndexOf(QLatin1Char('/')) + 1));
    return QFileInfo(sibling).isFile() ? sibling : link;
}

// Each non-empty line splits at its last '=', so "a=b.etk=3" names "a=b.etk" with quantity 3.
// Missing or non-.etk files go to `skippedLinkedLabels` and are not an error.
bool readLinks(const QString& text, const QString& labelPath, QList<LinkedLabel>& links, QString& error,
               const LabelPrintControl& control)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        if (cancelled(control, error))
            return false;
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype i = line.lastIndexOf(QLatin1Char('='));
        // A '=' at position 0 would leave no file name.
        bool ok = i >= 1;
        const int quantity = ok ? line.mid(i + 1).trimmed().toInt(&ok, 10) : 0;
        if (!ok || quantity < 0 || quantity > kMaxLinkQuantity) {
            error = tx("Ungültiger Gruppendruck-Eintrag: %1. Erwartet wird Datei.etk=Menge.").arg(line);
            return false;
        }
        const QString path = resolveLink(line.left(i).trimmed(), labelPath);
        const QFileInfo info(path);
        // The suffix is matched regardless of case, so ".ETK" is accepted. Links are stored
        // canonical so that cycle checks compare equal paths.
        if (info.isFile() && info.suffix().compare(QLatin1String("etk"), Qt::CaseInsensitive) == 0)
            links.append(LinkedLabel{info.canonicalFilePath(), quantity});
        else
            skippedLinkedLabels().append(tx("Verknüpftes Etikett konnte nicht geöffnet werden. %1").arg(path));
    }
    return true;
}

bool sameLabelFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// Returns the text unchanged when any input is empty or both label paths share a folder. Only the
// part before the last '=' is rewritten, and the quantity part is kept.
QString rebaseLinkedLabels(const QString& links, const QString& fromLabelPath, const QString& toLabelPath)
{
    if (links.isEmpty() || fromLabelPath.isEmpty() || toLabelPath.isEmpty())
        return links;
    const QDir from(QFileInfo(fromLabelPath).absolutePath());
    const QDir to(QFileInfo(toLabelPath).absolutePath());
    if (from == to)
        return links;
    QStringList lines = links.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const qsizetype i = line.lastIndexOf(QLatin1Char('='));
        if (i < 1)
            continue;
        const QString name = line.left(i).trimmed();
        // Absolute links and malformed lines stay as written.
        if (name.isEmpty() || absoluteLink(normalizedLink(name)))
            continue;
        const QString target = QDir::cleanPath(resolveLink(name, fromLabelPath));
        // Moving /a/l.etk to /a/sub/l.etk turns "b.etk=2" into "../b.etk=2". A line naming no
        // existing file stays as it was.
        if (QFileInfo(target).isFile())
            line = QDir::toNativeSeparators(to.relativeFilePath(target)) + line.mid(i);
    }
    return lines.join(QLatin1Char('\n'));
}

bool LabelPrintJob::prepareLinkedLabels(Preparation& state, const EtkDocument& document, const QString& path,
                                        const QString& key)
{
    // A link quantity of 0 is taken from the options under the link's key, such as "1.2". That
    // value must also lie within 1..10000.
    const auto visit = [this, &state](const EtkDocument& linked, const LinkedLabel& link, const QString& linkKey) {
        int quantity = link.quantity;
        if (quantity < 1)
            quantity = state.options.linkedQuantities.value(linkKey, 0);
        if (quantity < 1 || quantity > kMaxLinkQuantity) {
            state.error = tx("Bitte eine Druckmenge für das Folgeetikett %1 angeben.").arg(linkKey);
            return false;
        }
        return prepareLabelFile(state, linked, link.path, quantity, linkKey);
    };
    // `state.chain` carries the ancestor labels, so a cycle or too deep a nesting is refused.
    return visitLinkedLabels(document, path, key, state.chain, state.error, visit, state.control);
}

} // namespace marvolect
