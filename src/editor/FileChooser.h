#pragma once
// The program's one kind of file chooser: Qt's widget file dialog, in the
// program language, for opening, saving and choosing folders alike. It takes
// typed relative and absolute paths, adds the chosen filter's extension to a
// bare name when saving, accepts on Return and starts in the folder last
// used for its kind of file. QML declares it like Qt Quick's FileDialog.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QFileDialog;

namespace marvolect {

// Sets up a dialog the program's way: Qt's own widgets (the labels apply on
// every desktop), the texts in the program language, the filters, and for
// saving the extension of the filter chosen first and last.
void prepareFileDialog(QFileDialog& dialog, const QString& title, const QStringList& filters, bool save,
                       const QString& suffix);

// The file or folder a finished dialog hands back: for saving with the
// chosen filter's extension added to a bare name; empty when none.
QList<QUrl> fileDialogResult(const QFileDialog& dialog, const QStringList& filters, bool save);

// The folder last used for a kind of file ("labels", "pdf", "graphics",
// "database", …), empty when there is none or it is gone; and remembering
// the folder of a chosen file.
QUrl lastUsedFolder(const QString& purpose);
void rememberUsedFolder(const QString& purpose, const QUrl& fileOrFolder);

// The folder the program was started in, where a chooser starts when neither
// its kind of file nor the label has a folder yet; the home folder once it
// is gone.
QString programStartFolder();

// Whether one of the program's widget choosers (file, folder, font or
// colour) is open. Such a chooser is a window of its own: neither a modal
// QML dialog nor the window's modality hold the main window's keys back
// while it is open, so the main window blocks its commands itself.
class OpenChoosers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static OpenChoosers* instance();
    bool shown() const { return m_count > 0; }

signals:
    void shownChanged();

private:
    friend class ChooserShown;
    OpenChoosers() = default;
    int m_count = 0;
};

// Counts a chooser as open for as long as it lives.
class ChooserShown
{
public:
    ChooserShown();
    ~ChooserShown();
    ChooserShown(const ChooserShown&) = delete;
    ChooserShown& operator=(const ChooserShown&) = delete;
};

class FileChooser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    Q_PROPERTY(int fileMode MEMBER m_fileMode NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters MEMBER m_nameFilters NOTIFY changed)
    Q_PROPERTY(QString defaultSuffix MEMBER m_defaultSuffix NOTIFY changed)
    // Where the chooser starts when no folder of its `purpose` is known yet
    // (the label's own folder, typically).
    Q_PROPERTY(QUrl currentFolder MEMBER m_currentFolder NOTIFY changed)
    // The kind of file, for the folder remembered between choices.
    Q_PROPERTY(QString purpose MEMBER m_purpose NOTIFY changed)
    // For saving: the name proposed in the name field.
    Q_PROPERTY(QString proposedName MEMBER m_proposedName NOTIFY changed)
    Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY selectionChanged)
    Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY selectionChanged)
    Q_PROPERTY(QUrl selectedFolder READ selectedFile NOTIFY selectionChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    // The values of Qt Quick's FileDialog.fileMode, plus a folder mode.
    enum Mode { OpenFile = 0, OpenFiles = 1, SaveFile = 2, Folder = 3 };
    Q_ENUM(Mode)

    explicit FileChooser(QObject* parent = nullptr);
    ~FileChooser() override;

    QUrl selectedFile() const { return m_selected.value(0); }
    QList<QUrl> selectedFiles() const { return m_selected; }
    bool visible() const;

    // The folder the chooser opens in: the last one of its purpose, else
    // `currentFolder`, else the folder the program was started in.
    QString startFolder() const;

    // Shows the chooser and returns at once; `accepted` or `rejected`
    // follows when the user is done.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void changed();
    void selectionChanged();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    void finish(int result);

    QString m_title;
    int m_fileMode = OpenFile;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    QUrl m_currentFolder;
    QString m_purpose;
    QString m_proposedName;
    QList<QUrl> m_selected;
    QPointer<QFileDialog> m_dialog;
    std::unique_ptr<ChooserShown> m_shown;
};

} // namespace marvolect
