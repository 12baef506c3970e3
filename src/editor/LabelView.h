#pragma once
// The Qt Quick item that owns one open label: its state and undo history,
// the painted canvas and the view options. One class over several files,
// one section here and one source file per component.

#include "document/EtkDocument.h"
#include "print/LabelPrint.h"
#include "render/LabelRenderer.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWindow>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QHash>
#include <QTransform>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

namespace marvolect {

class LabelPrintTask;
struct PrinterSettingsForm;

class LabelView : public QQuickPaintedItem
{
    Q_OBJECT
    // Item and status (LabelView.cpp)
    Q_PROPERTY(bool documentOpen READ documentOpen NOTIFY documentChanged)
    Q_PROPERTY(QString documentName READ documentName NOTIFY documentChanged)
    Q_PROPERTY(QString details READ details NOTIFY documentChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool error READ error NOTIFY statusChanged)
    Q_PROPERTY(QUrl sourceUrl READ sourceUrl NOTIFY documentChanged)
    Q_PROPERTY(int documentVersion READ documentVersion NOTIFY documentChanged)
    Q_PROPERTY(bool legacyImportPending READ legacyImportPending NOTIFY documentChanged)
    // Document state and history (LabelViewState.cpp)
    Q_PROPERTY(bool dirty READ dirty NOTIFY historyChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoAction READ undoAction NOTIFY historyChanged)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY documentChanged)
    Q_PROPERTY(double pageHeight READ pageHeight NOTIFY documentChanged)
    // Database connection and records (LabelViewDatabase.cpp, LabelViewRecords.cpp)
    Q_PROPERTY(QVariantMap databaseSettings READ databaseSettings NOTIFY documentChanged)
    Q_PROPERTY(QStringList databaseColumns READ databaseColumns NOTIFY databaseChanged)
    Q_PROPERTY(int databaseRecord READ databaseRecord NOTIFY databaseChanged)
    Q_PROPERTY(int databaseRecordCount READ databaseRecordCount NOTIFY databaseChanged)
    Q_PROPERTY(bool databaseLoading READ databaseLoading NOTIFY databaseLoadingChanged)
    // Global variable folder (LabelViewVariables.cpp) and data sources (DataSources.cpp)
    Q_PROPERTY(QUrl variableDirectory READ variableDirectory NOTIFY variableDirectoryChanged)
    Q_PROPERTY(QVariantMap variableSettings READ variableSettings NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList variableSources READ variableSources NOTIFY documentChanged)
    // View options (LabelViewOptions.cpp)
    Q_PROPERTY(bool showFormatFrames READ showFormatFrames WRITE setShowFormatFrames NOTIFY showFormatFramesChanged)
    Q_PROPERTY(bool editingLocked READ editingLocked WRITE setEditingLocked)
    Q_PROPERTY(bool savingLocked MEMBER m_savingLocked)
    Q_PROPERTY(double gridMm READ gridMm WRITE setGridMm NOTIFY gridChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY gridChanged)
    Q_PROPERTY(bool snapToGrid READ snapToGrid WRITE setSnapToGrid NOTIFY gridChanged)
    Q_PROPERTY(bool showPrintableArea READ showPrintableArea WRITE setShowPrintableArea NOTIFY gridChanged)
    Q_PROPERTY(bool rotateAroundCenter READ rotateAroundCenter WRITE setRotateAroundCenter NOTIFY gridChanged)
    // Selection (LabelViewSelection.cpp)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QList<int> selectedIndices READ selectedIndices NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectionArea READ selectionArea NOTIFY selectionChanged)
    Q_PROPERTY(bool freeRotationAvailable READ freeRotationAvailable NOTIFY selectionChanged)
    // Object property maps (ObjectProperties.cpp)
    Q_PROPERTY(QVariantMap selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList objects READ objects NOTIFY documentChanged)
    // Object clipboard (LabelViewClipboard.cpp)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY clipboardChanged)
    Q_PROPERTY(bool canPasteFormat READ canPasteFormat NOTIFY clipboardChanged)
    // Page settings (LabelViewPageSettings.cpp)
    Q_PROPERTY(QVariantMap pageSettings READ pageSettings NOTIFY documentChanged)
    Q_PROPERTY(QVariantMap printSettings READ printSettings NOTIFY documentChanged)
    // Printing (PrintInputs.cpp, LabelViewPrint.cpp)
    Q_PROPERTY(QVariantList variableInputs READ variableInputs NOTIFY documentChanged)
    Q_PROPERTY(bool printing READ printing NOTIFY printingChanged)
    // PDF import (LabelViewExport.cpp)
    Q_PROPERTY(bool pdfImportRunning READ pdfImportRunning NOTIFY pdfImportRunningChanged)

public:
    // ---- Item and status (LabelView.cpp) ----
    explicit LabelView(QQuickItem* parent = nullptr);
    ~LabelView() override;

    void setStatus(const QString& text, bool error);
    // For QML flows whose side work (the default format kept for new
    // labels) must not leave its own message behind.
    Q_INVOKABLE void clearStatus() { setStatus(QString(), false); }
    QString status() const { return m_status; }
    bool error() const { return m_error; }
    bool documentOpen() const { return m_renderer != nullptr; }
    QString documentName() const;
    QString details() const;
    QUrl sourceUrl() const { return m_sourceUrl; }
    int documentVersion() const { return m_documentVersion; }
    bool legacyImportPending() const { return m_legacyImportPending; }
    bool savingLocked() const { return m_savingLocked; }

    // ---- Document state, commit and undo (LabelViewState.cpp) ----
    // One undo snapshot.
    struct State
    {
        EtkDocument document;
        QList<int> selectedIndices; // selection order; the last is the selected index
        qint64 revision = 0;
        std::optional<QPointF> rotationPivot;
        // The change's name as written in the code, translated when shown, so
        // that it follows a switch of the program language.
        const char* actionName = nullptr;
        const char* actionDisambiguation = nullptr;
    };
    static constexpr int kUndoLimit = 40;

    // Every change of the label passes here; `force` only for the write-back
    // after a print.
    bool commit(EtkDocument document, QList<int> selection, bool force = false,
                std::optional<QPointF> rotationPivot = std::nullopt);
    bool setDocument(EtkDocument document, const QUrl& source);
    Q_INVOKABLE bool newDocument();
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();
    // A renderer showing the document as the editor does (with `record`'s
    // pictures when given); null with `error`.
    std::unique_ptr<LabelRenderer> preparePreview(const EtkDocument& document, QString& error,
                                                  const DatabaseRow* record = nullptr,
                                                  QStringList* pictureWarnings = nullptr) const;
    // The document with its variables resolved as the editor shows them,
    // dates at the moment of drawing; pictures that come from `record` or
    // from fields are taken only when the window can draw them, the others
    // named in `pictureWarnings`.
    EtkDocument resolvedForEditor(const EtkDocument& document, const DatabaseRow* record = nullptr,
                                  QStringList* pictureWarnings = nullptr) const;

    const EtkDocument& document() const { return m_currentState.document; }
    const QList<int>& selectedIndices() const { return m_currentState.selectedIndices; }
    const State& currentState() const { return m_currentState; }
    int undoCount() const { return int(m_undoList.size()); }
    int redoCount() const { return int(m_redoList.size()); }
    bool dirty() const;
    bool canUndo() const { return !m_undoList.isEmpty(); }
    bool canRedo() const { return !m_redoList.isEmpty(); }
    QString undoAction() const;
    double pageWidth() const;
    double pageHeight() const;

    // ---- Database connection (LabelViewDatabase.cpp) ----
    QVariantMap databaseSettings() const;
    Q_INVOKABLE bool configureDatabase(const QString& fileName, const QString& query, bool active,
                                       const QVariantMap& options = {});
    Q_INVOKABLE bool removeDatabaseConnection();
    Q_INVOKABLE bool databaseNeedsPassword() const;
    // Keeps the password for the run once it opened the label's connection;
    // false with the login's message otherwise.
    Q_INVOKABLE bool setDatabasePassword(const QString& password);
    Q_INVOKABLE QVariantList databaseDrivers() const;
    Q_INVOKABLE QUrl databaseFileUrl() const;
    Q_INVOKABLE QString sqliteQueryForTable(const QString& table) const;
    Q_INVOKABLE QString databaseQueryForTable(const QString& table, const QString& driver) const;
    // The label file's local path, against which relative SQLite files resolve.
    QString labelFilePath() const;

    // ---- Database preview and records (LabelViewRecords.cpp) ----
    QStringList databaseColumns() const { return m_databaseColumns; }
    int databaseRecord() const { return m_databaseRecord; }
    int databaseRecordCount() const { return int(m_databaseRecords.size()); }
    const QList<QVariantMap>& databaseRecords() const { return m_databaseRecords; }
    // The record order last asked for by the record dialog, which a print follows.
    QString recordSortField() const { return m_recordSortField; }
    bool recordSortDescending() const { return m_recordSortDescending; }
    Q_INVOKABLE QVariantMap previewDatabase(const QString& fileName, const QString& query,
                                            const QVariantMap& options = {}) const;
    Q_INVOKABLE bool loadDatabaseRecords(bool selectFirst = true);
    Q_INVOKABLE bool showDatabaseRecord(int number);
    Q_INVOKABLE bool showSavedValues();
    Q_INVOKABLE QStringList databaseRecordValues(int number, const QStringList& fields) const;
    Q_INVOKABLE int findDatabaseRecord(const QString& field, const QString& prefix, const QVariantList& order) const;
    Q_INVOKABLE QVariantList databaseRecordOrder(const QString& field = QString(), bool descending = false) const;
    Q_INVOKABLE bool setDatabaseVisibleFields(const QStringList& fields);
    // A note for each bound field the loaded query lacks; empty without
    // loaded records.
    Q_INVOKABLE QStringList missingDatabaseFields() const;
    // Back to the document's own values; `clear` drops the loaded records.
    void resetDatabasePreview(bool clear);
    // Whether the rows are being read, or a long SQL script runs, on a
    // worker while the window waits.
    bool databaseLoading() const { return m_databaseLoading; }
    // Ends that work early: what was loaded and shown before stays, and a
    // script changes nothing.
    Q_INVOKABLE void cancelDatabaseLoad();

    // ---- SQLite files, CSV import and SQL files (LabelViewSqlite.cpp) ----
    Q_INVOKABLE bool createSQLiteFile(const QUrl& database);
    Q_INVOKABLE QStringList csvImportFields(const QUrl& csv);
    Q_INVOKABLE bool importDatabaseCsv(const QUrl& database, const QUrl& csv, const QString& table,
                                       const QStringList& fields);
    Q_INVOKABLE bool deleteDatabaseTable(const QUrl& database, const QString& table);
    Q_INVOKABLE bool executeDatabaseMaintenance(const QUrl& database, const QString& statement);
    Q_INVOKABLE QStringList sqliteTables(const QString& fileName, const QVariantMap& options = {});
    // The views among a SQLite file's tables, which the database editor shows but never drops.
    Q_INVOKABLE QStringList sqliteViews(const QUrl& database) const;
    Q_INVOKABLE bool reloadCsvDatabase();
    Q_INVOKABLE QVariantMap readDatabaseSql(const QUrl& file) const;
    Q_INVOKABLE bool saveDatabaseSql(const QUrl& file, const QString& statement);
    // A table's cells with their row ids for the database editor, and the edit of one cell.
    Q_INVOKABLE QVariantMap sqliteTableContent(const QUrl& database, const QString& table) const;
    // Row ids travel as decimal text, whole at every size.
    Q_INVOKABLE bool updateSqliteCell(const QUrl& database, const QString& table, const QString& rowId,
                                      const QString& column, const QString& value);

    // ---- Connection profiles (DatabaseProfiles.cpp) ----
    // No map holds a password: "passwordSaved", and "passwordUnreadable" for
    // one that cannot be opened here.
    Q_INVOKABLE QVariantMap databaseProfiles() const;
    Q_INVOKABLE bool saveDatabaseProfile(const QString& name, const QVariantMap& profile);
    Q_INVOKABLE bool deleteDatabaseProfile(const QString& name);

    // ---- Global variable folder and files (LabelViewVariables.cpp) ----
    QUrl variableDirectory() const { return m_variableDirectory; }
    // An empty URL clears the folder; prepares the preview again and stores the setting.
    Q_INVOKABLE bool setVariableDirectory(const QUrl& directory);
    // Takes over the configured folder when it differs from this view's.
    Q_INVOKABLE void syncVariableDirectory();
    Q_INVOKABLE QStringList variableFileNames() const;
    // {"ok": true, "value": text} or {"ok": false} with the error status.
    Q_INVOKABLE QVariantMap readVariableFile(const QString& name);
    Q_INVOKABLE bool writeVariableFile(const QString& name, const QString& value);
    // The folder's local path; empty without one.
    QString variableFolderPath() const;

    // ---- Data sources of texts and barcodes (DataSources.cpp) ----
    // The data-source map of the object selected last; empty unless a text or barcode.
    QVariantMap variableSettings() const;
    QVariantList variableSources() const;
    Q_INVOKABLE bool applyVariableSettings(const QVariantMap& settings);
    // Writes a data-source map into the object at `index` of `document`, a
    // copy the caller drops on failure (the status then says why).
    bool updateVariableSettings(EtkDocument& document, int index, const QVariantMap& settings);

    // ---- Object dialog back end (ObjectDialog.cpp) ----
    // The changed property keys, the data-source map and an image file for
    // the selected object, committed as one step; true also with nothing to apply.
    Q_INVOKABLE bool applyObjectDialog(const QVariantMap& properties, const QVariantMap& variables, const QUrl& image);
    Q_INVOKABLE bool setObjectProperties(const QVariantMap& properties);
    // {"valid", "text" (completed check digits), "error"}; sets no status.
    Q_INVOKABLE QVariantMap checkBarcodeInput(int type, const QString& text, bool hasCheckDigit) const;

    // ---- Preferences and settings store (LabelViewPreferences.cpp) ----
    // Program-wide; none needs a document and the view keeps none of them.
    Q_INVOKABLE QVariantMap displayPreferences() const;
    Q_INVOKABLE void saveDisplayPreferences(const QVariantMap& values) const;
    Q_INVOKABLE QVariantMap programPreferences() const;
    Q_INVOKABLE bool saveProgramPreferences(const QVariantMap& values, const QString& password,
                                            bool changePassword, const QString& newPassword);
    Q_INVOKABLE QUrl lastFolder(const QString& purpose) const;
    Q_INVOKABLE void rememberFolder(const QString& purpose, const QUrl& fileOrFolder) const;
    Q_INVOKABLE QVariantMap columnWidths(const QString& database) const;
    Q_INVOKABLE void saveColumnWidths(const QString& database, const QVariantMap& widths) const;
    Q_INVOKABLE QVariantMap windowGeometry() const;
    Q_INVOKABLE void saveWindowGeometry(const QVariantMap& geometry) const;
    Q_INVOKABLE QString language() const;
    Q_INVOKABLE void setLanguage(const QString& language);
    // Reads the texts this view makes (name, details, undo entry) again, in
    // the program language after a switch; the status message, made in the
    // language before, is cleared.
    Q_INVOKABLE void retranslate();
    Q_INVOKABLE bool highContrast() const;
    Q_INVOKABLE QString openProgramHelp(const QString& topic = QString()) const;

    // ---- Program-settings password (ProgramPassword.cpp) ----
    Q_INVOKABLE bool authenticateProgramSettings(const QString& password) const;
    Q_INVOKABLE bool setProgramPassword(const QString& currentPassword, const QString& newPassword,
                                        const QString& repeated);

    // ---- Canvas painting (LabelViewPaint.cpp) ----
    void paint(QPainter* painter) override;
    // Page millimetres to item pixels: centred, uniform, at least 16 px margin.
    QTransform pageTransform() const;
    // The printer's printable area in page mm; empty when unknown.
    QRectF printableArea() const;
    // The printer raster the editor imitates; 0 when unknown.
    int editorRasterDpi() const;

    // ---- View options (LabelViewOptions.cpp) ----
    bool showFormatFrames() const { return m_showFormatFrames; }
    void setShowFormatFrames(bool show);
    bool editingLocked() const { return m_editingLocked; }
    void setEditingLocked(bool locked);
    double gridMm() const { return m_gridMm; }
    void setGridMm(double mm);
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool show);
    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool snap);
    bool showPrintableArea() const { return m_showPrintableArea; }
    void setShowPrintableArea(bool show);
    bool rotateAroundCenter() const { return m_rotateAroundCenter; }
    void setRotateAroundCenter(bool around);
    static constexpr double kGridMinMm = 0.1;
    static constexpr double kGridMaxMm = 50;

    // ---- Opening and saving labels (LabelViewFiles.cpp) ----
    Q_INVOKABLE bool openDocument(const QUrl& source);
    Q_INVOKABLE bool importLegacyDocument(const QUrl& source);
    Q_INVOKABLE bool saveDocument(const QUrl& destination);
    Q_INVOKABLE QStringList missingFonts() const;
    Q_INVOKABLE QString documentFileIdentity(const QUrl& source) const;
    Q_INVOKABLE bool startupFileExists(const QUrl& source) const;
    Q_INVOKABLE QString localFileReference(const QUrl& url, bool allowRelative = true) const;
    Q_INVOKABLE QUrl suggestedOutputFile(const QString& name) const;
    // `note`, when given, is shown in the dialog under its fields. With a
    // `purpose` (the kind of file, as FileChooser's) the dialog starts in the
    // folder last used for it, the suggested name kept, and remembers the
    // chosen one.
    Q_INVOKABLE QUrl chooseSaveFile(const QString& title, const QUrl& suggested, const QStringList& filters,
                                    const QString& suffix, const QString& note = QString(),
                                    const QString& purpose = QString()) const;
    // Qt's widget dialogs opened on the current value; undefined when cancelled
    // (LabelViewChoosers.cpp).
    Q_INVOKABLE QVariant chooseFont(const QFont& current, const QString& title) const;
    Q_INVOKABLE QVariant chooseColour(const QVariant& current, const QString& title) const;
    bool loadDocument(const QUrl& source, bool legacyImport);
    // Driver settings per printer name, entered by opened labels.
    const QHash<QString, QByteArray>& labelPrinterSettings() const { return m_labelPrinterSettings; }

    // ---- Selection and hit testing (LabelViewSelection.cpp) ----
    int selectedIndex() const;
    void setSelectedIndex(int index) { selectObject(index, false); }
    int selectedCount() const { return int(m_currentState.selectedIndices.size()); }
    Q_INVOKABLE void selectObject(int index, bool toggle);
    Q_INVOKABLE void selectAt(double x, double y);
    // Selects the grouped object under a point without its group (to edit
    // it alone); false when no grouped object lies there.
    Q_INVOKABLE bool selectGroupMemberAt(double x, double y);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE bool selectionContainsPoint(double x, double y) const;
    QVariantMap selectionArea() const;
    bool freeRotationAvailable() const;
    Q_INVOKABLE double freeRotationAngle() const;
    // Installs a selection: whole groups, no signal when unchanged.
    void setSelection(QList<int> indices);
    // Objects wholly inside a rectangle in page mm.
    void selectInMarquee(const QRectF& rect);
    static QList<int> ordered(QList<int> indices);
    QRectF selectionBounds() const;
    // The single selected object when it has a free angle, else null.
    const EtkObject* turnedSelection() const;
    QRectF labelBounds() const;
    QRectF pageBounds() const;
    // True, with the error status, when a selected object is locked.
    bool selectionLocked();
    bool insideSelection(const QPointF& itemPoint) const;
    // The topmost object under a point of the item, or -1.
    int objectAt(const QPointF& itemPoint) const;
    // The eight resize handles in item pixels, clockwise from top-left.
    std::array<QPointF, 8> selectionHandles(const QTransform& pageToItem) const;
    // The four corners the handles sit on, in item pixels.
    QPolygonF selectionOutline(const QTransform& pageToItem) const;

    // ---- Object property maps (ObjectProperties.cpp) ----
    // The map of the object selected last; empty without one.
    QVariantMap selection() const;
    QVariantList objects() const;
    // Writes an edited map into the object at `index` of `document`, a copy
    // the caller drops on failure (the status then says why).
    bool updateObjectProperties(EtkDocument& document, int index, const QVariantMap& properties);

    // ---- Pointer, drags and cursors (LabelViewPointer.cpp) ----
    Q_INVOKABLE bool beginViewportPan();
    Q_INVOKABLE void endViewportPan();
    Q_INVOKABLE bool nudgeSelected(double dx, double dy);
    void updatePointerCursor();
    // The offset limited so that the box stays on the page, or comes back to it.
    QPointF pageMoveOffset(const QRectF& box, const QPointF& offset) const;
    QPointF snapped(const QPointF& pointMm) const;
    void translateSelection(EtkDocument& document, const QPointF& offset) const;
    // A new stored rectangle of a freely turned object, moved for the turn about its anchor.
    static QRectF placeTurnedBounds(const EtkObject& object, const QRectF& rect);
    bool dragStarted() const { return m_dragStarted; }

    // ---- Commands on the selection (LabelViewCommands.cpp) ----
    // Each changes a copy and ends in one commit; false when refused.
    Q_INVOKABLE bool removeSelected();
    Q_INVOKABLE bool selectionHasDependents() const;
    Q_INVOKABLE bool moveLayer(int direction);
    Q_INVOKABLE bool moveLayerStep(int direction);
    Q_INVOKABLE bool rotateSelected(int degrees);
    Q_INVOKABLE bool rotateSelectedFree(double angle);
    // 0..5 align to the first-selected object, 6 and 7 distribute along x and y.
    Q_INVOKABLE bool alignSelected(int mode);
    Q_INVOKABLE bool repeatSelectedOnSheet(bool repeat);
    Q_INVOKABLE bool resizeSelected(double dw, double dh);
    Q_INVOKABLE bool groupSelected();
    Q_INVOKABLE bool ungroupSelected();
    Q_INVOKABLE bool lockSelected(bool locked);

    // ---- Object creation and graphics (LabelViewInsert.cpp) ----
    Q_INVOKABLE bool addObject(int kind, const QUrl& image = QUrl());
    // At a point of the item (pixels); false off the page.
    Q_INVOKABLE bool addObjectAt(int kind, const QUrl& image, double x, double y);
    Q_INVOKABLE bool replaceImage(const QUrl& source);
    // The selected graphic as a "data:image/png;base64," URL fitting 440 x 300; empty otherwise.
    Q_INVOKABLE QUrl selectedGraphicPreview() const;
    // An image file read as a graphic would be (readGraphic, its message in
    // the status on failure), as the same kind of preview; empty on failure.
    Q_INVOKABLE QUrl graphicFilePreview(const QUrl& source);
    // A new object of kind 0..4 with its defaults, at `position` (page mm) or near the label origin.
    bool createObject(int kind, const QUrl& image, std::optional<QPointF> position = std::nullopt);
    // The one insertion path: copies appended behind everything, their group
    // box moved to `position` (kept on the page), renumbered, references
    // rewired (outside ones kept only with `sameDocument`), and selected.
    bool insertCopies(QList<EtkObject> objects, QPointF position, bool sameDocument);
    // The picture of a local image or metafile into the graphic; false with a status.
    bool readGraphic(const QUrl& source, EtkObject& graphic);
    // The look of the last text and barcode the object dialog applied; never saved.
    std::optional<EtkObject> lastTextTemplate;
    std::optional<EtkObject> lastBarcodeTemplate;

    // ---- Object clipboard and format painter (LabelViewClipboard.cpp) ----
    Q_INVOKABLE bool copySelected();
    Q_INVOKABLE bool cutSelected();
    Q_INVOKABLE bool duplicateSelected();
    // At the first label's origin.
    Q_INVOKABLE bool pasteObject();
    // At a point of the item (pixels); off the page the copies are pulled onto it.
    Q_INVOKABLE bool pasteObjectAt(double x, double y);
    Q_INVOKABLE bool copyFormat();
    Q_INVOKABLE bool pasteFormat();
    bool pasteAtPosition(const QPointF& point);
    bool canPaste() const;
    bool canPasteFormat() const { return m_formatClipboard.has_value(); }
    // Changes whenever the view gets another document.
    qint64 documentGeneration() const { return m_documentGeneration; }

    // ---- Page settings (LabelViewPageSettings.cpp) ----
    QVariantMap pageSettings() const;
    QVariantMap printSettings() const;
    Q_INVOKABLE bool setPageSettings(const QVariantMap& properties);
    Q_INVOKABLE bool setLinkedLabels(const QString& links);
    // Applies a page-settings map to `document`; false with the error status.
    bool updatePageSettings(EtkDocument& document, const QVariantMap& map);

    // ---- Format templates (FormatTemplates.cpp) ----
    Q_INVOKABLE QStringList formatTemplateNames() const;
    Q_INVOKABLE QVariantMap loadFormatTemplate(const QUrl& source);
    Q_INVOKABLE QVariantMap loadNamedFormatTemplate(const QString& name);
    Q_INVOKABLE bool saveFormatTemplate(const QUrl& destination, const QVariantMap& properties);
    Q_INVOKABLE bool saveNamedFormatTemplate(const QString& name, const QVariantMap& properties);
    Q_INVOKABLE bool removeNamedFormatTemplate(const QString& name);

    // ---- Printers and driver settings (LabelViewPrinters.cpp) ----
    Q_INVOKABLE QStringList printerNames() const;
    Q_INVOKABLE QString defaultPrinterName() const;
    Q_INVOKABLE QVariantMap printerDetails(const QString& name, const QVariantMap& page = {}) const;
    Q_INVOKABLE QVariantMap printerLimits(const QString& name) const;
    Q_INVOKABLE QVariantList printerPaperSizes(const QString& name) const;
    Q_INVOKABLE void setPrinterPrintWidth(const QString& name, double widthMm);
    Q_INVOKABLE QVariantMap printerOffset(const QString& name) const;
    Q_INVOKABLE void setPrinterOffset(const QString& name, double xMm, double yMm);
    Q_INVOKABLE QVariantMap editPrinterSettings(const QString& name, const QVariantMap& page = {});
    Q_INVOKABLE bool showPrinterProperties(const QString& name);
    // Whether the driver's settings dialog opens for the printer (a queue with a PPD).
    Q_INVOKABLE bool printerSettingsAvailable(const QString& name) const;
    Q_INVOKABLE QVariantList printerFeatures(const QString& name, bool all = false) const;
    Q_INVOKABLE QString setPrinterFeature(const QString& name, const QString& key, const QString& value);
    Q_INVOKABLE bool storePrinterSettingsInLabel(bool store);
    // The printer a name stands for: an empty one means the default printer.
    static QString resolvedPrinterName(const QString& name);
    // A printer's driver settings: this view's entry, else the program's stored ones.
    QByteArray printerSettingsFor(const QString& printer) const;
    // Shows the driver settings dialog over this view's window until it closes.
    bool runPrinterSettingsDialog(PrinterSettingsForm& form);

    // ---- Label export and PDF import (LabelViewExport.cpp) ----
    Q_INVOKABLE bool exportPdf(const QUrl& destination);
    Q_INVOKABLE QStringList graphicsExportNameFilters() const;
    Q_INVOKABLE bool exportGraphic(const QUrl& destination, bool selectionOnly);
    // Reads the page count on a thread of its own (the PDF engine may still
    // be busy ending a cancelled import), then pdfPagesCounted with it and
    // why the file's later pages cannot be imported (empty when they can),
    // or with -1 and the error status. Only the last request is answered.
    Q_INVOKABLE void countPdfPages(const QUrl& source);
    // Starts importing one page (0-based) as a new label without a file on a
    // thread of its own: false with the error status when it cannot start;
    // true, then pdfImportFinished when it ended (the view's document
    // replaced on success, the error status set on failure).
    Q_INVOKABLE bool importPdf(const QUrl& source, int page, bool asGraphic, int dpi);
    // Ends a running import at once: its result is dropped.
    Q_INVOKABLE void cancelPdfImport();
    bool pdfImportRunning() const { return m_pdfImport != nullptr; }
    Q_INVOKABLE QString pdfImportName() const { return m_pdfImportName; }
    Q_INVOKABLE int pdfImportSkipped() const { return m_pdfImportSkipped; }

    // ---- Print inputs and values files (PrintInputs.cpp) ----
    // The input fields of the label in the order the print dialog shows them.
    QVariantList variableInputs() const;
    Q_INVOKABLE QVariantMap linkedVariableInputs() const;
    Q_INVOKABLE QVariantMap validateInput(int objectIndex, const QString& value) const;
    // {"values": name -> text} or {"error": message}; sets no status.
    Q_INVOKABLE QVariantMap readValuesFile(const QUrl& file) const;

    // ---- Print options and print start (LabelViewPrint.cpp) ----
    // The started LabelPrintTask, or null with the status saying why.
    Q_INVOKABLE QObject* startPrint(const QString& printerName, const QVariantMap& options);
    Q_INVOKABLE QObject* startPrintPdf(const QUrl& destination, const QVariantMap& options);
    Q_INVOKABLE bool exportPrintPdf(const QUrl& destination, const QVariantMap& options);
    Q_INVOKABLE void cancelCurrentPrint();
    // Whether a print with these options would be taken (no running print,
    // valid options, within the label limit), checked before the dialog
    // asks for a file; false with the status saying why.
    Q_INVOKABLE bool printAccepted(const QVariantMap& options);
    bool printing() const;
    // Reads a print-option map; may bind the record shown into `document`.
    bool collectPrintOptions(EtkDocument& document, LabelPrintOptions& options, const QVariantMap& map);
    // Prepares `job` from a copy of the open label, on this thread.
    bool preparePrint(LabelPrintJob& job, const QVariantMap& map);
    // The open label and the options in `request`, unless a print runs or
    // the options are refused (the status says why).
    bool takePrintRequest(LabelPrintRequest& request, const QVariantMap& map);
    LabelPrintTask* startPrintTask(LabelPrintRequest request, const QVariantMap& map);

    // ---- Print preview (LabelViewPreview.cpp) ----
    // The page count of the prepared job; 0 when it could not be prepared.
    Q_INVOKABLE int preparePrintPreview(const QVariantMap& options);
    // PNG data URLs; empty for no image.
    Q_INVOKABLE QUrl printPreviewPage(int page) const;
    // What the prepared job would report when printed; empty without one.
    Q_INVOKABLE QStringList printPreviewNotes() const;
    Q_INVOKABLE void clearPrintPreview();
    Q_INVOKABLE QUrl printPreviewImage();

signals:
    void documentChanged();
    void statusChanged();
    void selectionChanged();
    void historyChanged();
    void clipboardChanged();
    void databaseChanged();
    void databaseLoadingChanged();
    void variableDirectoryChanged();
    void showFormatFramesChanged();
    void gridChanged();
    void printingChanged();
    void pdfImportRunningChanged();
    void pdfImportFinished(bool ok);
    void pdfPagesCounted(const QUrl& source, int count, const QString& laterPages);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Pointer (LabelViewPointer.cpp)
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    // State (LabelViewState.cpp)
    bool restore(QList<State>& from, QList<State>& to);
    // Shows the state just made current: its renderer, the database preview
    // back to the document's values, the notes and warnings, the notifications.
    void showCurrentState(std::unique_ptr<LabelRenderer> renderer, bool clearDatabase, const QStringList& notes);
    // Reads the printer caches once on the GUI thread, so paint never waits on CUPS.
    void warmPrinterCaches() const;
    // Pictures of a label just opened (LabelViewFiles.cpp): decoded on a
    // worker while the label shows without them, then shown; decoded here
    // and now before the shown label is written, copied or previewed
    // (settlePictures: false when one cannot be decoded, which the status says).
    void decodePicturesLater();
    // Whether a label's pictures, or one picture, take long enough to decode
    // that they are shown once a worker has decoded them.
    static bool picturesFollow(const EtkDocument& document);
    static bool pictureFollows(const EtkObject& object);
    // Whether a preview with `record` leaves its photos to the worker.
    bool recordPhotosFollow(const DatabaseRow* record) const { return record && !m_settlingPictures; }
    void picturesDecoded(const QList<QImage>& pictures);
    bool settlePictures();
    void showPictures();
    void readViewOptions();
    // Stores a changed flag and notifies; false when it was unchanged.
    bool changeOption(bool& option, bool value, const char* key);

    std::unique_ptr<LabelRenderer> m_renderer;
    State m_currentState;
    QList<State> m_undoList; // oldest first
    QList<State> m_redoList; // undone last at the end
    qint64 m_documentGeneration = 0;
    std::optional<EtkObject> m_formatClipboard; // the format painter's source
    QUrl m_sourceUrl;
    QString m_pdfImportFolder;
    bool m_legacyImportPending = false;
    QString m_legacySourceIdentity;
    QHash<QString, QByteArray> m_labelPrinterSettings;
    QUrl m_variableDirectory;
    int m_documentVersion = 0;
    qint64 m_revisionCounter = 0;
    qint64 m_savedRevision = 0;
    bool m_picturesLater = false;       // previews leave undecoded pictures pending
    bool m_picturesDecoding = false;    // a worker decodes the shown pictures
    bool m_settlingPictures = false;    // every picture is decoded now, a record's too
    QThreadPool m_pictureDecoder;       // waits for that worker when the view goes

    // Database records (LabelViewRecords.cpp)
    // A renderer of the document with one loaded record bound and its
    // pictures taken; null with `error`. The warnings of the record's
    // pictures that cannot be used go to `pictureWarnings`.
    std::unique_ptr<LabelRenderer> prepareRecordPreview(EtkDocument document, const QVariantMap& row,
                                                        QString& error, QStringList* pictureWarnings) const;
    // Installs a record preview as the shown record `number`.
    void showRecordPreview(std::unique_ptr<LabelRenderer> renderer, int number, QStringList pictureWarnings);
    // The status with the shown record's picture warnings added.
    void notePictureWarnings();
    // Adds the missing-field notes to the status of a successful load.
    void noteMissingDatabaseFields();
    // All rows of `settings`' query, a long read cancellable; false with
    // the status set when it failed or was cancelled.
    bool readDatabaseRows(const EtkDatabaseSettings& settings, QList<QVariantMap>& rows, QStringList& columns);
    bool m_databaseLoading = false;
    QList<QVariantMap> m_databaseRecords;
    QStringList m_databaseColumns;
    int m_databaseRecord = 0;
    QStringList m_recordPictureWarnings; // pictures of the shown record that show the embedded one
    mutable QString m_recordSortField;
    mutable bool m_recordSortDescending = false;

    // Selection (LabelViewSelection.cpp): marquee, outline and handles.
    void paintSelection(QPainter& painter, const QTransform& t) const;

    // Pointer (LabelViewPointer.cpp)
    void resetDrag();
    void dragMove(const QPointF& itemPoint);
    void finishDrag(bool marquee, int handle, double freeAngle, const QRectF& rect);
    void setDragCursor(Qt::CursorShape shape);
    void restoreDragCursor();
    void restoreHoverCursor();
    Qt::CursorShape wantedCursor() const;

    // Drag state read by painting; pointer handling sets it.
    QPointF m_pressPoint;
    QTransform m_pressInverse;
    QRectF m_dragRect;
    QPointF m_pressPointMm;
    int m_dragHandle = -1;
    bool m_dragStarted = false;
    bool m_marqueeActive = false;
    LabelRenderer::EditorDrag m_editorDrag;
    double m_dragFreeAngle = 0;
    QTransform m_dragTurn;
    // Cursor and hover state.
    std::optional<QPointF> m_hoverPoint;
    QPointer<QWindow> m_cursorWindow;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
    bool m_overrideCursorActive = false;
    bool m_viewportPanning = false;

    QString m_status;
    bool m_error = false;
    bool m_showFormatFrames = true;
    bool m_editingLocked = false;
    bool m_savingLocked = false;
    double m_gridMm = 1.0;
    bool m_showGrid = false;
    bool m_snapToGrid = false;
    bool m_showPrintableArea = true;
    bool m_rotateAroundCenter = false;

    // PDF import (LabelViewExport.cpp): what the last import offers the window.
    QString m_pdfImportName;
    int m_pdfImportSkipped = 0;
    struct PdfImportJob;
    void finishPdfImport(const std::shared_ptr<PdfImportJob>& job);
    // Tells the running import to end and forgets it; false when none runs.
    bool dropPdfImport();
    std::shared_ptr<PdfImportJob> m_pdfImport; // the running import
    quint64 m_pdfCountRequest = 0;             // the page count last asked for

    // Printing (LabelViewPrint.cpp, LabelViewPreview.cpp)
    void finishPrint(const LabelPrintTask& task, qint64 generation);
    void writeBackPrint(const LabelPrintTask& task);
    QPointer<LabelPrintTask> m_printTask; // the task started last; owned by the application
    std::unique_ptr<LabelPrintJob> m_printPreviewJob;

    // Written by const look-ups.
    mutable QString m_printableAreaKey;
    mutable QRectF m_printableArea;
    mutable QString m_rasterDpiKey;
    mutable int m_rasterDpi = 0;
};

} // namespace marvolect
