// The label's database connection: the settings map for the dialogs,
// configuring and removing the connection as undoable edits, the password
// prompt of server databases, the database kinds and default queries.

#include "editor/LabelView.h"

#include "editor/DatabaseOptions.h"
#include "language/Translation.h"
#include "values/LabelDatabase.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace marvolect {

QString LabelView::labelFilePath() const
{
    return m_sourceUrl.isLocalFile() ? m_sourceUrl.toLocalFile() : QString();
}

QVariantMap LabelView::databaseSettings() const
{
    const EtkDatabaseSettings& d = m_currentState.document.database;
    QString visible = d.visibleFields;
    visible.remove(QLatin1Char('\r'));
    return {
        {QStringLiteral("active"), d.active},
        // A new label names no kind yet (the layer reads that as SQLite).
        {QStringLiteral("driver"), d.driver.trimmed().isEmpty() ? QString() : canonicalDatabaseDriver(d.driver)},
        {QStringLiteral("fileName"), d.fileName},
        {QStringLiteral("query"), d.query},
        {QStringLiteral("server"), d.server},
        {QStringLiteral("port"), std::clamp(d.port, 0, 65535)},
        {QStringLiteral("user"), d.user},
        {QStringLiteral("charset"), d.charset},
        {QStringLiteral("loginTimeout"), std::clamp(d.loginTimeout, 1, 300)},
        {QStringLiteral("sqliteReadOnly"), d.sqliteReadOnly},
        {QStringLiteral("sqliteWal"), d.sqliteWal},
        {QStringLiteral("busyTimeout"), std::clamp(d.busyTimeout, 0, 30000)},
        {QStringLiteral("foreignKeys"), d.foreignKeys},
        {QStringLiteral("visibleFields"), visible.split(QLatin1Char('\n'), Qt::SkipEmptyParts)},
    };
}

bool LabelView::configureDatabase(const QString& fileName, const QString& query, bool active,
                                  const QVariantMap& options)
{
    if (!m_renderer)
        return false;
    EtkDocument document = m_currentState.document;
    EtkDatabaseSettings& settings = document.database;
    settings.fileName = fileName.trimmed();
    settings.query = query.trimmed();
    settings.active = active;
    QString error;
    if (!applyDatabaseOptions(settings, options, error)) {
        setStatus(error, true);
        return false;
    }
    applyProfilePassword(settings, options);
    EtkDatabaseSettings withoutPassword = settings;
    withoutPassword.password.clear();
    // Nothing changed: no step, and records already read are not read again.
    const bool unchanged = withoutPassword == m_currentState.document.database;
    if (unchanged && (!active || !m_databaseColumns.isEmpty()))
        return true;
    QList<DatabaseRow> rows;
    QStringList columns;
    if (active && !readDatabaseRows(settings, rows, columns))
        return false;
    // The password stays out of the document, and so out of the undo
    // history and every copy made for a preview or a print: it is
    // remembered for the connection for this run instead.
    const QString password = std::exchange(settings.password, QString());
    // The first record's preview is made before anything changes, so a
    // failure leaves the label as it was.
    std::unique_ptr<LabelRenderer> preview;
    QStringList pictureWarnings;
    if (!rows.isEmpty()) {
        preview = prepareRecordPreview(document, rows.first(), error, &pictureWarnings);
        if (!preview) {
            setStatus(error, true);
            return false;
        }
    }
    if (!unchanged && !commit(std::move(document), m_currentState.selectedIndices))
        return false;
    EtkDatabaseSettings login = m_currentState.document.database;
    login.password = password;
    rememberDatabasePassword(login);
    m_databaseRecords = std::move(rows);
    m_databaseColumns = std::move(columns);
    if (preview)
        showRecordPreview(std::move(preview), 1, std::move(pictureWarnings));
    emit databaseChanged();
    setStatus(active ? tx("%1 Datenbanksätze geladen.").arg(m_databaseRecords.size())
                     : tx("Datenbankverbindung deaktiviert."),
              false);
    noteMissingDatabaseFields();
    notePictureWarnings();
    return true;
}

bool LabelView::removeDatabaseConnection()
{
    if (!m_renderer || !m_currentState.document.database.active)
        return false;
    EtkDocument document = m_currentState.document;
    QString error;
    if (m_databaseRecord > 0 && m_databaseRecord <= m_databaseRecords.size())
        bindSqliteRow(document, m_databaseRecords.at(m_databaseRecord - 1), error);
    // The shown values (or the stored texts) stay as fixed contents.
    for (QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
        for (EtkObject& object : *list) {
            if ((object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode) && object.dataMode == 3) {
                object.dataMode = 0;
                object.databaseField.clear();
            }
        }
    }
    document.database.active = false;
    document.database.visibleFields.clear();
    EtkPrintSettings print = document.printSettings.value_or(EtkPrintSettings{});
    print.databasePrintMode = 0;
    print.automaticDatabasePrint = false;
    print.quantityField.clear();
    print.firstRecord.clear();
    print.recordCount.clear();
    document.printSettings = print;
    if (!commit(std::move(document), m_currentState.selectedIndices))
        return false;
    setStatus(tx("Datenbankverbindung entfernt."), false);
    return true;
}

bool LabelView::databaseNeedsPassword() const
{
    const EtkDatabaseSettings& d = m_currentState.document.database;
    return m_renderer && d.active && !isSqliteDatabaseDriver(d.driver) && !d.user.trimmed().isEmpty()
        && !databasePasswordKnown(d);
}

bool LabelView::setDatabasePassword(const QString& password)
{
    EtkDatabaseSettings settings = m_currentState.document.database;
    settings.password = password;
    if (!m_renderer || !settings.active || isSqliteDatabaseDriver(settings.driver))
        return true;
    // Only a password that opens the connection is kept: a wrong one would
    // stand for the rest of the run, and nobody would ask again.
    QString error;
    {
        DatabaseConnection connection;
        if (!connection.open(settings, labelFilePath(), error)) {
            setStatus(error, true);
            return false;
        }
    }
    rememberDatabasePassword(settings);
    // The login worked: an earlier failed one is no longer the news.
    setStatus(QString(), false);
    return true;
}

QVariantList LabelView::databaseDrivers() const
{
    return labelDatabaseDrivers();
}

QUrl LabelView::databaseFileUrl() const
{
    const EtkDatabaseSettings& d = m_currentState.document.database;
    if (!isSqliteDatabaseDriver(d.driver))
        return {};
    const QString path = sqliteDatabasePath(d.fileName, labelFilePath());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return QUrl::fromLocalFile(path);
}

QString LabelView::sqliteQueryForTable(const QString& table) const
{
    return sqliteTableQuery(table);
}

QString LabelView::databaseQueryForTable(const QString& table, const QString& driver) const
{
    return labelDatabaseTableQuery(table, driver);
}

} // namespace marvolect
