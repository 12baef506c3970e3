#pragma once
// One interactive print on a thread of its own: progress and the result as
// properties for the progress panel, cancellation, and the object values
// the label editor writes back afterwards.

#include "print/LabelPrint.h"

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>

class QThread;

namespace marvolect {

// The part and record line of a progress text; empty without part information.
QString describePrintPart(const LabelPrintProgress& progress);

class LabelPrintTask : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int completed READ completed NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int part READ part NOTIFY changed)
    Q_PROPERTY(int parts READ parts NOTIFY changed)
    Q_PROPERTY(int partCompleted READ partCompleted NOTIFY changed)
    Q_PROPERTY(int partTotal READ partTotal NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool cancelling READ cancelling NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    // Some labels printed the embedded picture in place of their own (the
    // message names them): the notice stays until the user closes it.
    Q_PROPERTY(bool standInPictures READ standInPictures NOTIFY changed)

public:
    // An object value to write back after the print.
    struct Update
    {
        EtkObject object; // as it was when the print started
        QString text;     // its text after the print
    };

    explicit LabelPrintTask(LabelPrintRequest request, QObject* parent = nullptr);
    // Asks the worker to stop and waits for it.
    ~LabelPrintTask() override;

    void start();
    Q_INVOKABLE void cancel();
    // Deletes a task that no longer runs.
    Q_INVOKABLE void dismiss();

    // Empty while running; final once `finished` was emitted.
    const QList<Update>& updates() const;

    QString title() const { return m_title; }
    QString message() const;
    int completed() const { return m_shownCompleted; }
    int total() const { return m_shownTotal; }
    int part() const { return m_shownProgress.part; }
    int parts() const { return m_shownProgress.parts; }
    int partCompleted() const { return m_shownProgress.partCompleted; }
    int partTotal() const { return m_shownProgress.partTotal; }
    bool running() const { return m_running; }
    bool cancelling() const { return m_running && m_stopRequested.load(); }
    bool failed() const { return !m_running && m_failed; }
    bool succeeded() const { return !m_running && m_succeeded; }
    bool standInPictures() const { return !m_running && m_standInPictures; }

signals:
    void changed();
    void finished();

private:
    void run(LabelPrintRequest request); // worker thread
    void refresh();                      // GUI thread
    void finish();                       // GUI thread

    QString m_title;
    QThread* m_worker = nullptr;
    QTimer m_pollTimer;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_sharedCompleted{0};
    std::atomic<int> m_sharedTotal{0};
    mutable QMutex m_progressMutex;
    LabelPrintProgress m_sharedProgress;
    // Written by the worker before it ends, read after `finish` waited for it.
    QString m_resultMessage;
    QList<Update> m_updates;
    bool m_failed = false;
    bool m_succeeded = false;
    bool m_standInPictures = false;
    // GUI thread.
    bool m_running = true;
    int m_shownCompleted = 0;
    int m_shownTotal = 0;
    LabelPrintProgress m_shownProgress;
};

} // namespace marvolect
