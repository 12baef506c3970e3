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
};

// The spool to the CUPS server; its folder goes with it. Null with a
// message when no private folder can be made.
std::unique_ptr<PrintSpool> makeCupsSpool(QString& error);

} // namespace marvolect
