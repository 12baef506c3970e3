#pragma once
// Module-internal: the pictures a print job's labels took from their
// records, each different one kept once for the whole job: in memory up to
// a bound, beyond it in an unnamed temporary file from which the page that
// paints a label reads its picture back. Ten thousand labels with a photo
// of their own each would otherwise hold every photo until the job ends.

#include "document/EtkDocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <vector>

namespace marvolect {

class LabelRenderer;

// The record pictures a job keeps in memory; those beyond go into the
// temporary file. A handful of photos, or a few hundred small pictures,
// stay at hand.
inline constexpr qint64 kPrintPicturesInMemory = qint64(64) * 1024 * 1024;

class PrintPictures
{
public:
    // Up to `inMemory` bytes of pictures stay in memory.
    explicit PrintPictures(qint64 inMemory = kPrintPicturesInMemory);
    ~PrintPictures();
    PrintPictures(const PrintPictures&) = delete;
    PrintPictures& operator=(const PrintPictures&) = delete;

    // Takes in the pictures `label` holds of its own beside `source`, the
    // objects it was built from; those kept in memory it holds on to (one
    // copy for every label showing that picture). Safe from several
    // threads. False with a message when the temporary file fails.
    bool keep(LabelRenderer& label, const QList<EtkObject>& source, QString& error);
    // `document`, the prepared document of `label`, with the pictures that
    // went into the temporary file back in place. Safe from several
    // threads. False with a message when reading them back fails.
    bool restore(const LabelRenderer& label, EtkDocument& document, QString& error) const;

private:
    struct Entry
    {
        QByteArray bytes;     // in memory; empty when in the file
        qint64 offset = -1;   // in the file
        qsizetype size = 0;
    };

    // The entry holding `bytes`, added where none does yet.
    bool entryOf(const QByteArray& bytes, qsizetype& entry, QString& error);

    const qint64 m_inMemoryLimit;
    mutable QMutex m_mutex;
    std::vector<Entry> m_entries;
    QHash<const char*, qsizetype> m_inMemory;  // by the buffer the entry holds
    QHash<QByteArray, qsizetype> m_byDigest;   // SHA-256 of the bytes
    QHash<const LabelRenderer*, QList<std::pair<qsizetype, qsizetype>>> m_inFile; // object index, entry
    qint64 m_memory = 0;
    int m_file = -1; // the temporary file, opened when first needed
    qint64 m_fileSize = 0;
};

} // namespace marvolect
