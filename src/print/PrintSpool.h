#pragma once
// The way printed pages reach a CUPS queue. Qt's CUPS engine would submit
// each job itself when its painter ends, but it cannot withdraw a job, does
// not report a queue's refusal and sends one paper size for all pages. So
// the engine only writes the PDF of a job segment (one printer, one paper)
// into a private folder, and the spool submits or drops that file.

#include <QString>

#include <memory>

class QPrinter;

namespace marvolect {

struct LabelPrintControl;

class PrintSpool
{
public:
    virtual ~PrintSpool() = default;
    // Points the printer's engine at a new segment file; call before the
    // painter begins on the printer.
    virtual bool startSegment(QPrinter& printer, QString& error) = 0;
    // Submits the segment the ended painter wrote. False with the queue's
    // reason; the file is gone either way.
    virtual bool submitSegment(QPrinter& printer, const QString& title, QString& error) = 0;
    // Drops the open segment: none of its pages reach the printer.
    virtual void discardSegment(QPrinter& printer) = 0;

    // True when a submitted segment has reached its destination (a queue
    // took it); false when only `deliver` puts all segments in place.
    virtual bool deliversSegments() const { return true; }
    // After the last segment: puts what was submitted in place. False with
    // the reason; then nothing was delivered.
    virtual bool deliver(QString& error)
    {
        error.clear();
        return true;
    }
    // Takes back what `deliver` put in place, where that is possible.
    virtual void withdraw() {}
    // The pages of the submitted segments that the destination outputs
    // (the queue's page ranges apply to each), -1 when unknown.
    virtual qint64 pagesOutput() const { return -1; }
};

// The spool to the CUPS server; its private folder in the temporary folder
// goes with it, and folders of killed prints go at the next one. Null with
// a message when no private folder can be made.
std::unique_ptr<PrintSpool> makeCupsSpool(QString& error);

// The spool into a printer-driver output file: every segment runs through
// the queue's own CUPS filters and their output is collected in `folder`;
// `deliver` moves it to `outputFile`, which must not exist then. Segments
// and the queue's PPD are kept in `folder`. A cancel request of `control`
// stops a running filter. Null with a message when the queue has no PPD or
// the machine no cupsfilter.
std::unique_ptr<PrintSpool> makeDriverFileSpool(const QString& printer, const QString& folder,
                                                const QString& outputFile, const LabelPrintControl& control,
                                                QString& error);

} // namespace marvolect
