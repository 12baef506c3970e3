#include "editor/FileChooser.h"

#include "editor/BusyWork.h"
#include "editor/EditorSettings.h"
#include "editor/SaveFileNames.h"
#include "language/Translation.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWindow>

#include <algorithm>

namespace marvolect {

namespace {

QString& takenStartFolder()
{
    static QString folder;
    return folder;
}

// Taken with the application object, before anything could change it.
void takeStartFolder()
{
    takenStartFolder() = QDir::currentPath();
}
Q_COREAPP_STARTUP_FUNCTION(takeStartFolder)

// Qt's detail list sizes its columns for English samples ("128.88 GB",
// "mp3Folder", "10/29/81 02:02PM"): German sizes, types and dates were cut,
// and a dialog opened from another took that one's width. The size, type
// and date columns take the room their entries need, in every folder shown,
// the name the rest of the row; the dialog grows (within the screen) until
// names of a good 40 characters fit beside them.
void fitFileColumns(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!list || !model)
        return;
    const QFontMetrics metrics = list->fontMetrics();
    // A size of its own to start with, whatever opened it.
    const QRect screen = (dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen())->availableGeometry();
    dialog.resize(std::min(std::max(dialog.sizeHint().width(), 125 * metrics.averageCharWidth()), screen.width()),
                  std::min(std::max(dialog.sizeHint().height(), 30 * metrics.height()), screen.height()));
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [&dialog, list] {
        const QAbstractItemView* entries = list; // its size hints are public there
        QHeaderView* header = list->header();
        int needed = std::min(entries->sizeHintForColumn(0), 40 * list->fontMetrics().averageCharWidth());
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int width = std::max(header->sectionSizeHint(column), entries->sizeHintForColumn(column));
            header->resizeSection(column, width);
            needed += width;
        }
        const int missing = needed - list->viewport()->width();
        if (missing <= 0 || !dialog.isVisible())
            return;
        const QRect available = dialog.screen()->availableGeometry();
        QRect frame = dialog.geometry();
        frame.setWidth(std::min(frame.width() + missing, available.width()));
        frame.moveLeft(std::max(available.left(), frame.left() - missing / 2));
        if (frame.right() > available.right())
            frame.moveRight(available.right());
        dialog.setGeometry(frame);
    });
}

} // namespace

QString programStartFolder()
{
    const QString folder = takenStartFolder().isEmpty() ? QDir::currentPath() : takenStartFolder();
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void prepareFileDialog(QFileDialog& dialog, const QString& title, const QStringList& filters, bool save,
                       const QString& suffix)
{
    // Qt's own dialog: the labels and the default suffix apply to it on every desktop.
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save && !suffix.isEmpty()) {
        dialog.setDefaultSuffix(suffix);
        // The proposed name's type is the one chosen at first.
        for (const QString& filter : filters) {
            if (filterExtensions(filter).contains(suffix, Qt::CaseInsensitive)) {
                dialog.selectNameFilter(filter);
                break;
            }
        }
    }
    if (save) {
        // A bare name takes the extension of the type chosen last.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            const QStringList extensions = filterExtensions(filter);
            if (!extensions.isEmpty())
                dialog.setDefaultSuffix(extensions.first());
        });
    }
    dialog.setLabelText(QFileDialog::Accept, save ? tx("Speichern") : tx("Öffnen"));
    dialog.setLabelText(QFileDialog::Reject, tx("Abbrechen"));
    dialog.setLabelText(QFileDialog::FileName, tx("Dateiname:"));
    dialog.setLabelText(QFileDialog::FileType, tx("Dateityp:"));
    dialog.setLabelText(QFileDialog::LookIn, tx("Suchen in:"));
    fitFileColumns(dialog);
    // The menu that asked for the dialog would stay on screen under it,
    // greyed, until the dialog ends: it closes first.
    dismissOpenMenus();
}

QList<QUrl> fileDialogResult(const QFileDialog& dialog, const QStringList& filters, bool save)
{
    QList<QUrl> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.append(QUrl::fromLocalFile(save ? withFilterExtension(file, filters, dialog.selectedNameFilter())
                                               : file));
    return chosen;
}

QUrl lastUsedFolder(const QString& purpose)
{
    QString path = applicationSettings().value(QStringLiteral("folders/") + purpose).toString();
    if (purpose == QLatin1String("labels")) {
        if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
            const QString predecessor = vcl->value(QStringLiteral("OpenVerzeichnis")).toString();
            if (!predecessor.isEmpty())
                path = predecessor;
        }
    }
    path = QDir::fromNativeSeparators(path);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return QUrl::fromLocalFile(path);
}

void rememberUsedFolder(const QString& purpose, const QUrl& fileOrFolder)
{
    if (!fileOrFolder.isLocalFile() || purpose.isEmpty())
        return;
    const QFileInfo info(fileOrFolder.toLocalFile());
    const QString folder = QDir::toNativeSeparators(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    applicationSettings().setValue(QStringLiteral("folders/") + purpose, folder);
    if (purpose == QLatin1String("labels")) {
        if (const std::unique_ptr<QSettings> vcl = vclSettings()) {
            vcl->setValue(QStringLiteral("OpenVerzeichnis"), folder);
            vcl->sync();
        }
    }
}

OpenChoosers* OpenChoosers::instance()
{
    // The application's child: it goes with the application, after every window.
    static QPointer<OpenChoosers> choosers;
    if (!choosers) {
        choosers = new OpenChoosers;
        choosers->setParent(QCoreApplication::instance());
    }
    return choosers;
}

ChooserShown::ChooserShown()
{
    OpenChoosers* choosers = OpenChoosers::instance();
    if (++choosers->m_count == 1)
        emit choosers->shownChanged();
}

ChooserShown::~ChooserShown()
{
    OpenChoosers* choosers = OpenChoosers::instance();
    if (--choosers->m_count == 0)
        emit choosers->shownChanged();
}

FileChooser::FileChooser(QObject* parent)
    : QObject(parent)
{
}

FileChooser::~FileChooser()
{
    delete m_dialog.data();
}

bool FileChooser::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

QString FileChooser::startFolder() const
{
    const QUrl last = m_purpose.isEmpty() ? QUrl() : lastUsedFolder(m_purpose);
    if (last.isLocalFile())
        return last.toLocalFile();
    // A file URL stands for its folder.
    if (m_currentFolder.isLocalFile()) {
        const QFileInfo info(m_currentFolder.toLocalFile());
        if (info.isDir())
            return info.absoluteFilePath();
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return programStartFolder();
}

void FileChooser::open()
{
    if (visible())
        return;
    delete m_dialog.data();
    const bool save = m_fileMode == SaveFile;
    auto* dialog = new QFileDialog;
    m_dialog = dialog;
    prepareFileDialog(*dialog, m_title, m_nameFilters, save, m_defaultSuffix);
    switch (m_fileMode) {
    case OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case OpenFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    case Folder:
        // The folder one stands in is chosen with nothing selected, and the
        // dialog's own button makes a new one.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, tx("Auswählen"));
        dialog->setLabelText(QFileDialog::FileName, tx("Ordner:"));
        break;
    }
    dialog->setDirectory(startFolder());
    if (save && !m_proposedName.isEmpty())
        dialog->selectFile(m_proposedName);
    // Over the program's window rather than anywhere on the screen.
    dialog->winId();
    if (QWindow* window = QGuiApplication::focusWindow(); window && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(window);
    connect(dialog, &QDialog::finished, this, &FileChooser::finish);
    m_shown = std::make_unique<ChooserShown>();
    dialog->open();
    emit visibleChanged();
}

void FileChooser::close()
{
    if (visible())
        m_dialog->reject();
}

void FileChooser::finish(int result)
{
    QFileDialog* dialog = m_dialog;
    if (!dialog)
        return;
    dialog->deleteLater();
    m_dialog.clear();
    m_shown.reset();
    emit visibleChanged();
    const QList<QUrl> chosen
        = result == QDialog::Accepted ? fileDialogResult(*dialog, m_nameFilters, m_fileMode == SaveFile) : QList<QUrl>();
    if (chosen.isEmpty()) {
        emit rejected();
        return;
    }
    m_selected = chosen;
    rememberUsedFolder(m_purpose, chosen.first());
    emit selectionChanged();
    emit accepted();
}

} // namespace marvolect
