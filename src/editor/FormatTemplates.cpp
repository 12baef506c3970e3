// Format templates: the format block of a label as a ".frm" file, read and
// written anywhere the user chooses, and kept by name in a per-user folder.
// Templates travel as page-settings maps; no operation changes the label.

#include "editor/LabelView.h"

#include "document/EtkFile.h"
#include "editor/EditorGeometry.h"
#include "editor/PageSettings.h"
#include "language/Translation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace marvolect {

namespace {

constexpr int kMaxNameLength = 128;

bool validTemplateName(const QString& trimmed)
{
    if (trimmed.isEmpty() || trimmed.size() > kMaxNameLength || trimmed.startsWith(QLatin1Char('.'))
        || trimmed.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : trimmed) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

// The folder of named templates; empty when the system gives no data folder.
QString formatTemplateDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Formatvorlagen");
}

// The file of a named template; empty for an invalid name, no folder or a
// symbolic link (which could point anywhere).
QString namedFormatTemplatePath(const QString& name)
{
    const QString trimmed = name.trimmed();
    const QString folder = formatTemplateDirectory();
    if (!validTemplateName(trimmed) || folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + trimmed + QStringLiteral(".frm");
    return QFileInfo(path).isSymLink() ? QString() : path;
}

QString invalidNameMessage()
{
    return tx("Der Vorlagenname oder der Vorlagenordner ist ungültig.");
}

} // namespace

QStringList LabelView::formatTemplateNames() const
{
    const QString folder = formatTemplateDirectory();
    if (folder.isEmpty())
        return {};
    // "*.frm" in any letter case, which a name filter cannot say on Linux.
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().compare(QLatin1String("frm"), Qt::CaseInsensitive) == 0)
            names.append(entry.completeBaseName());
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QVariantMap LabelView::loadFormatTemplate(const QUrl& source)
{
    if (!source.isLocalFile() || source.toLocalFile().isEmpty()) {
        setStatus(tx("Bitte eine lokale FRM-Vorlage wählen."), true);
        return {};
    }
    const QString path = source.toLocalFile();
    EtkDocument loaded;
    QString error;
    if (!loadEtkFormat(path, loaded, error)) {
        setStatus(error.isEmpty() ? tx("Bitte eine lokale FRM-Vorlage wählen.") : error, true);
        return {};
    }
    if (loaded.formatName.isEmpty())
        loaded.formatName = QFileInfo(path).completeBaseName();
    // Shown in the label's orientation; applying the map turns the label to
    // the template's own rotation.
    const int ownRotation = loaded.rotation;
    const int labelRotation = documentOpen() ? m_currentState.document.rotation : 0;
    const int turn = ((labelRotation - ownRotation) % 360 + 360) % 360;
    rotatePageLayout(loaded, labelRotation,
                     rotationTransform(QRectF(0, 0, loaded.pageWidth, loaded.pageHeight), turn));
    QVariantMap map = pageProperties(loaded);
    map.insert(QStringLiteral("rotation"), ownRotation);
    return map;
}

QVariantMap LabelView::loadNamedFormatTemplate(const QString& name)
{
    const QString path = namedFormatTemplatePath(name);
    return path.isEmpty() ? QVariantMap() : loadFormatTemplate(QUrl::fromLocalFile(path));
}

bool LabelView::saveFormatTemplate(const QUrl& destination, const QVariantMap& properties)
{
    const QString path = destination.isLocalFile() ? destination.toLocalFile() : QString();
    if (path.isEmpty() || QFileInfo(path).suffix().compare(QLatin1String("frm"), Qt::CaseInsensitive) != 0) {
        setStatus(tx("Bitte eine lokale Datei mit der Endung .frm wählen."), true);
        return false;
    }
    // Every page rule holds before anything is written.
    EtkDocument copy = m_currentState.document;
    copy.objects.clear();
    copy.outsideObjects.clear();
    if (!updatePageSettings(copy, properties))
        return false;
    if (copy.formatName.isEmpty())
        copy.formatName = QFileInfo(path).completeBaseName();
    QString error;
    if (!saveEtkFormat(path, copy, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("Formatvorlage gespeichert."), false);
    return true;
}

bool LabelView::saveNamedFormatTemplate(const QString& name, const QVariantMap& properties)
{
    const QString path = namedFormatTemplatePath(name);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        setStatus(invalidNameMessage(), true);
        return false;
    }
    QVariantMap named = properties;
    named.insert(QStringLiteral("formatName"), name.trimmed());
    return saveFormatTemplate(QUrl::fromLocalFile(path), named);
}

bool LabelView::removeNamedFormatTemplate(const QString& name)
{
    const QString path = namedFormatTemplatePath(name);
    if (path.isEmpty() || !QFile::remove(path)) {
        setStatus(tx("Die Formatvorlage konnte nicht entfernt werden."), true);
        return false;
    }
    setStatus(tx("Formatvorlage entfernt."), false);
    return true;
}

} // namespace marvolect
