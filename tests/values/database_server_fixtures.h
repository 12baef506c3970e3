#pragma once
// Real database servers for the database tests: a PostgreSQL server in a
// temporary folder on a free loopback port, and unixODBC with the SQLite
// ODBC driver behind a data source of a temporary odbc.ini.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marvolect::testing {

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
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Runs a program to its end; false with its output in `error`.
inline bool runProgram(const QStringList& command, QString& error, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        error = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// A PostgreSQL server of its own, run by the unprivileged "postgres"
// account (initdb and postgres refuse root); stopped on destruction.
class PostgresServer
{
public:
    QString user = QStringLiteral("marvolect");
    QString password = QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::Id128);
    int port = 0;

    ~PostgresServer() { stop(); }

    bool start(QString& error)
    {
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
        if (::chown(QFile::encodeName(root).constData(), account->pw_uid, account->pw_gid) != 0
            || ::chown(QFile::encodeName(passwordFile).constData(), account->pw_uid, account->pw_gid) != 0) {
            error = QStringLiteral("cannot hand the folder to postgres");
            return false;
        }
        asPostgres = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(account->pw_uid),
                      QStringLiteral("--regid=%1").arg(account->pw_gid), QStringLiteral("--clear-groups"),
                      QStringLiteral("--")};
        data = root + QStringLiteral("/data");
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
        if (!runProgram(asPostgres + QStringList{bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                                                 QStringLiteral("-l"), root + QStringLiteral("/server.log"),
                                                 QStringLiteral("-w"), QStringLiteral("-t"),
                                                 QStringLiteral("60"), QStringLiteral("-o"), options,
                                                 QStringLiteral("start")},
                        error)) {
            QFile log(root + QStringLiteral("/server.log"));
            if (log.open(QIODevice::ReadOnly))
                error += QString::fromLocal8Bit(log.read(4096));
            return false;
        }
        running = true;
        return true;
    }

    void stop()
    {
        if (!running)
            return;
        QString ignored;
        runProgram(asPostgres + QStringList{bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                                            QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                            QStringLiteral("stop")},
                   ignored);
        running = false;
    }

    // Runs setup statements as the superuser on its own connection.
    bool execute(const QStringList& statements, QString& error) const
    {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open(user, password)) {
                error = db.lastError().text();
                ok = false;
            }
            for (const QString& statement : statements) {
                if (!ok)
                    break;
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    error = statement + QStringLiteral(": ") + query.lastError().text();
                    ok = false;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

private:
    QTemporaryDir folder;
    QString bin;
    QString data;
    QStringList asPostgres;
    bool running = false;
};

// unixODBC configured from a temporary folder: the SQLite ODBC driver and
// whatever further drivers a test lists, and one data source per call of
// addSqliteSource. Set up before the first ODBC call of the process.
class OdbcSetup
{
public:
    bool start(const QStringList& furtherDrivers, QString& error)
    {
        if (!folder.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        QByteArray drivers = "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n";
        for (const QString& driver : furtherDrivers) {
            drivers += "\n[" + driver.toUtf8() + "]\nDriver=/nonexistent/" + driver.toUtf8().replace(' ', '_')
                       + ".so\n";
        }
        if (!write(QStringLiteral("odbcinst.ini"), drivers, error) || !write(QStringLiteral("odbc.ini"), {}, error))
            return false;
        qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
        qputenv("ODBCINSTINI", "odbcinst.ini");
        qputenv("ODBCINI", QFile::encodeName(folder.path() + QStringLiteral("/odbc.ini")));
        return true;
    }

    bool addSqliteSource(const QString& name, const QString& sqlitePath, QString& error)
    {
        sources += "[" + name.toUtf8() + "]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(sqlitePath) + "\n\n";
        return write(QStringLiteral("odbc.ini"), sources, error);
    }

private:
    bool write(const QString& fileName, const QByteArray& content, QString& error)
    {
        QFile file(folder.path() + u'/' + fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
            error = QStringLiteral("cannot write ") + fileName;
            return false;
        }
        return true;
    }

    QTemporaryDir folder;
    QByteArray sources;
};

} // namespace marvolect::testing
