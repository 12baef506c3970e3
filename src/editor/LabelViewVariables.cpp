// The view's global-variable folder: where it comes from, keeping views in
// step with the settings, and the variable files the dialogs list, read and
// write. Files go only through the value layer (size limit, no links, lock).

#include "editor/DataSources.h"
#include "editor/EditorSettings.h"
#include "editor/LabelView.h"
#include "language/Translation.h"
#include "values/GlobalVariables.h"

#include <QFileInfo>

namespace marvolect {

namespace {

// The view's global-variable folder comes from the application settings, or else from the VCL
// settings' "GlobalVerzeichnis" entry, and counts only while it names an existing folder.
// setVariableDirectory checks a chosen URL, rebuilds the preview with it, puts the old folder back
// if that fails, and then stores the choice. syncVariableDirectory brings a view in line with the
// stored setting. Reads and writes go through the folder path, which is empty when no local folder
// is set.
const QString kDirectoryKey = QStringLiteral("variables/directory");

// An empty URL means no folder, for an empty path and for one that is not a directory alike.
QUrl existingFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return QUrl::fromLocalFile(path);
}

} // namespace

QUrl configuredVariableDirectory()
{
    QString path = applicationSettings().value(kDirectoryKey).toString();
    // The application's own key wins; the other settings source is asked only when it is empty.
    if (path.isEmpty()) {
        if (const std::unique_ptr<QSettings> vcl = vclSettings())
            path = vcl->value(QStringLiteral("GlobalVerzeichnis")).toString();
    }
    return existingFolder(path);
}

QString LabelView::variableFolderPath() const
{
    return m_variableDirectory.isLocalFile() ? m_variableDirectory.toLocalFile() : QString();
}

bool LabelView::setVariableDirectory(const QUrl& directory)
{
    // Only a folder of this machine: a host part would name a share.
    if (!directory.isEmpty()
        && (!directory.isLocalFile() || !directory.host().isEmpty() || existingFolder(directory.toLocalFile()).isEmpty())) {
        setStatus(tx("Bitte einen vorhandenen lokalen Variablenordner auswählen."), true);
        return false;
    }
    // Kept so that a failing preview leaves the view on its old folder and the settings unchanged.
    const QUrl previous = m_variableDirectory;
    m_variableDirectory = directory;
    if (m_renderer) {
        QString error;
        // Variables resolve from this folder, so the preview is rebuilt while the document stays
        // as it is.
        std::unique_ptr<LabelRenderer> renderer = preparePreview(m_currentState.document, error);
        if (!renderer) {
            m_variableDirectory = previous;
            setStatus(error, true);
            return false;
        }
        m_renderer = std::move(renderer);
        resetDatabasePreview(false);
        setStatus(m_renderer->warnings().join(QLatin1Char('\n')), false);
        update();
    }
    // Clearing the folder stores an empty string.
    applicationSettings().setValue(kDirectoryKey, directory.isEmpty() ? QString() : directory.toLocalFile());
    emit variableDirectoryChanged();
    emit documentChanged();
    emit selectionChanged();
    return true;
}

void LabelView::syncVariableDirectory()
{
    const QUrl configured = configuredVariableDirectory();
    // Equal folders skip the preview rebuild; a rejected folder leaves the view as it was, with
    // the reason in the status.
    if (configured != m_variableDirectory)
        setVariableDirectory(configured);
}

QStringList LabelView::variableFileNames() const
{
    return globalVariableFileNames(variableFolderPath());
}

QVariantMap LabelView::readVariableFile(const QString& name)
{
    QString value, error;
    if (!readGlobalVariable(variableFolderPath(), name, value, error)) {
        setStatus(error, true);
        return {{QStringLiteral("ok"), false}};
    }
    setStatus(tx("Globale Variable „%1“ geladen.").arg(name), false);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}};
}

bool LabelView::writeVariableFile(const QString& name, const QString& value)
{
    QString error;
    if (!writeGlobalVariable(variableFolderPath(), name, value, error)) {
        setStatus(error, true);
        return false;
    }
    // The preview shows the new value.
    if (!setVariableDirectory(m_variableDirectory))
        return false;
    setStatus(tx("Globale Variable „%1“ gespeichert.").arg(name), false);
    return true;
}

} // namespace marvolect
