// Page output on the queues of a private cupsd: the paper each page gets,
// one CUPS job per printer and paper, refusals and cancels, pages handed
// over, and the variable locks of a print.

#include "cups_fixtures.h"
#include "language/Translation.h"
#include "link_fixtures.h"
#include "lock_holder.h"
#include "print/LabelPrint.h"
#include "print/PrinterDriver.h"
#include "print/PrinterSettings.h"
#include "print_fixtures.h"
#include "test_files.h"
#include "testmain.h"
#include "values/GlobalVariables.h"

#include <QElapsedTimer>
#include <QPrinter>
#include <QRegularExpression>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// One job the server received, read from the files it keeps.
struct ReceivedJob
{
    QString queue;
    QString pageSize; // the PageSize option it carried
    QString pdf;      // "pages × width x height" of its document
};

EtkDocument sizedLabel(double width, double height, const QString& printer = {}, const QString& links = {})
{
    EtkDocument document = groupLabel(links, {textObject(QStringLiteral("A"))});
    document.labelWidth = document.pageWidth = width;
    document.labelHeight = document.pageHeight = height;
    document.printerName = printer;
    return document;
}

using LinkedSizes = QList<QPair<QString, QSizeF>>; // printer, label size

// The label graphics (~DG commands) of ZPL output, one per label.
QList<QByteArray> labelGraphics(const QByteArray& zpl)
{
    QList<QByteArray> graphics;
    for (const QByteArray& command : zpl.split('~')) {
        if (command.startsWith("DG"))
            graphics.append(command);
    }
    return graphics;
}

QString variableValue(const QString& folder)
{
    QString value;
    QString error;
    return readGlobalVariable(folder, QStringLiteral("Zaehler"), value, error) ? value : error;
}

} // namespace

class TestPrintJobCups : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_dir;
    int m_lastJob = 0;
    int m_groups = 0;

    // The jobs since the last call, in submission order, once the queues are idle.
    QList<ReceivedJob> newJobs()
    {
        QString error;
        for (const char* queue : {"thermal", "office"}) {
            if (!m_server.waitIdle(QString::fromLatin1(queue), error))
                qWarning("%s", qPrintable(error));
        }
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        QMap<int, QString> queues;
        for (int i = 0; i < count; ++i) {
            if (jobs[i].id > m_lastJob)
                queues.insert(jobs[i].id, QString::fromUtf8(jobs[i].dest));
        }
        cupsFreeJobs(count > 0 ? count : 0, jobs);
        QList<ReceivedJob> received;
        for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
            const QString spool = m_server.folder() + QStringLiteral("/spool/");
            received.append({it.value(), jobAttribute(it.key(), "PageSize"),
                             pdfSummary(spool + QStringLiteral("d%1-001").arg(it.key(), 5, 10, QLatin1Char('0')))});
            m_lastJob = it.key();
        }
        return received;
    }

    static QStringList queuesOf(const QList<ReceivedJob>& jobs)
    {
        QStringList queues;
        for (const ReceivedJob& job : jobs)
            queues.append(job.queue);
        return queues;
    }

    struct Outcome
    {
        bool ok = false;
        QString error;
        QList<QString> notes;
        QList<int> handedOver;
    };

    static Outcome print(const LabelPrintJob& job, const QString& queue, LabelPrintControl control = {})
    {
        Outcome outcome;
        const std::unique_ptr<QPrinter> printer = makePrinter(queue);
        if (!printer) {
            outcome.error = QStringLiteral("no printer ") + queue;
            return outcome;
        }
        job.applyDriverSettings(*printer);
        control.pagesHandedOver = [&](int pages) { outcome.handedOver.append(pages); };
        outcome.ok = job.print(*printer, outcome.error, &outcome.notes, control, true);
        return outcome;
    }

    static void prepare(LabelPrintJob& job, const EtkDocument& document, int quantity = 1,
                        LabelPrintOptions options = linkedOptions(), const QString& path = {})
    {
        options.quantity = quantity;
        QString error;
        QVERIFY2(job.prepare(document, path, options, error), qPrintable(error));
    }

    // A job of `quantity` labels counting the global "Zaehler" of a fresh
    // folder that holds `start` (no file when empty); returns the folder.
    QString prepareGlobalCounter(LabelPrintJob& job, const QString& name, const QString& start, int quantity)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        QString error;
        if (!start.isEmpty() && !writeGlobalVariable(folder, QStringLiteral("Zaehler"), start, error))
            qFatal("variable: %s", qPrintable(error));
        EtkDocument document = sizedLabel(50, 30);
        document.objects.append(globalObject(counterObject(QStringLiteral("0001")), QStringLiteral("Zaehler")));
        LabelPrintOptions options;
        options.variables.variableDirectory = folder;
        prepare(job, document, quantity, options);
        return folder;
    }

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
    }

    void init() { newJobs(); }

    void paperChoice_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("office, its 99.8 x 59.97 paper") << "office" << QSizeF(100, 60) << QString() << QString()
                                                        << "w283h170";
        QTest::newRow("office, A4 for a size it lacks")
            << "office" << QSizeF(102, 60) << QString()
            << "Etikett 102 × 60 mm auf Druckerpapier 210 × 297 mm, im Originalmaßstab." << "A4";
        QTest::newRow("office, too large") << "office" << QSizeF(400, 400)
                                           << "Der Drucker unterstützt das Seitenformat 400 × 400 mm nicht."
                                           << QString() << QString();
        QTest::newRow("thermal, custom size") << "thermal" << QSizeF(50, 30) << QString() << QString()
                                              << "Custom.50x30mm";
        QTest::newRow("thermal, its 4 x 2 in paper") << "thermal" << QSizeF(101.6, 50.8) << QString() << QString()
                                                     << "w288h144";
    }

    void paperChoice()
    {
        QFETCH(QString, queue);
        QFETCH(QSizeF, size);
        QFETCH(QString, failure);
        QFETCH(QString, note);
        QFETCH(QString, pageSize);
        LabelPrintJob job;
        prepare(job, sizedLabel(size.width(), size.height()));
        const Outcome outcome = print(job, queue);
        QCOMPARE(outcome.error, failure);
        QCOMPARE(outcome.ok, failure.isEmpty());
        QCOMPARE(outcome.notes, note.isEmpty() ? QStringList() : QStringList{note});
        const QList<ReceivedJob> jobs = newJobs();
        if (!failure.isEmpty()) {
            QVERIFY(jobs.isEmpty());
            QVERIFY(outcome.handedOver.isEmpty());
            return;
        }
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().queue, queue);
        QCOMPARE(jobs.first().pageSize, pageSize);
        QCOMPARE(outcome.handedOver, QList<int>{1});
        if (pageSize == QLatin1String("Custom.50x30mm")) {
            const QByteArray zpl = m_server.output(queue);
            QVERIFY2(zpl.contains("^PW400"), zpl.left(400).constData());
        }
    }

    // Ten counter labels on the ZPL printer: one job, ten label graphics,
    // the stored darkness.
    void counterJobOnThermal()
    {
        storePrinterSettings(QStringLiteral("thermal"), R"(["Darkness","25"])");
        EtkDocument document = sizedLabel(50, 30);
        document.objects.append(counterObject(QStringLiteral("0001")));
        LabelPrintJob job;
        prepare(job, document, 10);
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        storePrinterSettings(QStringLiteral("thermal"), {});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.handedOver, QList<int>{10});
        const QList<ReceivedJob> jobs = newJobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().pdf, QStringLiteral("10 × 142 x 85"));
        const QByteArray zpl = m_server.output(QStringLiteral("thermal"));
        QCOMPARE(zpl.count("~DG"), 10); // one downloaded graphic per label
        QVERIFY2(zpl.contains("~SD25"), zpl.left(400).constData());
    }

    // A job keeps the offset it started with: one stored while it prints
    // moves nothing of it.
    void offsetStoredWhilePrinting()
    {
        const QString queue = QStringLiteral("thermal");
        storePrinterUserOffsetMm(queue, {});
        const auto reset = qScopeGuard([&] { storePrinterUserOffsetMm(queue, {}); });
        EtkDocument document = sizedLabel(50, 30);
        document.objects.first().text = QStringLiteral("AAAAAAAAAAAAAAA");
        LabelPrintJob job;
        prepare(job, document, 4);
        LabelPrintControl control;
        control.pageProgress = [&](int completed, int) {
            if (completed == 1)
                storePrinterUserOffsetMm(queue, {0, 20});
        };
        const Outcome outcome = print(job, queue, control);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(newJobs().size(), 1);
        const QList<QByteArray> labels = labelGraphics(m_server.output(queue));
        QCOMPARE(labels.size(), 4);
        for (const QByteArray& label : labels)
            QVERIFY2(label == labels.first(), label.left(200).constData());

        // The next job starts with the stored offset.
        QCOMPARE(printerUserOffsetMm(queue), QPointF(0, 20));
        LabelPrintJob next;
        prepare(next, document, 1);
        QVERIFY(print(next, queue).ok);
        QCOMPARE(newJobs().size(), 1);
        const QList<QByteArray> shifted = labelGraphics(m_server.output(queue));
        QCOMPARE(shifted.size(), 1);
        QVERIFY(shifted.first() != labels.first());
    }

    // One CUPS job per run of pages with one printer and one paper.
    void segments_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<LinkedSizes>("linked");
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<QStringList>("pdfs");
        QTest::newRow("two sizes, one printer")
            << "thermal" << LinkedSizes{{"thermal", QSizeF(50, 30)}}
            << QStringList{"thermal", "thermal"} << QStringList{"1 × 283 x 170", "1 × 142 x 85"};
        QTest::newRow("thermal, office, thermal")
            << "thermal"
            << LinkedSizes{{"office", QSizeF(100, 60)}, {"thermal", QSizeF(100, 60)}}
            << QStringList{"thermal", "office", "thermal"}
            << QStringList{"1 × 283 x 170", "1 × 283 x 170", "1 × 283 x 170"};
        QTest::newRow("two office labels, one paper")
            << "thermal" << LinkedSizes{{"office", QSizeF(100, 60)}, {"office", QSizeF(100, 60)}}
            << QStringList{"thermal", "office"} << QStringList{"1 × 283 x 170", "2 × 283 x 170"};
        QTest::newRow("a printer not installed")
            << "thermal" << LinkedSizes{{"Zebra ZT410 (Büro)", QSizeF(100, 60)}}
            << QStringList{"thermal"} << QStringList{"2 × 283 x 170"};
    }

    void segments()
    {
        QFETCH(QString, top);
        QFETCH(LinkedSizes, linked);
        QFETCH(QStringList, queues);
        QFETCH(QStringList, pdfs);
        const QString folder = m_dir.filePath(QStringLiteral("group-%1").arg(++m_groups));
        QStringList links;
        for (qsizetype i = 0; i < linked.size(); ++i) {
            const QString path = writeLabel(folder + QStringLiteral("/linked%1.etk").arg(i),
                                            sizedLabel(linked[i].second.width(), linked[i].second.height(),
                                                       linked[i].first));
            links.append(path + QStringLiteral("=1"));
        }
        const QString topPath = writeLabel(folder + QStringLiteral("/top.etk"),
                                           sizedLabel(100, 60, QString(), links.join(u'\n')));
        LabelPrintJob job;
        EtkDocument document = sizedLabel(100, 60, QString(), links.join(u'\n'));
        prepare(job, document, 1, linkedOptions(), topPath);
        QCOMPARE(job.parts().size(), linked.size() + 1);
        const Outcome outcome = print(job, top);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        const QList<ReceivedJob> jobs = newJobs();
        QCOMPARE(queuesOf(jobs), queues);
        QStringList received;
        for (const ReceivedJob& one : jobs)
            received.append(one.pdf);
        QCOMPARE(received, pdfs);
        QCOMPARE(outcome.handedOver.last(), job.pageCount());
        if (linked.first().first.startsWith(u'Z'))
            QCOMPARE(outcome.notes,
                     QStringList{"Drucker „Zebra ZT410 (Büro)“ des Folgeetiketts „linked0.etk“ ist nicht "
                                 "installiert; die Seiten gehen an „thermal“."});
    }

    // A queue that refuses jobs: the print fails with its reason and only
    // the jobs accepted before count, for the global counter as well.
    void refusingQueue()
    {
        const RefusingQueue office(QStringLiteral("office"));
        QVERIFY2(office.error().isEmpty(), qPrintable(office.error()));
        QString error;
        const QString folder = m_dir.filePath(QStringLiteral("refused"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeGlobalVariable(folder, QStringLiteral("Zaehler"), QStringLiteral("0041"), error));
        const QByteArray stored = fileBytes(folder + QStringLiteral("/Zaehler.VAR"));
        LabelPrintOptions options = linkedOptions();
        options.variables.variableDirectory = folder;
        const QList<EtkObject> counted{globalObject(counterObject(QStringLiteral("0001")), QStringLiteral("Zaehler"))};

        LabelPrintJob alone;
        EtkDocument label = sizedLabel(100, 60);
        label.objects = counted;
        prepare(alone, label, 2, options);
        Outcome outcome = print(alone, QStringLiteral("office"));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.startsWith(QStringLiteral("Der Druckauftrag konnte nicht abgeschlossen werden. "))
                     && outcome.error.size() > 60,
                 qPrintable(outcome.error));
        QVERIFY(outcome.handedOver.isEmpty());
        QVERIFY(newJobs().isEmpty());
        QCOMPARE(fileBytes(folder + QStringLiteral("/Zaehler.VAR")), stored);

        // Thermal takes the top label, office refuses the linked one: the
        // counter stands where the thermal job left it.
        const QString linked = writeLabel(m_dir.filePath(QStringLiteral("refused/linked.etk")),
                                          sizedLabel(100, 60, QStringLiteral("office")));
        EtkDocument top = sizedLabel(100, 60, QString(), linked + QStringLiteral("=1"));
        top.objects = counted;
        const QString topPath = writeLabel(m_dir.filePath(QStringLiteral("refused/top.etk")), top);
        LabelPrintJob group;
        prepare(group, top, 3, options, topPath);
        outcome = print(group, QStringLiteral("thermal"));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.startsWith(QStringLiteral("Der Druckauftrag konnte nicht abgeschlossen werden. ")),
                 qPrintable(outcome.error));
        QCOMPARE(outcome.handedOver, QList<int>{3});
        QCOMPARE(queuesOf(newJobs()), QStringList{"thermal"});
        QCOMPARE(variableValue(folder), QStringLiteral("0044"));
    }

    // A cancel after page 3 of 10 sends those three pages, and the global
    // counter advances by them.
    void cancelSendsPaintedPages()
    {
        LabelPrintJob job;
        const QString folder = prepareGlobalCounter(job, QStringLiteral("cancelled"), QStringLiteral("0041"), 10);
        int painted = 0;
        LabelPrintControl control;
        control.pageProgress = [&](int completed, int) { painted = completed; };
        control.cancelRequested = [&] { return painted >= 3; };
        const Outcome outcome = print(job, QStringLiteral("thermal"), control);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("Der Druckauftrag wurde abgebrochen."));
        QCOMPARE(outcome.handedOver, QList<int>{3});
        const QList<ReceivedJob> jobs = newJobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().pdf, QStringLiteral("3 × 142 x 85"));
        QCOMPARE(m_server.output(QStringLiteral("thermal")).count("~DG"), 3);
        QCOMPARE(variableValue(folder), QStringLiteral("0044"));

        // Cancelled before the first page: nothing is sent, nothing counted.
        const QByteArray stored = fileBytes(folder + QStringLiteral("/Zaehler.VAR"));
        LabelPrintJob again;
        prepareGlobalCounter(again, QStringLiteral("cancelled"), QString(), 2);
        control.cancelRequested = [] { return true; };
        QVERIFY(!print(again, QStringLiteral("thermal"), control).ok);
        QVERIFY(newJobs().isEmpty());
        QCOMPARE(fileBytes(folder + QStringLiteral("/Zaehler.VAR")), stored);
    }

    // A label that carries Windows driver bytes beside its options prints
    // with the options.
    void driverBytesAndOptions()
    {
        EtkDocument document = sizedLabel(50, 30);
        document.objects.append(counterObject(QStringLiteral("0001")));
        document.printerSettings.inLabel = true;
        document.printerSettings.printer = QStringLiteral("thermal");
        document.printerSettings.devmode = QByteArray(220, 'D');
        document.printerSettings.cups = {{QStringLiteral("Darkness"), QStringLiteral("27")}};
        LabelPrintJob job;
        prepare(job, document);
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(newJobs().size(), 1);
        const QByteArray zpl = m_server.output(QStringLiteral("thermal"));
        QVERIFY2(zpl.contains("~SD27"), zpl.left(400).constData());
    }

    // A label that carries only Windows driver bytes for the queue prints
    // with the user's stored options for it.
    void driverBytesAlone()
    {
        storePrinterSettings(QStringLiteral("thermal"), R"(["Darkness","23"])");
        const auto reset = qScopeGuard([] { storePrinterSettings(QStringLiteral("thermal"), {}); });
        EtkDocument document = sizedLabel(50, 30);
        document.printerSettings.inLabel = true;
        document.printerSettings.printer = QStringLiteral("thermal");
        document.printerSettings.devmode = QByteArray(220, 'D');
        LabelPrintJob job;
        prepare(job, document);
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(newJobs().size(), 1);
        const QByteArray zpl = m_server.output(QStringLiteral("thermal"));
        QVERIFY2(zpl.contains("~SD23"), zpl.left(400).constData());
    }

    // A global counter printed on ten pages; the file holds the value
    // after the last page.
    void globalCounter()
    {
        LabelPrintJob job;
        const QString folder = prepareGlobalCounter(job, QStringLiteral("counter"), QStringLiteral("0041"), 10);
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QString value;
        QString error;
        QVERIFY(readGlobalVariable(folder, QStringLiteral("Zaehler"), value, error));
        QCOMPARE(value, QStringLiteral("0051"));
        QCOMPARE(newJobs().size(), 1);
    }

    // A variable file changed, created or deleted after the preparation
    // refuses the print; nothing is queued.
    void variableChangedSincePreparation_data()
    {
        QTest::addColumn<QString>("before"); // empty: no file
        QTest::addColumn<QString>("after");  // empty: deleted
        QTest::newRow("changed") << "0041" << "0099";
        QTest::newRow("created") << QString() << "0099";
        QTest::newRow("deleted") << "0041" << QString();
    }

    void variableChangedSincePreparation()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        LabelPrintJob job;
        const QString folder = prepareGlobalCounter(
            job, QStringLiteral("changed-") + QString::fromUtf8(QTest::currentDataTag()), before, 2);
        QString error;
        if (after.isEmpty())
            QVERIFY(QFile::remove(folder + QStringLiteral("/Zaehler.VAR")));
        else
            QVERIFY(writeGlobalVariable(folder, QStringLiteral("Zaehler"), after, error));
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error,
                 QStringLiteral("„Zaehler“ wurde während der Druckvorbereitung geändert. Den Druck erneut aufrufen."));
        QVERIFY(newJobs().isEmpty());
    }

    // Another process holding the variable's lock: the print waits about
    // three seconds and fails.
    void variableLockedElsewhere()
    {
        LabelPrintJob job;
        const QString folder = prepareGlobalCounter(job, QStringLiteral("locked"), QStringLiteral("0041"), 2);
        const QString path = QFileInfo(folder + QStringLiteral("/Zaehler.VAR")).absoluteFilePath();
        LockHolder holder;
        QVERIFY(holder.start(path));
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = print(job, QStringLiteral("thermal"));
        QVERIFY(!outcome.ok);
        QVERIFY2(timer.elapsed() >= 2900, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(outcome.error, QStringLiteral("Variablendatei konnte nicht gesperrt werden. ") + path);
        QVERIFY(newJobs().isEmpty());
    }
};

int main(int argc, char** argv)
{
    if (const int held = marvolect::testing::holdLockMain(argc, argv); held >= 0)
        return held;
    marvolect::testing::isolateEnvironment();
    QApplication app(argc, argv);
    TestPrintJobCups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printjob_cups.moc"
