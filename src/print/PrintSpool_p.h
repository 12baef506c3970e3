#pragma once
// Module-internal: the part of a spool that every way out shares, the job
// segments as PDF files in a folder and the CUPS options they go with.

#include "PrintSpool.h"

#include <QByteArray>
#include <QHash>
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
    qint64 pagesOutput() const override { return m_pagesOutput; }

protected:
    // The open segment's file; the printer writes no file after this.
    QString takeFile(QPrinter& printer);
    // The printer's CUPS options as name and value, followed by those every
    // segment needs: its pages already have the label's size.
    static QList<std::pair<QByteArray, QByteArray>> segmentOptions(QPrinter& printer);
    // The segment's options followed by the queue's job defaults it does
    // not set: what the queue's filters get.
    QList<std::pair<QByteArray, QByteArray>> jobOptions(QPrinter& printer);
    // Counts the pages of the segment file that the options let through.
    void countOutput(const QString& file, const QList<std::pair<QByteArray, QByteArray>>& options);
    // The pages of a PDF file, -1 when unknown.
    static qint64 filePages(const QString& path);

private:
    QString m_folder;
    QString m_file;
    int m_segments = 0;
    qint64 m_pagesOutput = 0;
    QHash<QString, QList<std::pair<QByteArray, QByteArray>>> m_queueDefaults;
};

// The pages of a job of `pages` pages that its "page-ranges" and
// "page-set" options let through (option names as CUPS spells them).
qint64 selectedPageCount(qint64 pages, const QList<std::pair<QByteArray, QByteArray>>& options);

} // namespace marvolect
