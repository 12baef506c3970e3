#pragma once
// Variable resolution: a stored label turned into the label that is shown or
// printed (copied fields, field links, inputs, global variables, dates, GS1
// check digits, print conditions and variable images).

#include "document/EtkDocument.h"
#include "values/LabelDatabase.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace marvolect {

class VariableImageFiles;

struct LabelVariableOptions
{
    QDateTime dateTime;                  // date fields are computed only when valid
    QHash<qint64, QString> inputValues;  // by index in the document's `objects`
    QString variableDirectory;           // empty = no variable file is read
    QHash<QString, QString> globalValues; // win over the variable files
    bool keepCounterText = false;        // global counters keep their text
    DatabaseRow record;                  // source of conditions and variable images
    bool recordConditions = true;        // false: `record` gives the pictures only
    // The label file's folder: a relative picture path is looked up there,
    // then in the current folder. Empty: the current folder only.
    QString labelFolder;
    // Whether the caller's renderer can draw a graphic with the picture just
    // read (the object as it would be drawn). A picture it cannot draw
    // (damaged, not a picture) is unreadable like a missing file. Without,
    // every picture read is taken.
    std::function<bool(const EtkObject&)> pictureDrawable;
    // Picture files known to earlier resolutions of the same print job;
    // without, every resolution reads its files anew.
    std::shared_ptr<VariableImageFiles> imageFiles;
};

// Fills the document in place. Never fails: problems become document
// warnings and the affected fields the text "Fehler". Clears `error` and
// returns true. `pictureWarnings`, when given, receives the warnings of the
// pictures that could not be used (the embedded picture stays) apart.
bool resolveLabelVariables(EtkDocument& document, QString& error, const LabelVariableOptions& options,
                           QStringList* pictureWarnings = nullptr);

// Module-internal: variable image files larger than this are not taken.
inline constexpr qint64 kVariableImageFileLimit = 67108864;
// Module-internal: image files read by one resolution in all. A label may
// name up to 99 graphics; without this, 99 distinct large files would be
// held at once.
inline constexpr qint64 kVariableImageTotalLimit = 4 * kVariableImageFileLimit;

// The picture files of one print job, each read once: a job that takes a
// picture from a column of thousands of records names the same few files
// over and over, and its labels then share one copy of each file's bytes
// (which lets the decoded pictures be found again, too). A file is known by
// its path, modification time and size, so one changed during the job is
// read anew. Safe to use from several threads.
class VariableImageFiles
{
public:
    // The bytes of the file at `path`: empty when it is no regular file of
    // at most kVariableImageFileLimit bytes or a picture beyond the caps.
    QByteArray read(const QString& path);

private:
    struct Key
    {
        QString path;
        qint64 modifiedNs = 0;
        qint64 size = 0;
        bool operator==(const Key& other) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.path, key.modifiedNs, key.size); }

    QMutex m_mutex;
    QHash<Key, QByteArray> m_files;
    qint64 m_bytes = 0;
};

// Bytes of picture files a job keeps to share (two of the largest); files
// beyond are read for each label that names them, as without a store.
inline constexpr qint64 kVariableImageFilesKept = 2 * kVariableImageFileLimit;

// Pictures are decoded only within these: more pixels, or a longer side,
// and a picture from outside could take gigabytes.
inline constexpr qint64 kMaxPicturePixels = qint64(64) * 1024 * 1024;
inline constexpr int kMaxPictureSide = 65535;

// Whether the bytes are a raster picture whose size, as its header gives
// it, lies beyond the caps above. Nothing is decoded.
bool pictureBeyondCaps(const QByteArray& bytes);

// Module-internal: the pixels (as their headers give them) of the pictures
// one resolution has `pictureDrawable` decode, as many as the renderer
// decodes for one label: past them the renderer refuses or leaves out the
// label's pictures itself, and a label of 99 graphics, each naming another
// huge picture, would otherwise take minutes to check.
inline constexpr qint64 kVariableImageCheckedPixels = 6 * kMaxPicturePixels;

// Module-internal: the length limit of field links and data takeover.
inline constexpr qint64 kLinkedValueLimit = 524288;

} // namespace marvolect
