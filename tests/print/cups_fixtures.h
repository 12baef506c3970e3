#pragma once
// A private CUPS server for the printing tests: cupsd on a socket in a
// temporary folder with file-device queues, stopped on destruction. The
// process's CUPS client calls go to it once `start` has run.

#include "run_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unistd.h>

namespace marvolect::testing {

// A PPD of an office printer: three papers (one without a Windows number),
// no custom sizes, duplex, two resolutions, a print mode that 600 dpi
// excludes, and a booklet mode that every resolution excludes.
inline QByteArray officePpd()
{
    return QByteArrayLiteral(R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Marvolect"
*Product: "(Office Test)"
*ModelName: "Marvolect Office Test"
*ShortNickName: "Marvolect Office Test"
*NickName: "Marvolect Office Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A6/A6: "<</PageSize[297 420]>>setpagedevice"
*PageSize w283h170/100 x 60 mm: "<</PageSize[283 170]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A6/A6: "<</PageSize[297 420]>>setpagedevice"
*PageRegion w283h170/100 x 60 mm: "<</PageSize[283 170]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea A6/A6: "12 12 285 408"
*ImageableArea w283h170/100 x 60 mm: "0 0 283 170"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A6/A6: "297 420"
*PaperDimension w283h170/100 x 60 mm: "283 170"
*OpenUI *Duplex/Two-Sided: PickOne
*OrderDependency: 20 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 dpi: "<</HWResolution[300 300]>>setpagedevice"
*Resolution 600dpi/600 dpi: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *OutputMode/Print Quality: PickOne
*OrderDependency: 20 AnySetup *OutputMode
*DefaultOutputMode: Draft
*OutputMode Draft/Draft: ""
*OutputMode Normal/Normal: ""
*CloseUI: *OutputMode
*UIConstraints: *Resolution 600dpi *OutputMode Draft
*UIConstraints: *OutputMode Draft *Resolution 600dpi
*OpenUI *Booklet/Booklet: PickOne
*OrderDependency: 20 AnySetup *Booklet
*DefaultBooklet: False
*Booklet False/Off: ""
*Booklet True/On: ""
*CloseUI: *Booklet
*UIConstraints: *Booklet True *Resolution
*UIConstraints: *Resolution *Booklet True
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd");
}

// The office PPD with two custom options taking one number each, as
// cups-filters' PPDs carry numeric driver parameters.
inline QByteArray customParameterPpd()
{
    return officePpd() + QByteArrayLiteral(R"ppd(*OpenUI *Balance/Black Balance: PickOne
*OrderDependency: 20 AnySetup *Balance
*DefaultBalance: 4
*Balance 4/Normal: ""
*Balance 8/Strong: ""
*CloseUI: *Balance
*CustomBalance True/Custom Balance: "pop"
*ParamCustomBalance Value/Balance: 1 int 0 8
*OpenUI *Gamma/Gamma: PickOne
*OrderDependency: 20 AnySetup *Gamma
*DefaultGamma: 1
*Gamma 1/Linear: ""
*Gamma 2/Strong: ""
*CloseUI: *Gamma
*CustomGamma True/Custom Gamma: "pop"
*ParamCustomGamma Value/Gamma: 1 real 0.5 3.2
)ppd");
}

// The ids of the jobs of a queue (of every queue for an empty name), oldest first.
inline QList<int> queueJobs(const QString& queue = {})
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.isEmpty() ? nullptr : queue.toUtf8().constData(),
                                   0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids.append(jobs[i].id);
    cupsFreeJobs(count > 0 ? count : 0, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A job attribute (the options it was submitted with among them) as the
// server keeps it; empty when the job has none of that name.
inline QString jobAttribute(int id, const char* name)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 QStringLiteral("ipp://localhost/jobs/%1").arg(id).toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const QString value = attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
    ippDelete(response);
    return value;
}

// A queue that refuses new jobs, with the reason "Wartung", while this
// lives; it accepts them again after.
class RefusingQueue
{
public:
    explicit RefusingQueue(const QString& queue) : m_queue(queue)
    {
        runProgram({QStringLiteral("cupsreject"), QStringLiteral("-r"), QStringLiteral("Wartung"), queue}, m_error);
    }
    ~RefusingQueue()
    {
        QString ignored;
        runProgram({QStringLiteral("cupsaccept"), m_queue}, ignored);
    }
    RefusingQueue(const RefusingQueue&) = delete;
    RefusingQueue& operator=(const RefusingQueue&) = delete;

    // Why the queue could not be made to refuse; empty when it refuses.
    const QString& error() const { return m_error; }

private:
    QString m_queue;
    QString m_error;
};

class CupsServer
{
public:
    ~CupsServer() { stop(); }

    QString folder() const { return dir.path(); }
    QString outputPath(const QString& queue) const { return dir.path() + QStringLiteral("/out/") + queue + ".out"; }

    // Starts cupsd with the queues "thermal" (CUPS's sample ZPL driver, the
    // default printer), "office" (officePpd()) and "raw" (no driver).
    bool start(QString& error)
    {
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        const group* lp = ::getgrnam("lp");
        if (!lp) {
            error = QStringLiteral("no lp group (is cups installed?)");
            return false;
        }
        const QString root = dir.path();
        // Filters run as lp and must reach the PPDs below this folder.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "out", "ppd"}) {
            const QString path = root + u'/' + QLatin1String(sub);
            if (!QDir().mkpath(path) || ::chown(QFile::encodeName(path).constData(), 0, lp->gr_gid) != 0
                || ::chmod(QFile::encodeName(path).constData(), 0770) != 0) {
                error = QStringLiteral("cannot prepare ") + path;
                return false;
            }
        }
        const QString socket = root + QStringLiteral("/cups.sock");
        if (!write(root + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("Listen %1\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
                                  "LogLevel warn\nMaxJobs 0\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(socket)
                       .toUtf8(),
                   error)
            || !write(root + QStringLiteral("/cups-files.conf"),
                      QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                     "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                     "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                     "FileDevice Yes\nSystemGroup root\n")
                          .arg(root)
                          .toUtf8(),
                      error)
            || !write(root + QStringLiteral("/office.ppd"), officePpd(), error))
            return false;

        // Every CUPS call of this process goes to the private server; the
        // client's local shortcuts (PPD copies) look in its folder too.
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        qputenv("CUPS_SERVERROOT", QFile::encodeName(root));
        cupsSetServer(QFile::encodeName(socket).constData());

        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies takes its server along.
        daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon.start(QStringLiteral("/usr/sbin/cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                      QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!daemon.waitForStarted(10000)) {
            error = QStringLiteral("cupsd does not start: ") + daemon.errorString();
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        while (!listening(socket)) {
            if (daemon.state() != QProcess::Running || timer.elapsed() > 20000) {
                error = QStringLiteral("cupsd is not answering: ") + QString::fromLocal8Bit(daemon.readAll()) + log();
                return false;
            }
            QThread::msleep(50);
        }
        return runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("thermal"), QStringLiteral("-E"),
                    QStringLiteral("-v"), QStringLiteral("file://") + outputPath(QStringLiteral("thermal")),
                    QStringLiteral("-m"), QStringLiteral("drv:///sample.drv/zebra.ppd")},
                   error)
            && runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("office"), QStringLiteral("-E"),
                    QStringLiteral("-v"), QStringLiteral("file://") + outputPath(QStringLiteral("office")),
                    QStringLiteral("-P"), root + QStringLiteral("/office.ppd")},
                   error)
            && runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("raw"), QStringLiteral("-E"),
                           QStringLiteral("-v"), QStringLiteral("file://") + outputPath(QStringLiteral("raw"))},
                          error)
            && runProgram({QStringLiteral("lpadmin"), QStringLiteral("-d"), QStringLiteral("thermal")}, error);
    }

    // Adds a queue with its own PPD, written into the server's folder.
    bool addQueue(const QString& queue, const QByteArray& ppd, QString& error)
    {
        const QString path = dir.path() + u'/' + queue + QStringLiteral(".ppd");
        return write(path, ppd, error)
            && runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), queue, QStringLiteral("-E"),
                           QStringLiteral("-v"), QStringLiteral("file://") + outputPath(queue), QStringLiteral("-P"),
                           path},
                          error);
    }

    // Adds a file-device queue with the driver `model` (as lpinfo -m names
    // it) and further lpadmin arguments such as job defaults.
    bool addQueue(const QString& queue, const QString& model, const QStringList& more, QString& error) const
    {
        return runProgram(QStringList{QStringLiteral("lpadmin"), QStringLiteral("-p"), queue, QStringLiteral("-E"),
                                      QStringLiteral("-v"), QStringLiteral("file://") + outputPath(queue),
                                      QStringLiteral("-m"), model}
                              + more,
                          error);
    }

    // Points this process's CUPS calls at the server again (after a test
    // fixture sent them elsewhere).
    void use() const
    {
        const QByteArray socket = QFile::encodeName(dir.path() + QStringLiteral("/cups.sock"));
        qputenv("CUPS_SERVER", socket);
        cupsSetServer(socket.constData());
    }

    void stop()
    {
        if (daemon.state() == QProcess::NotRunning)
            return;
        daemon.terminate(); // SIGTERM to cupsd's own process id
        if (!daemon.waitForFinished(10000)) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }

    // Waits until the queue has no pending job; false when one is still
    // pending after the time limit or the last one did not complete.
    bool waitIdle(const QString& queue, QString& error, int timeoutMs = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray name = queue.toUtf8();
        for (;;) {
            cups_job_t* jobs = nullptr;
            const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(active > 0 ? active : 0, jobs);
            if (active == 0)
                break;
            if (timer.elapsed() > timeoutMs) {
                error = QStringLiteral("the queue %1 is still busy").arg(queue) + log();
                return false;
            }
            QThread::msleep(50);
        }
        cups_job_t* jobs = nullptr;
        const int done = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_COMPLETED);
        ipp_jstate_t last = IPP_JSTATE_COMPLETED;
        int lastId = -1;
        for (int i = 0; i < done; ++i) {
            if (jobs[i].id > lastId) {
                lastId = jobs[i].id;
                last = jobs[i].state;
            }
        }
        cupsFreeJobs(done > 0 ? done : 0, jobs);
        if (last != IPP_JSTATE_COMPLETED) {
            error = QStringLiteral("the last job on %1 ended in state %2").arg(queue).arg(int(last)) + log();
            return false;
        }
        return true;
    }

    QByteArray output(const QString& queue) const
    {
        QFile file(outputPath(queue));
        return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024 * 1024) : QByteArray();
    }

    QString log() const
    {
        QFile file(dir.path() + QStringLiteral("/log/error_log"));
        return file.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(file.read(16384))
                                              : QString();
    }

private:
    static bool write(const QString& path, const QByteArray& bytes, QString& error)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            error = QStringLiteral("cannot write ") + path;
            return false;
        }
        return true;
    }

    static bool listening(const QString& socket)
    {
        http_t* http = httpConnect2(QFile::encodeName(socket).constData(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr);
        httpClose(http);
        return http != nullptr;
    }

    QTemporaryDir dir;
    QProcess daemon;
};

} // namespace marvolect::testing
