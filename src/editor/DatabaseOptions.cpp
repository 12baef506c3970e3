// The database dialogs' option map read into connection settings.

#include "editor/DatabaseOptions.h"

#include "editor/BusyWork.h"
#include "editor/MapReaders.h"
#include "language/Translation.h"
#include "values/LabelDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <memory>

namespace marvolect {

bool applyDatabaseOptions(EtkDatabaseSettings& settings, const QVariantMap& options, QString& error)
{
    const auto driver = options.constFind(QStringLiteral("driver"));
    // Without a "driver" key the connection is SQLite. Any given name goes through
    // `canonicalDatabaseDriver`, so the SQLite test below sees the canonical spelling.
    settings.driver = driver == options.constEnd() ? QStringLiteral("SQLite")
                                                   : canonicalDatabaseDriver(driver->toString());
    // The busy timeout is read for every driver. When it fails, the settings are left partly
    // written.
    if (!readNumber(options, QStringLiteral("busyTimeout"), settings.busyTimeout, 0, 30000)) {
        error = tx("Die SQLite-Sperrwartezeit muss zwischen 0 und 30.000 ms liegen.");
        return false;
    }
    readFlag(options, QStringLiteral("foreignKeys"), settings.foreignKeys);
    readFlag(options, QStringLiteral("sqliteReadOnly"), settings.sqliteReadOnly);
    readFlag(options, QStringLiteral("sqliteWal"), settings.sqliteWal);
    // The password is cleared first, so a SQLite connection never carries one and any other driver
    // holds only the password typed in this map.
    settings.password.clear();
    // For SQLite, the map's port, login timeout and charset are not read at all.
    if (isSqliteDatabaseDriver(settings.driver)) {
        settings.server.clear();
        settings.user.clear();
        settings.charset.clear();
        settings.port = 0;
        return true;
    }
    if (!readNumber(options, QStringLiteral("port"), settings.port, 0, 65535)
        || !readNumber(options, QStringLiteral("loginTimeout"), settings.loginTimeout, 1, 300)) {
        error = tx("Port und Anmeldezeitlimit liegen außerhalb ihres gültigen Bereichs.");
        return false;
    }
    // A missing key keeps the current server, user or charset. The password is not trimmed.
    settings.server = options.value(QStringLiteral("server"), settings.server).toString().trimmed();
    settings.user = options.value(QStringLiteral("user"), settings.user).toString().trimmed();
    settings.password = options.value(QStringLiteral("password")).toString();
    const QString charset = options.value(QStringLiteral("charset"), settings.charset).toString().trimmed();
    // The name may hold only letters, digits, underscore and hyphen, and the empty name passes.
    // "utf8mb4" is accepted; "utf8 mb4" is refused.
    static const QRegularExpression charsetPattern(QStringLiteral("^[A-Za-z0-9_\\-]*$"));
    if (!charsetPattern.match(charset).hasMatch()) {
        error = tx("Bitte einen gültigen Zeichensatznamen angeben.");
        return false;
    }
    settings.charset = charset;
    return true;
}

bool readRecordsWhileBusy(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                          QList<QVariantMap>& rows, QStringList& columns, QString& error,
                          const std::function<void()>& starting, bool& cancelled)
{
    cancelled = false;
    qint64 bytes = kBusyWorkBytes;
    if (isSqliteDatabaseDriver(settings.driver)) {
        const QString path = sqliteDatabasePath(settings.fileName, labelFilePath);
        // A SQLite file is weighed by its size on disk, or 0 when no path resolves. Every other
        // driver gets `kBusyWorkBytes` and therefore always reaches `starting`.
        bytes = path.isEmpty() ? 0 : QFileInfo(path).size();
    }
    if (bytes >= kBusyWorkBytes)
        starting();
    // A cancelled read goes on until its driver stops it: it owns what it reads into.
    struct Read
    {
        EtkDatabaseSettings settings;
        QString labelFilePath;
        QList<QVariantMap> rows;
        QStringList columns;
        QString error;
        bool read = false;
        std::atomic_bool stop = false;
    };
    // `Read` is shared by both lambdas instead of living on this stack: after a cancel the worker
    // may still be writing into it, and the last owner frees it.
    const auto read = std::make_shared<Read>();
    read->settings = settings;
    read->labelFilePath = labelFilePath;
    const bool ended = runWhileBusy(
        bytes,
        [read] {
            // The driver polls this between rows, and the cancel lambda below sets the same
            // atomic.
            const std::function<bool()> stop = [&stop = read->stop] { return stop.load(); };
            read->read = readSqliteRows(read->settings, read->labelFilePath, read->rows, read->error, &read->columns,
                                        0, stop);
        },
        [read] { read->stop = true; });
    // A cancel that came as the last row was read still leaves all as it was.
    if (!ended) {
        cancelled = true;
        return false;
    }
    rows = std::move(read->rows);
    columns = std::move(read->columns);
    error = read->error;
    return read->read;
}

} // namespace marvolect
