#pragma once
// Module-internal: the part of a spool that every way out shares, the job
// segments as PDF files in a folder and the CUPS options they go with.

#include "PrintSpool.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace marvolect {

class SegmentFileSpool : public PrintSpool
{
public:
    explicit SegmentFileSpool(QString folder) : m_folder(std::move(folder)) {}

    bool startSegment(QPrinter& printer, QString& error) override;
    void discardSegment(QPrinter& printer) override;

protected:
    // The open segment's file; the printer writes no file after this.
    QString takeFile(QPrinter& printer);
    // The printer's CUPS options as name and value, followed by those every
    // segment needs: its pages already have the label's size.
    static QList<std::pair<QByteArray, QByteArray>> segmentOptions(QPrinter& printer);

private:
    QString m_folder;
    QString m_file;
    int m_segments = 0;
};

} // namespace marvolect
