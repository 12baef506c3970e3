// Batch print from the command line on a private cupsd: to a queue, into a
// printer-driver output file, database records into a print PDF, and the
// failures that end it before any job reaches a queue.

#include "badge_fixtures.h"
#include "code_reading.h"
#include "pdf_page.h"
#include "cups_fixtures.h"
#include "document/EtkFile.h"
#include "link_fixtures.h"
#include "print_fixtures.h"
#include "run_program.h"
#include "sheet_fixtures.h"
#include "test_files.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sched.h>
#include <sys/time.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

using Run = ProgramRun;

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// The environment of another login of the user in `root`: its own runtime
// folder, home and temporary folder, as a cron job or a second desktop
// session has.
QProcessEnvironment otherLogin(const QString& root)
{
    QProcessEnvironment env = programEnvironment();
    for (const char* name : {"runtime", "home", "tmp"})
        QDir().mkpath(root + u'/' + QLatin1String(name));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    return env;
}

// The first CPU this process may run on.
QString firstCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                return QString::number(cpu);
        }
    }
    return QStringLiteral("0");
}

std::unique_ptr<QProcess> start(const QStringList& arguments, const QProcessEnvironment& env = programEnvironment())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(MARVOLECT_EXECUTABLE), arguments);
    return process;
}

Run finish(QProcess& process)
{
    return finishProgram(process);
}

Run run(const QStringList& arguments, const QProcessEnvironment& env = programEnvironment())
{
    return finish(*start(arguments, env));
}

// The entries of `folder` whose names start with `prefix`.
QStringList entries(const QString& folder, const QString& prefix)
{
    return QDir(folder).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Waits until `folder` has an entry starting with `prefix`, and when
// `inside` is given, until one such entry holds it.
bool waitForEntry(const QString& folder, const QString& prefix, const QString& inside = QString())
{
    const auto there = [&] {
        const QStringList found = entries(folder, prefix);
        return std::any_of(found.cbegin(), found.cend(), [&](const QString& entry) {
            return inside.isEmpty() || QFileInfo::exists(folder + u'/' + entry + u'/' + inside);
        });
    };
    QElapsedTimer timer;
    timer.start();
    while (!there()) {
        if (timer.elapsed() > 60000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The five-digit numbers printed in a job the server keeps, in page order.
QStringList printedNumbers(const QString& spooled)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {spooled, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("pdftotext failed")};
    QStringList numbers;
    static const QRegularExpression number(QStringLiteral("\\b\\d{5}\\b"));
    auto it = number.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (it.hasNext())
        numbers.append(it.next().captured());
    return numbers;
}

// The Code 128 value in one cell of a 300 dpi A4 sheet of 3 x 8 labels.
QString cellCode(const QImage& page, int column, int row)
{
    const double pixelsPerMm = 300 / 25.4;
    return barcodeText(page.copy(
        QRectF(column * 70 * pixelsPerMm, row * 37 * pixelsPerMm, 70 * pixelsPerMm, 37 * pixelsPerMm).toRect()));
}

} // namespace

class TestBatchPrint : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_dir;
    QString m_label; // a counter label

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A label whose text counts the global "Zaehler" of a new variable
    // folder `name`, which holds the raw bytes `start`; returns the label.
    QString globalCounterLabel(const QString& name, const QByteArray& start)
    {
        const QString folder = path(name);
        QDir().mkpath(folder);
        QFile variable(folder + QStringLiteral("/Zaehler.VAR"));
        if (!variable.open(QIODevice::WriteOnly) || variable.write(start) != start.size())
            qFatal("cannot write the variable");
        EtkDocument document = gridLabel();
        document.objects = {globalObject(counterObject(QStringLiteral("00000")), QStringLiteral("Zaehler"))};
        document.objects[0].counter->counterGlobal = true; // the file keeps a counter's flag there
        const QString label = folder + QStringLiteral(".etk");
        QString error;
        if (!saveEtk(label, document, error))
            qFatal("label: %s", qPrintable(error));
        return label;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        EtkDocument document = gridLabel();
        document.objects = {counterObject(QStringLiteral("0001"))};
        m_label = path(QStringLiteral("zaehler.etk"));
        QVERIFY2(saveEtk(m_label, document, error), qPrintable(error));
    }

    void toQueue()
    {
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const Run result = run({m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                                QStringLiteral("--copies"), QStringLiteral("2")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("2 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(queueJobs(QStringLiteral("thermal")).size(), before.size() + 1);
    }

    void driverFile()
    {
        const QString file = path(QStringLiteral("etikett.prn"));
        const QList<int> before = queueJobs();
        const Run result = run({m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                                QStringLiteral("--printer-output"), file, QStringLiteral("--copies"),
                                QStringLiteral("3")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("3 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);
        QFile zpl(file);
        QVERIFY(zpl.open(QIODevice::ReadOnly));
        const QByteArray bytes = zpl.readAll();
        QVERIFY2(bytes.startsWith("~DG"), bytes.left(40).constData());
        QCOMPARE(bytes.count("^XG"), 3);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QCOMPARE(queueJobs(), before);
    }

    // A queue's job defaults reach the filters of a driver file as they
    // reach the queue's: the same bytes, and both say how many pages went out.
    void driverFileTakesQueueDefaults()
    {
        QString error;
        QVERIFY2(m_server.addQueue(QStringLiteral("defaults"), QStringLiteral("drv:///sample.drv/zebra.ppd"),
                                   {QStringLiteral("-o"), QStringLiteral("outputorder-default=reverse"),
                                    QStringLiteral("-o"), QStringLiteral("page-ranges-default=2-4")},
                                   error),
                 qPrintable(error));
        const QStringList arguments{m_label, QStringLiteral("--printer"), QStringLiteral("defaults"),
                                    QStringLiteral("--copies"), QStringLiteral("10")};
        const Run queued = run(arguments);
        QCOMPARE(queued.err, QString());
        QCOMPARE(queued.out, QStringLiteral("3 Seite(n) ausgegeben.\n"));
        QVERIFY2(m_server.waitIdle(QStringLiteral("defaults"), error), qPrintable(error));
        const QByteArray device = m_server.output(QStringLiteral("defaults"));
        QCOMPARE(device.count("^XG"), 3);

        const QString file = path(QStringLiteral("vorgaben.prn"));
        const Run filtered = run(arguments + QStringList{QStringLiteral("--printer-output"), file});
        QCOMPARE(filtered.err, QString());
        QCOMPARE(filtered.out, QStringLiteral("3 Seite(n) ausgegeben.\n"));
        QVERIFY(fileBytes(file) == device);
    }

    // 200 labels go through the filters in runs on two cores or more: the
    // same bytes as in one run on one core.
    void driverFileInRuns()
    {
        const QStringList arguments{m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                                    QStringLiteral("--copies"), QStringLiteral("200"),
                                    QStringLiteral("--printer-output")};
        const QString single = path(QStringLiteral("ein-lauf.prn"));
        const QString split = path(QStringLiteral("laeufe.prn"));
        QProcess pinned;
        pinned.setProcessEnvironment(programEnvironment());
        pinned.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), firstCpu(),
                                                            QStringLiteral(MARVOLECT_EXECUTABLE)}
                                                    + arguments + QStringList{single});
        const Run one = finish(pinned);
        QCOMPARE(one.err, QString());
        QCOMPARE(one.exitCode, 0);
        const Run runs = run(arguments + QStringList{split});
        QCOMPARE(runs.err, QString());
        QCOMPARE(runs.out, QStringLiteral("200 Seite(n) ausgegeben.\n"));
        QCOMPARE(runs.exitCode, 0);
        QFile a(single);
        QFile b(split);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = b.readAll();
        QCOMPARE(bytes.count("^XG"), 200);
        QVERIFY(bytes == a.readAll());
    }

    void failuresBeforeAnyJob_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString existing = path(QStringLiteral("vorhanden.prn"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("alt") == 3);
        const QString newFile = QStringLiteral("Die Druckdatei muss neu sein und in einem vorhandenen Verzeichnis liegen.");
        QTest::newRow("unknown printer") << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("nosuch")}
                                         << QStringLiteral("Drucker nicht gefunden. nosuch");
        QTest::newRow("existing driver file")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                           QStringLiteral("--printer-output"), existing}
            << newFile;
        QTest::newRow("driver file in a missing folder")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                           QStringLiteral("--printer-output"), path(QStringLiteral("fehlt/etikett.prn"))}
            << newFile;
        QTest::newRow("driver file of a queue without driver")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("raw"),
                           QStringLiteral("--printer-output"), path(QStringLiteral("roh.prn"))}
            << QStringLiteral("Für den Drucker „raw“ kann keine Druckertreiberdatei erzeugt werden.");
    }

    void failuresBeforeAnyJob()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QList<int> before = queueJobs();
        const Run result = run(arguments);
        QCOMPARE(result.err, error + u'\n');
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(queueJobs(), before);
        QFile existing(path(QStringLiteral("vorhanden.prn")));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("alt"));
        QVERIFY(!QFile::exists(path(QStringLiteral("roh.prn"))));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // Prints of one global counter from several logins of the user at once,
    // each process with its own runtime folder, home and temporary folder:
    // no number is printed twice, none is skipped, and the file ends at the
    // next one. A print that finds the counter moved on since it read it
    // (or still locked) refuses and prints nothing.
    void concurrentPrints_data()
    {
        QTest::addColumn<int>("processes");
        QTest::newRow("two") << 2;
        QTest::newRow("eight") << 8;
    }

    void concurrentPrints()
    {
        QFETCH(int, processes);
        constexpr int copies = 5;
        const QString name = QStringLiteral("gleichzeitig-%1").arg(processes);
        const QString label = globalCounterLabel(name, "00000");
        const QString variables = path(name);
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < processes; ++i)
            running.push_back(start({label, QStringLiteral("--printer"), QStringLiteral("thermal"), QStringLiteral("--copies"),
                                     QString::number(copies), QStringLiteral("--variables-dir"), variables},
                                    otherLogin(path(name + QStringLiteral("-login%1").arg(i)))));
        const QStringList refusals{
            QStringLiteral("„Zaehler“ wurde während der Druckvorbereitung geändert. Den Druck erneut aufrufen.\n"),
            QStringLiteral("Variablendatei konnte nicht gesperrt werden. %1/Zaehler.VAR\n").arg(variables)};
        int printed = 0;
        for (const auto& process : running) {
            const Run result = finish(*process);
            if (result.exitCode == 0) {
                QCOMPARE(result.out, QStringLiteral("%1 Seite(n) ausgegeben.\n").arg(copies));
                ++printed;
            } else {
                QCOMPARE(result.exitCode, 1);
                QVERIFY2(refusals.contains(result.err), qPrintable(result.err));
            }
        }
        QVERIFY(printed >= 1);

        QList<int> jobs = queueJobs(QStringLiteral("thermal"));
        jobs = jobs.mid(before.size());
        QCOMPARE(jobs.size(), printed);
        QStringList numbers;
        for (int job : std::as_const(jobs))
            numbers += printedNumbers(m_server.folder() + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
        numbers.sort();
        QStringList expected;
        for (int n = 0; n < printed * copies; ++n)
            expected.append(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        QCOMPARE(numbers, expected);
        QCOMPARE(fileBytes(variables + QStringLiteral("/Zaehler.VAR")),
                 "\xEF\xBB\xBF" + QStringLiteral("%1").arg(printed * copies, 5, 10, QLatin1Char('0')).toUtf8());
    }

    // Clean-up tools remove hidden files: the lock file of a counter that
    // a print holds is taken away, and a second print starts meanwhile. No
    // number is printed twice, and the file counts every label printed.
    void lockFileRemovedDuringPrint()
    {
        const QString name = QStringLiteral("entfernt");
        const QString label = globalCounterLabel(name, "40000");
        const QString variables = path(name);
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const auto print = [&](int copies, int login) {
            return start({label, QStringLiteral("--printer"), QStringLiteral("thermal"), QStringLiteral("--copies"),
                          QString::number(copies), QStringLiteral("--variables-dir"), variables},
                         otherLogin(path(name + QStringLiteral("-login%1").arg(login))));
        };
        std::unique_ptr<QProcess> first = print(500, 1);
        QVERIFY(waitForEntry(variables, QStringLiteral(".MarvolectVyx-VAR-")));
        QTest::qWait(100);
        const QStringList lockFiles = entries(variables, QStringLiteral(".MarvolectVyx-VAR-"));
        QCOMPARE(lockFiles.size(), 1);
        QVERIFY(QFile::remove(variables + u'/' + lockFiles.first()));
        const Run second = finish(*print(100, 2));
        QVERIFY(first->waitForFinished(300000));
        QVERIFY2(first->exitStatus() == QProcess::NormalExit && first->exitCode() == 0,
                 first->readAllStandardError().constData());
        QCOMPARE(second.exitCode, 1);
        // Refused while the first holds the lock, or after it, as its file changed.
        const QStringList refusals{
            QStringLiteral("Variablendatei konnte nicht gesperrt werden. %1/Zaehler.VAR\n").arg(variables),
            QStringLiteral("„Zaehler“ wurde während der Druckvorbereitung geändert. Den Druck erneut aufrufen.\n")};
        QVERIFY2(refusals.contains(second.err), qPrintable(second.err));
        QList<int> jobs = queueJobs(QStringLiteral("thermal")).mid(before.size());
        QCOMPARE(jobs.size(), 1);
        QStringList numbers = printedNumbers(m_server.folder() + QStringLiteral("/spool/d%1-001").arg(jobs.first(), 5, 10, QLatin1Char('0')));
        QCOMPARE(numbers.size(), 500);
        QCOMPARE(numbers.first(), QStringLiteral("40000"));
        QCOMPARE(numbers.last(), QStringLiteral("40499"));
        QCOMPARE(fileBytes(variables + QStringLiteral("/Zaehler.VAR")), QByteArray("\xEF\xBB\xBF" "40500"));
    }

    // SIGTERM ends a print cleanly: no file, no temporary folder, the
    // counter's file as it was. A print killed outright leaves its folders
    // (one beside the driver output file, one with the segments for the
    // queue); the next print of the user removes them, and the counter
    // counts only the print that was finished.
    void terminatedPrints()
    {
        const QString label = globalCounterLabel(QStringLiteral("beendet"), "41");
        const QString variable = path(QStringLiteral("beendet/Zaehler.VAR"));
        const QString target = path(QStringLiteral("ende"));
        QDir().mkpath(target);
        const QProcessEnvironment login = otherLogin(path(QStringLiteral("beendet-login")));
        const QString temporary = login.value(QStringLiteral("TMPDIR"));
        const auto print = [&](const QString& output, int copies) {
            QStringList arguments{label, QStringLiteral("--printer"), QStringLiteral("thermal"), QStringLiteral("--copies"),
                                  QString::number(copies), QStringLiteral("--variables-dir"), path(QStringLiteral("beendet"))};
            if (!output.isEmpty())
                arguments << QStringLiteral("--printer-output") << target + u'/' + output;
            return start(arguments, login);
        };
        const QString besideTarget = QStringLiteral(".marvolect-druck-");
        const QString spool = QStringLiteral("MarvolectVyx-Druck-");

        // A closed terminal or SSH session (SIGHUP) and SIGQUIT as well.
        for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
            std::unique_ptr<QProcess> terminated = print(QStringLiteral("a.prn"), 300);
            QVERIFY(waitForEntry(target, besideTarget));
            ::kill(pid_t(terminated->processId()), signal);
            QVERIFY(terminated->waitForFinished(60000));
            QCOMPARE(terminated->exitStatus(), QProcess::CrashExit);
            QCOMPARE(entries(target, QString()), QStringList());
            QCOMPARE(fileBytes(variable), QByteArray("41"));
        }

        // Killed once the folder is locked, so the next print finds it stale.
        const QString lock = QStringLiteral("print.lock");
        std::unique_ptr<QProcess> killed = print(QStringLiteral("b.prn"), 300);
        QVERIFY(waitForEntry(target, besideTarget, lock));
        killed->kill();
        QVERIFY(killed->waitForFinished(60000));
        std::unique_ptr<QProcess> killedOnQueue = print(QString(), 300);
        QVERIFY(waitForEntry(temporary, spool, lock));
        killedOnQueue->kill();
        QVERIFY(killedOnQueue->waitForFinished(60000));
        QCOMPARE(entries(target, besideTarget).size(), 1);
        QCOMPARE(entries(temporary, spool).size(), 1);
        QCOMPARE(fileBytes(variable), QByteArray("41"));

        // Prints killed while making their folders, before locking them, an
        // hour ago; a folder of the user's own under the same prefix stays.
        const auto leftHalfMade = [](const QString& folder, bool withNewLock) {
            QVERIFY(QDir().mkpath(folder));
            if (withNewLock) {
                QFile newLock(folder + QStringLiteral("/print.lock.new"));
                QVERIFY(newLock.open(QIODevice::WriteOnly));
            }
            const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            QCOMPARE(::utimes(QFile::encodeName(folder).constData(), anHourAgo), 0);
        };
        leftHalfMade(target + u'/' + besideTarget + QStringLiteral("abc123"), true);
        leftHalfMade(temporary + u'/' + spool + QStringLiteral("def456"), false);
        leftHalfMade(temporary + u'/' + spool + QStringLiteral("meine-eigenen"), false);

        const Run next = finish(*print(QStringLiteral("c.prn"), 1));
        QCOMPARE(next.err, QString());
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(entries(target, QString()), QStringList{QStringLiteral("c.prn")});
        QCOMPARE(entries(temporary, spool), QStringList{spool + QStringLiteral("meine-eigenen")});
        QCOMPARE(fileBytes(variable), QByteArray("\xEF\xBB\xBF" "42"));

        // A queue print ended by SIGHUP takes its segment folder with it;
        // the pages painted so far went to the queue, and it says how many
        // labels that were (none, on a machine too busy to get that far).
        std::unique_ptr<QProcess> hungUp = print(QString(), 300);
        QVERIFY(waitForEntry(temporary, spool, lock));
        QTest::qWait(300);
        ::kill(pid_t(hungUp->processId()), SIGHUP);
        QVERIFY(hungUp->waitForFinished(60000));
        QCOMPARE(hungUp->exitStatus(), QProcess::CrashExit);
        QCOMPARE(entries(temporary, spool), QStringList{spool + QStringLiteral("meine-eigenen")});
        const int labels = QString::fromUtf8(fileBytes(variable).mid(3)).toInt() - 42;
        QVERIFY2(labels >= 0 && labels < 300, qPrintable(QString::number(labels)));
        QString expected = QStringLiteral("Der Druckauftrag wurde abgebrochen.\n");
        if (labels > 0)
            expected += QStringLiteral("%1 Etikett(en) wurden bereits an den Drucker übergeben.\n").arg(labels);
        QCOMPARE(QString::fromUtf8(hungUp->readAllStandardError()), expected);
    }

    // A print PDF that cannot be written names the file and says why.
    void printPdfFileErrors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QDir().mkpath(path(QStringLiteral("ordner.pdf")));
        QTest::newRow("missing folder") << path(QStringLiteral("fehlt/etikett.pdf"))
                                        << QStringLiteral("Der Ordner ist nicht vorhanden.");
        QTest::newRow("a folder of that name") << path(QStringLiteral("ordner.pdf"))
                                               << QStringLiteral("Unter diesem Namen liegt ein Ordner.");
    }

    void printPdfFileErrors()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const Run result = run({m_label, QStringLiteral("--print-pdf"), target});
        QCOMPARE(result.err, QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden. %2\n").arg(target, reason));
        QCOMPARE(result.exitCode, 1);
    }

    // The job's own notes reach standard error: a linked label that cannot
    // be opened is named, and the print goes on without it.
    void jobNotes()
    {
        const QString label = writeLabel(path(QStringLiteral("notiz/oben.etk")), QStringLiteral("fehlt.etk=1"));
        const Run result = run({label, QStringLiteral("--linked"), QStringLiteral("--print-pdf"),
                                path(QStringLiteral("notiz/oben.pdf"))});
        QCOMPARE(result.err, QStringLiteral("Verknüpftes Etikett konnte nicht geöffnet werden. %1\n")
                                 .arg(path(QStringLiteral("notiz/fehlt.etk"))));
        QCOMPARE(result.out, QStringLiteral("1 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);
    }

    // Badges whose photo cannot be used print the label's own picture; each
    // such record is named on standard error with the file tried, then how
    // many, and the program ends with 2 (complete, but not as asked). The
    // photos named relative to the label are found beside it, not in the
    // folder the program was started in.
    void standInPicturesReported()
    {
        BadgeLabel badge;
        QString error;
        QVERIFY2(writeBadgeLabel(path(QStringLiteral("ausweise")), QStringLiteral("ausweise"), badge, error),
                 qPrintable(error));
        const QString pdf = path(QStringLiteral("ausweise.pdf"));
        QProcessEnvironment env = programEnvironment();
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path(QString()));
        process->start(QStringLiteral(MARVOLECT_EXECUTABLE),
                       {badge.label, QStringLiteral("--print-pdf"), pdf, QStringLiteral("--records"),
                        QStringLiteral("--record-count"), QStringLiteral("0")});
        const Run result = finish(*process);
        QCOMPARE(result.err, badgeJobNotes(badge).join(u'\n') + u'\n');
        QCOMPARE(result.out, QStringLiteral("4 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 2);
        const QList<QColor> shown{kBadgeRed, kBadgeEmbedded, kBadgeEmbedded, kBadgeBlue};
        for (int n = 1; n <= 4; ++n) {
            const QImage page = renderedPdfPage(pdf, n, 25.4, error); // one pixel per mm
            QVERIFY2(!page.isNull(), qPrintable(error));
            QVERIFY2(badgeColour(page.pixelColor(int(kBadgePhotoX), int(kBadgePhotoY)), shown.at(n - 1)),
                     qPrintable(QString::number(n)));
        }
    }

    // Records 9 to 24 fill one sheet in their order.
    void recordsIntoPrintPdf()
    {
        QString error;
        const QString database = path(QStringLiteral("artikel.db"));
        QVERIFY2(writeRecordTable(database, 40, error), qPrintable(error));
        const QString label = path(QStringLiteral("bogen.etk"));
        QVERIFY2(saveEtk(label, recordLabel(database, true), error), qPrintable(error));
        const QString pdf = path(QStringLiteral("bogen.pdf"));
        const Run result = run({label, QStringLiteral("--print-pdf"), pdf, QStringLiteral("--records"),
                                QStringLiteral("--first-record"), QStringLiteral("9"), QStringLiteral("--record-count"),
                                QStringLiteral("16")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("1 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);

        QVERIFY2(runProgram({QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("300"),
                             QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                             path(QStringLiteral("bogen"))},
                            error),
                 qPrintable(error));
        const QImage page = QImage(path(QStringLiteral("bogen.png"))).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());
        QStringList decoded;
        QStringList expected;
        for (int cell = 0; cell < 24; ++cell) {
            decoded << cellCode(page, cell % 3, cell / 3);
            expected << (cell < 16 ? recordCode(9 + cell) : QString());
        }
        QCOMPARE(decoded, expected);
    }
};

MARVOLECT_TEST_MAIN(TestBatchPrint)
#include "tst_batch_print.moc"
