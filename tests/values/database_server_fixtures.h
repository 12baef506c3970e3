/*
 * Starts real database servers for tests and configures unixODBC through temporary ini files.
 * PostgresServer and MariaDbServer each create a private temporary folder, pick a port with
 * freeLoopbackPort, launch their server and run setup SQL through executeOn on a uniquely named
 * connection; start must succeed before execute can reach the server, and the destructors call
 * stop. OdbcSetup writes odbcinst.ini and odbc.ini into its own folder and points the unixODBC
 * environment variables at them; start must come before any addSqliteSource call, since both write
 * into that folder.
 */
#pragma once
// Real database servers for the database tests: PostgreSQL and MariaDB
// servers in temporary folders on free loopback ports, and unixODBC with the SQLite
// ODBC driver behind a data source of a temporary odbc.ini.

#include "run_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marvolect::testing {

// Opens a setup connection prepared by `configure` and runs the statements
// on it; the first failure ends the run with its text in `error`.
template<typename Configure>
bool executeOn(const QString& plugin, Configure configure, const QString& user, const QString& password,
               const QStringList& statements, QString& error)
{
    // A fresh UUID connection name keeps this connection apart from the default connection and
    // from any other open one, so parallel setup runs cannot replace each other.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        // The QSqlDatabase handle lives only inside this block so that no copy remains when
        // removeDatabase is called after it.
        QSqlDatabase db = QSqlDatabase::addDatabase(plugin, name);
        configure(db);
        // If opening fails, ok is false and the loop below breaks before running any statement.
        if (!db.open(user, password)) {
            error = db.lastError().text();
            ok = false;
        }
        for (const QString& statement : statements) {
            if (!ok)
                break;
            QSqlQuery query(db);
            // Each statement gets a new query object; on failure the statement text is put in
            // front of the driver's message so the caller can see which step failed.
            if (!query.exec(statement)) {
                error = statement + QStringLiteral(": ") + query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    // Removing the connection after the handle is gone frees the driver and stops Qt from warning
    // about a connection that is still in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    // getsockname overwrites address with the bound address, so sin_port then holds the kernel's
    // choice in network byte order.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A PostgreSQL server of its own, run by the unprivileged "postgres"
// account (initdb and postgres refuse root); stopped on destruction.
class PostgresServer
{
public:
    // Becomes the superuser name through initdb's -U option and is the login that execute uses.
    QString user = QStringLiteral("marvolect");
    // A new random password for each object; initdb reads it from the password file that start
    // writes.
    QString password = QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::Id128);
    // Stays 0 until start picks a port.
    int port = 0;

    ~PostgresServer() { stop(); }

    bool start(QString& error)
    {
        // Each folder under /usr/lib/postgresql is taken as one installed version; the highest
        // numeric name wins, for example 16 over 14, and a non-numeric name counts as 0.
        const QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (versions.isEmpty()) {
            error = QStringLiteral("no PostgreSQL server installed under /usr/lib/postgresql");
            return false;
        }
        QString best = versions.first();
        for (const QString& version : versions) {
            if (version.toInt() > best.toInt())
                best = version;
        }
        bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(best);
        // The server processes run under this account's uid and gid through setpriv.
        const passwd* account = ::getpwnam("postgres");
        if (!account) {
            error = QStringLiteral("no postgres account");
            return false;
        }
        if (!folder.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = folder.path();
        const QString passwordFile = root + QStringLiteral("/password");
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(password.toUtf8() + '\n') <= 0) {
            error = QStringLiteral("cannot write the password file");
            return false;
        }
        file.close();
        // Both the folder and the password file must belong to postgres, or initdb, which runs as
        // that account, cannot create the data folder or read the password.
        if (::chown(QFile::encodeName(root).constData(), account->pw_uid, account->pw_gid) != 0
            || ::chown(QFile::encodeName(passwordFile).constData(), account->pw_uid, account->pw_gid) != 0) {
            error = QStringLiteral("cannot hand the folder to postgres");
            return false;
        }
        // Prefix for every server command: setpriv switches to the postgres uid and gid and drops
        // supplementary groups before running the command after --.
        asPostgres = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(account->pw_uid),
                      QStringLiteral("--regid=%1").arg(account->pw_gid), QStringLiteral("--clear-groups"),
                      QStringLiteral("--")};
        data = root + QStringLiteral("/data");
        // Creates the cluster with the chosen superuser, scram-sha-256 password authentication,
        // UTF8 encoding and no locale; -N skips the final sync to disk.
        if (!runProgram(asPostgres + QStringList{bin + QStringLiteral("initdb"), QStringLiteral("-D"), data,
                                                 QStringLiteral("-U"), user, QStringLiteral("-A"),
                                                 QStringLiteral("scram-sha-256"), QStringLiteral("--pwfile"),
                                                 passwordFile, QStringLiteral("-E"), QStringLiteral("UTF8"),
                                                 QStringLiteral("--no-locale"), QStringLiteral("-N")},
                        error))
            return false;
        port = freeLoopbackPort();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(port)
                                    .arg(root);
        // -w makes pg_ctl wait until the server accepts connections, for up to 60 seconds through
        // -t.
        if (!runProgram(asPostgres + QStringList{bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                                                 QStringLiteral("-l"), root + QStringLiteral("/server.log"),
                                                 QStringLiteral("-w"), QStringLiteral("-t"),
                                                 QStringLiteral("60"), QStringLiteral("-o"), options,
                                                 QStringLiteral("start")},
                        error)) {
            // On failure up to 4096 bytes of the server log are added to the error, since pg_ctl's
            // own output rarely gives the cause.
            QFile log(root + QStringLiteral("/server.log"));
            if (log.open(QIODevice::ReadOnly))
                error += QString::fromLocal8Bit(log.read(4096));
            return false;
        }
        // Set only after a successful start, so stop does nothing for a server that never came up.
        running = true;
        return true;
    }

    void stop()
    {
        if (!running)
            return;
        QString ignored;
        // Fast mode ends open sessions instead of waiting for clients; failures here are ignored
        // because nothing more can be done during cleanup.
        runProgram(asPostgres + QStringList{bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                                            QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                            QStringLiteral("stop")},
                   ignored);
        running = false;
    }

    // Runs setup statements as the superuser on its own connection.
    bool execute(const QStringList& statements, QString& error) const
    {
        // Logs in over TCP to the postgres maintenance database with the superuser name and
        // password, so it only works after start has succeeded.
        return executeOn(
            QStringLiteral("QPSQL"),
            [&](QSqlDatabase& db) {
                db.setHostName(QStringLiteral("127.0.0.1"));
                db.setPort(port);
                db.setDatabaseName(QStringLiteral("postgres"));
            },
            user, password, statements, error);
    }

private:
    // The folder is deleted when the object is destroyed; the destructor's stop runs before the
    // members are destroyed, so the server is down before its data goes.
    QTemporaryDir folder;
    QString bin;
    QString data;
    QStringList asPostgres;
    bool running = false;
};

// A MariaDB server of its own in a temporary folder, on a free loopback
// port; the superuser reaches it through its socket only. Stopped on
// destruction.
class MariaDbServer
{
public:
    // Name of the ordinary account that start creates; it may connect only from 127.0.0.1.
    QString user = QStringLiteral("leser");
    QString password = QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::Id128);
    // Database created by start, on which that account gets all rights.
    QString database = QStringLiteral("etiketten");
    int port = 0;

    ~MariaDbServer() { stop(); }

    bool start(QString& error)
    {
        if (!folder.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = folder.path();
        const QString data = root + QStringLiteral("/data");
        // The superuser connects through this socket path, so execute needs it to be set by start.
        socket = root + QStringLiteral("/socket");
        QDir().mkpath(data);
        // Options for both runs: --no-defaults ignores every system option file, --user=root lets
        // the server run as root, and the small InnoDB sizes keep the throwaway instance light.
        const QStringList common = {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                                    QStringLiteral("--user=root"), QStringLiteral("--innodb-log-file-size=4M"),
                                    QStringLiteral("--innodb-buffer-pool-size=8M")};

        // The system tables, as mariadb-install-db makes them.
        QByteArray bootstrap = "create database if not exists mysql;\nuse mysql;\nSET @auth_root_socket=NULL;\n";
        // Both system table scripts are appended after the opening lines that create and select
        // the mysql database; if either file is missing, the server is taken as not installed.
        for (const char* script : {"/usr/share/mariadb/mariadb_system_tables.sql",
                                   "/usr/share/mariadb/mariadb_system_tables_data.sql"}) {
            QFile file(QString::fromLatin1(script));
            if (!file.open(QIODevice::ReadOnly)) {
                error = QStringLiteral("MariaDB server not installed: ") + QString::fromLatin1(script);
                return false;
            }
            bootstrap += file.readAll();
        }
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        // In bootstrap mode mariadbd runs the SQL it reads from standard input against the data
        // folder and then exits, so no socket or port is needed.
        setup.start(QStringLiteral("/usr/sbin/mariadbd"),
                    common + QStringList{QStringLiteral("--bootstrap"), QStringLiteral("--log-warnings=0"),
                                         QStringLiteral("--skip-log-error")});
        setup.write(bootstrap);
        // Closing standard input marks the end of the script; without it the bootstrap would keep
        // waiting for more input and run into the timeout.
        setup.closeWriteChannel();
        // Up to 120 seconds are allowed; on a timeout or a non-zero exit the process is killed and
        // the last 2000 bytes of its merged output become the error.
        if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
            setup.kill();
            setup.waitForFinished(5000);
            error = QStringLiteral("MariaDB bootstrap: ") + QString::fromLocal8Bit(setup.readAll().right(2000));
            return false;
        }

        port = freeLoopbackPort();
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("/usr/sbin/mariadbd"),
                     common + QStringList{QStringLiteral("--socket=") + socket,
                                          QStringLiteral("--port=%1").arg(port),
                                          QStringLiteral("--bind-address=127.0.0.1"),
                                          QStringLiteral("--pid-file=") + root + QStringLiteral("/server.pid")});
        if (!server.waitForStarted(30000)) {
            error = QStringLiteral("mariadbd did not start");
            return false;
        }
        // Ready once the superuser gets in.
        for (int attempt = 0; attempt < 300; ++attempt) {
            // Stops waiting at once if the server has exited, and reports the end of its output
            // instead of spending the rest of the retries.
            if (server.state() != QProcess::Running) {
                error = QStringLiteral("mariadbd ended: ") + QString::fromLocal8Bit(server.readAll().right(2000));
                return false;
            }
            QString ignored;
            // The server is ready once the socket file exists and SELECT 1 succeeds through it;
            // the result of creating the database, the user and the grant then becomes start's
            // result.
            if (QFile::exists(socket) && execute({QStringLiteral("SELECT 1")}, ignored))
                return execute({QStringLiteral("CREATE DATABASE %1").arg(database),
                                QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password),
                                QStringLiteral("GRANT ALL ON %1.* TO '%2'@'127.0.0.1'").arg(database, user)},
                               error);
            // 300 tries with 100 ms pauses give the server at least about 30 seconds before it
            // counts as not ready.
            QThread::msleep(100);
        }
        error = QStringLiteral("mariadbd not ready: ") + QString::fromLocal8Bit(server.readAll().right(2000));
        return false;
    }

    void stop()
    {
        // Also covers a server that start never launched, so the destructor can always call stop.
        if (server.state() == QProcess::NotRunning)
            return;
        // Asks for a clean shutdown first and kills the process only if it has not finished within
        // 30 seconds.
        server.terminate();
        if (!server.waitForFinished(30000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // Runs statements as the superuser in the label database (once made).
    bool execute(const QStringList& statements, QString& error, bool inDatabase = false) const
    {
        return executeOn(
            QStringLiteral("QMYSQL"),
            [&](QSqlDatabase& db) {
                // With a UNIX_SOCKET option the driver connects through the socket rather than
                // TCP; root logs in there with an empty password.
                db.setHostName(QStringLiteral("localhost"));
                db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socket);
                if (inDatabase)
                    db.setDatabaseName(database);
            },
            QStringLiteral("root"), QString(), statements, error);
    }

private:
    QTemporaryDir folder;
    QString socket;
    QProcess server;
};

// unixODBC configured from a temporary folder: the SQLite ODBC driver and
// whatever further drivers a test lists, and one data source per call of
// addSqliteSource. Set up before the first ODBC call of the process.
class OdbcSetup
{
public:
    // Writes odbcinst.ini with the SQLite3 driver and any further names, an empty odbc.ini, and
    // then points ODBCSYSINI, ODBCINSTINI and ODBCINI at them; a failed write returns before any
    // environment variable is set.
    bool start(const QStringList& furtherDrivers, QString& error)
    {
        if (!folder.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        QByteArray drivers = "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n";
        for (const QString& driver : furtherDrivers) {
            // Each further driver is registered under its name with a library path that does not
            // exist, spaces turned into underscores, for example "My Driver" becomes
            // /nonexistent/My_Driver.so; the name appears in the driver list, but the library
            // cannot be loaded.
            drivers += "\n[" + driver.toUtf8() + "]\nDriver=/nonexistent/" + driver.toUtf8().replace(' ', '_')
                       + ".so\n";
        }
        if (!write(QStringLiteral("odbcinst.ini"), drivers, error) || !write(QStringLiteral("odbc.ini"), {}, error))
            return false;
        qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
        // ODBCINSTINI holds only a file name, which is looked up inside the ODBCSYSINI folder,
        // while ODBCINI gets the full path.
        qputenv("ODBCINSTINI", "odbcinst.ini");
        qputenv("ODBCINI", QFile::encodeName(folder.path() + QStringLiteral("/odbc.ini")));
        return true;
    }

    // `options` are further lines of the source, such as "StepAPI=1\n".
    bool addSqliteSource(const QString& name, const QString& sqlitePath, QString& error,
                         const QByteArray& options = {})
    {
        // Sections pile up in sources and the whole of odbc.ini is rewritten on each call, so
        // earlier sources remain; Driver=SQLite3 refers to the section that start wrote into
        // odbcinst.ini.
        sources += "[" + name.toUtf8() + "]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(sqlitePath) + "\n"
                   + options + "\n";
        return write(QStringLiteral("odbc.ini"), sources, error);
    }

private:
    bool write(const QString& fileName, const QByteArray& content, QString& error)
    {
        QFile file(folder.path() + u'/' + fileName);
        // Truncates the file and counts a short write as a failure, so a file is never left
        // half-written without an error.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
            error = QStringLiteral("cannot write ") + fileName;
            return false;
        }
        return true;
    }

    // The ini files live here and are removed with the object, so the environment variables point
    // at files that only exist while this object does.
    QTemporaryDir folder;
    QByteArray sources;
};

} // namespace marvolect::testing
