#pragma once
// Module-internal: PDF files that Qt's PDF writer made of consecutive runs
// of a job's pages, joined page after page into one PDF, each picture in it
// once. The files are our own, written moments before; the join reads what
// that writer writes (a classic cross-reference table, indirect stream
// lengths) and refuses anything else instead of guessing.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace marvolect {

// The pages of a PDF that Qt's writer made, -1 when it cannot tell.
qint64 pdfPageCount(QByteArrayView pdf);

// One file read for joining, on any thread: the objects its pages need and
// where their references and font-subset tags stand.
class PdfJoinPiece
{
public:
    PdfJoinPiece();
    ~PdfJoinPiece();
    PdfJoinPiece(PdfJoinPiece&&) noexcept;
    PdfJoinPiece& operator=(PdfJoinPiece&&) noexcept;

    // Reads `pdf`. The `first` file's document information and metadata
    // become the joined file's. `passed(n)`, when given, is told as the
    // reading leaves the first n bytes behind (it may look at them again,
    // at a cost): a file of large pictures need not stay in memory whole.
    // False with a message.
    bool read(QByteArrayView pdf, bool first, QString& error, const std::function<void(qsizetype)>& passed = {});

private:
    friend class PdfPageJoin;
    struct Data;
    std::unique_ptr<Data> d;
};

class PdfPageJoin
{
public:
    // Writes into `output`, which stays open and is written in order only.
    explicit PdfPageJoin(QIODevice& output);

    // Appends every page of a file read for this place (the first piece
    // read as the first); `pdf` holds the same bytes as when it was read.
    // Written a few megabytes at a time; `passed` as for read(). False with
    // a message; the output is then unusable.
    bool append(const PdfJoinPiece& piece, QByteArrayView pdf, QString& error,
                const std::function<void(qsizetype)>& passed = {});
    // Writes the page tree, the catalog and the cross-reference table.
    bool finish(QString& error);

    qint64 pageCount() const { return qint64(m_kids.size()); }

private:
    bool write(QByteArrayView bytes);

    QIODevice& m_output;
    qint64 m_written = 0;
    int m_files = 0;
    std::vector<qint64> m_offsets; // by object number, 0 = not written yet
    QList<qint64> m_kids;          // joined object numbers of the pages in order
    QHash<QByteArray, qint64> m_images; // fingerprint -> joined number of each image written
};

} // namespace marvolect
