/*
 * Resolves a label's variable content in place and loads its variable pictures. A Resolver mirrors
 * every object, `objects` first and then `outsideObjects`, into a Field list of pointers and
 * checks each field's copy links depth-first for missing sources and cycles. It then fills values
 * in a fixed order: preset global values seed a case-folded cache; inputs, dates and global
 * counters are set directly; copied and linked values are derived from those. All values are
 * written back to the objects in the same order, and only then are print conditions and variable
 * images evaluated, since they read the objects' final text. VariableImageFiles shares file bytes
 * across the resolutions of one job under a mutex, keyed by path, modification time and size.
 */
#include "values/LabelVariables.h"
#include "document/MetafilePicture.h"
#include "document/RegularFile.h"

#include "language/Translation.h"
#include "values/GlobalVariables.h"
#include "values/LabelCounters.h"
#include "values/LabelValueRules_p.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace marvolect {

namespace {

// Written into fields whose link check or derivation failed; a field caught in a cycle keeps its
// stored text instead.
const QString kFailedValue = QStringLiteral("Fehler"); // fixed, never translated

// Checking marks a field on the walk in progress, so meeting it again in that state means a cycle.
enum CheckState { Unchecked = 0, Checking = 1, LinksValid = 2, LinksFailed = 3 };

// One entry per object, in list order; `value` is the text being built and replaces the object's
// text in writeBack, and `cycle` tells a cyclic failure, whose field keeps its text, from other
// failures.
struct Field
{
    const EtkObject* object = nullptr;
    QString value;
    int state = Unchecked;
    QString error;
    bool cycle = false;
    NumberSeparators separators; // those the value is written with
};

bool isTextOrBarcode(const EtkObject& object)
{
    return object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode;
}

// Only text and barcode objects of data mode 4 or 6 take their value from other objects; every
// other object passes the link check at once.
bool hasLinks(const EtkObject& object)
{
    return isTextOrBarcode(object) && (object.dataMode == 4 || object.dataMode == 6);
}

QString cacheKey(const QString& name)
{
    // Global names match regardless of surrounding spaces and case, so " Lot " and "LOT" share one
    // cache entry.
    return name.trimmed().toCaseFolded();
}

void addProblem(QStringList& problems, const QString& text)
{
    // Each message is kept once, so a failure passed along a chain of links to several fields is
    // reported a single time.
    if (!problems.contains(text))
        problems.append(text);
}

// The whole file when it is a regular file of at most the limit; empty
// otherwise (a FIFO or a device cannot stall us).
QByteArray readImageFile(const QString& path)
{
    QByteArray bytes;
    if (readRegularFile(path, kVariableImageFileLimit, bytes) != RegularFileRead::Ok)
        return {};
    return bytes;
}

// The size of a raster picture as its header gives it; invalid for a
// metafile or when the header does not tell.
QSize rasterHeaderSize(const QByteArray& bytes)
{
    // A metafile has no raster header: the invalid size makes pictureBeyondCaps false for it.
    if (bytes.isEmpty() || isMetafile(QByteArrayView(bytes)))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return QImageReader(&buffer).size();
}

// The file a picture path names. A relative one means the file beside the
// label, as a database file named by the label does; the current folder is
// asked only when the label's folder has no such file. Where neither has
// it, the path beside the label is the one tried.
QString picturePath(const QString& value, const QString& labelFolder)
{
    if (!QDir::isRelativePath(value))
        return value;
    const QString current = QDir::current().absoluteFilePath(value);
    if (labelFolder.isEmpty())
        return current;
    const QString beside = QDir(labelFolder).absoluteFilePath(value);
    // Example: "logo.png" with label folder "/labels" gives "/labels/logo.png" when that exists or
    // the current folder has no such file, and the current folder's file otherwise.
    return QFileInfo::exists(beside) || !QFileInfo::exists(current) ? beside : current;
}

} // namespace

QByteArray VariableImageFiles::read(const QString& path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // A path that cannot be encoded, holds a NUL or is not a regular file by stat is read directly
    // and not kept in the store.
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return readImageFile(path);
    // Modification time in nanoseconds (seconds × 10^9 plus nanoseconds) and the size form the
    // key, so a file rewritten during the job gets a new key and is read anew.
    const Key key{path, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, qint64(info.st_size)};
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_files.constFind(key);
        if (found != m_files.cend())
            return *found;
    }
    // Read outside the lock, so other threads are not held up by file I/O.
    QByteArray bytes = readImageFile(path);
    // A picture beyond the caps is kept as empty bytes, so later labels skip its header check too.
    if (pictureBeyondCaps(bytes))
        bytes.clear();
    const QMutexLocker lock(&m_mutex);
    // Another thread may have read it meanwhile: its copy is the one shared.
    const auto found = m_files.constFind(key);
    if (found != m_files.cend())
        return *found;
    // Empty results add nothing and are always kept; once the kept bytes reach
    // kVariableImageFilesKept, further files are returned but not stored.
    if (m_bytes + bytes.size() <= kVariableImageFilesKept) {
        m_bytes += bytes.size();
        m_files.insert(key, bytes);
    }
    return bytes;
}

bool pictureBeyondCaps(const QByteArray& bytes)
{
    // Example: 70000 × 10 fails on the side; 8192 × 8192 equals kMaxPicturePixels and passes,
    // while 8193 × 8192 fails. The product is taken in qint64 so it cannot overflow int.
    const QSize size = rasterHeaderSize(bytes);
    return size.isValid()
        && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
            || qint64(size.width()) * size.height() > kMaxPicturePixels);
}

namespace {

// Used once per resolveLabelVariables call through run(); its steps rely on the order run() gives
// them.
class Resolver
{
public:
    Resolver(EtkDocument& document, const LabelVariableOptions& options, QStringList* pictureWarnings)
        : m_document(document), m_const(document), m_options(options), m_pictureWarnings(pictureWarnings)
    {
    }

    // Links are checked before any value is read. Preset globals enter the cache before
    // directValues, so they win over the variable files. writeBack precedes conditionsAndImages,
    // which read the objects' text. Problems become document warnings last, in the order found.
    void run()
    {
        buildFields();
        checkAllLinks();
        for (auto it = m_options.globalValues.cbegin(); it != m_options.globalValues.cend(); ++it)
            m_cache.insert(cacheKey(it.key()), it.value());
        directValues();
        derivedValues();
        writeBack();
        conditionsAndImages();
        for (const QString& problem : std::as_const(m_problems))
            addEtkWarning(m_document, problem);
    }

private:
    // Until the write back only const access: the lists may be shared with
    // the caller's copy, and a detach would move the objects we point to.
    void buildFields()
    {
        // Fields below this index belong to `objects`: only they receive inputs and derived
        // values.
        m_objectCount = m_const.objects.size();
        for (const QList<EtkObject>* list : {&m_const.objects, &m_const.outsideObjects}) {
            for (const EtkObject& object : *list) {
                Field field;
                field.object = &object;
                field.value = object.text;
                // A database field's text is what its number format made
                // of the value.
                field.separators = object.dataMode == 3 && isTextOrBarcode(object)
                    ? formattedNumberSeparators(object, object.boundNumber ? kUngroupedNumber : m_program)
                    : m_program;
                // Object address to field index, valid only until writeBack, because const access
                // keeps the lists from detaching and moving the objects.
                m_lookup.insert(&object, static_cast<int>(m_fields.size()));
                m_fields.push_back(std::move(field));
            }
        }
    }

    // -1 when the link names no object or one outside the two lists.
    int sourceIndex(const EtkCopyField& link) const
    {
        const EtkObject* source = etkCopySource(m_const, link);
        return source ? m_lookup.value(source, -1) : -1;
    }

    // -1 fail, 1 pass, 0 the field's slots must now be examined.
    int enter(int index)
    {
        // Meeting a field still in Checking closes a cycle: it is failed here with the cycle
        // message, and each field back along the path takes over that message and flag as the walk
        // unwinds.
        Field& field = m_fields[index];
        if (field.state == LinksValid)
            return 1;
        if (field.state == LinksFailed)
            return -1;
        if (field.state == Checking) {
            field.error = tx("Zyklische Kopierfeld-Verknüpfung bei „%1“.").arg(fieldName(*field.object));
            field.cycle = true;
            field.state = LinksFailed;
            return -1;
        }
        // Checking is set before the no-link test; a field without links passes at once.
        field.state = Checking;
        if (!hasLinks(*field.object)) {
            field.state = LinksValid;
            return 1;
        }
        return 0;
    }

    // The link check as a depth-first walk with its own stack, so that long
    // chains of links cannot exhaust the call stack.
    bool checkLinks(int start)
    {
        // `slot` is the next copy slot to examine and `lastSlot` the last one: data mode 4 walks
        // slots 1 to 10, every other mode only slot 11. `child` is the source last entered, whose
        // outcome is read back once its frame pops; `anyUsed` records whether any slot named a
        // source.
        struct Frame
        {
            int field;
            int slot;
            int lastSlot;
            bool anyUsed = false;
            int child = -1;
        };
        auto pushFrame = [](std::vector<Frame>& stack, const Field& field, int index) {
            const bool takeover = field.object->dataMode == 4;
            stack.push_back(Frame{index, takeover ? 1 : 11, takeover ? 10 : 11});
        };

        // A field already decided, or without links, needs no stack.
        const int first = enter(start);
        if (first != 0)
            return first > 0;
        std::vector<Frame> stack;
        pushFrame(stack, m_fields[start], start);
        // Carries a popped frame's outcome to its parent on the next turn of the loop; empty
        // otherwise.
        std::optional<bool> childPassed;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            Field& field = m_fields[frame.field];
            const EtkObject& object = *field.object;
            bool stopped = false;
            bool descended = false;
            // On a pass the parent moves to its next slot; on a failure it takes over the source's
            // message and cycle flag and stops.
            if (childPassed) {
                if (*childPassed) {
                    ++frame.slot;
                } else {
                    field.error = m_fields[frame.child].error;
                    field.cycle = m_fields[frame.child].cycle;
                    stopped = true;
                }
                childPassed.reset();
            }
            while (!stopped && frame.slot <= frame.lastSlot) {
                const EtkCopyField& link = object.copyFields[frame.slot];
                // A slot with number 0 is skipped and does not count toward anyUsed.
                if (link.number == 0) {
                    ++frame.slot;
                    continue;
                }
                frame.anyUsed = true;
                const int source = sourceIndex(link);
                // Data mode 4 also needs a start position and a count of at least 1; mode 6 does
                // not look at them. The message names the slot number.
                if (source < 0 || (object.dataMode == 4 && (link.from < 1 || link.count < 1))) {
                    field.error = tx("Kopierfeld %1 in „%2“ benötigt eine vorhandene Quelle und gültige Zeichenpositionen.")
                                      .arg(frame.slot)
                                      .arg(fieldName(object));
                    stopped = true;
                    break;
                }
                frame.child = source;
                const int outcome = enter(source);
                if (outcome == 0) {
                    pushFrame(stack, m_fields[source], source); // invalidates `frame`
                    // `descended` sends the outer loop round again without touching `frame` or
                    // `field`, which may no longer be valid; the new top frame is taken from
                    // back().
                    descended = true;
                    break;
                }
                if (outcome < 0) {
                    field.error = m_fields[source].error;
                    field.cycle = m_fields[source].cycle;
                    stopped = true;
                    break;
                }
                ++frame.slot;
            }
            if (descended)
                continue;
            // A field whose slots are all 0 fails for lack of a source; for mode 6 this means slot
            // 11 is empty.
            if (!stopped && !frame.anyUsed)
                field.error = tx("Für „%1“ fehlt das Quellfeld.").arg(fieldName(object));
            // Example: A copies from B and B from A. The walk enters A, pushes B, and B's slot
            // meets A in Checking: A fails with the cycle message, B takes it over and pops, and
            // A's frame then fails with the same message.
            field.state = field.error.isEmpty() ? LinksValid : LinksFailed;
            childPassed = field.state == LinksValid;
            stack.pop_back();
        }
        return m_fields[start].state == LinksValid;
    }

    void checkAllLinks()
    {
        // Every field is started once; fields decided by an earlier walk return at once from
        // enter. Failed fields get kFailedValue unless the failure was a cycle.
        for (int i = 0; i < static_cast<int>(m_fields.size()); ++i) {
            if (checkLinks(i))
                continue;
            Field& field = m_fields[i];
            addProblem(m_problems, field.error);
            if (!field.cycle)
                field.value = kFailedValue;
        }
    }

    // Found: a value. Not found: std::nullopt with `error` set or empty.
    std::optional<QString> lookupGlobal(const QString& name, QString& error)
    {
        // The cache is asked first. A value read from the variable folder is cached, so other
        // objects of the same name do not read it again; with no folder the result is nullopt and
        // `error` stays empty.
        error.clear();
        const QString key = cacheKey(name);
        const auto cached = m_cache.constFind(key);
        if (cached != m_cache.cend())
            return *cached;
        if (m_options.variableDirectory.isEmpty())
            return std::nullopt;
        QString value;
        if (!readGlobalVariable(m_options.variableDirectory, name, value, error))
            return std::nullopt;
        m_cache.insert(key, value);
        return value;
    }

    void directValues()
    {
        // Runs over both lists, so outside objects get dates and global counters too; inputs go
        // only to `objects`.
        for (int i = 0; i < static_cast<int>(m_fields.size()); ++i) {
            Field& field = m_fields[i];
            const EtkObject& object = *field.object;
            if (!isTextOrBarcode(object))
                continue;
            // Lookup errors are not reported here; the field keeps its stored text.
            QString ignored;
            switch (object.dataMode) {
            case 5: {
                // With no valid date and time, or an empty date text, the stored text stays.
                if (!m_options.dateTime.isValid())
                    break;
                const QString date = labelDateText(object, m_options.dateTime);
                if (!date.isEmpty())
                    field.value = date;
                break;
            }
            case 2: {
                // Input values are keyed by index in `objects`, so outside objects never receive
                // one.
                const auto entry = i < m_objectCount ? m_options.inputValues.constFind(i) : m_options.inputValues.cend();
                if (entry != m_options.inputValues.cend()) {
                    field.value = *entry;
                    // An input for a named global object also enters the cache, so global lookups
                    // of that name that follow see the typed value.
                    if (object.global && !object.name.trimmed().isEmpty())
                        m_cache.insert(cacheKey(object.name), *entry);
                } else if (object.global) {
                    if (const auto found = lookupGlobal(object.name, ignored))
                        field.value = *found;
                }
                // The input rules dress whatever value was reached: the input, the global value or
                // the stored text.
                if (object.inputRules)
                    field.value = formatLabelInput(*object.inputRules, field.value);
                break;
            }
            case 1:
                // A global counter takes the global value unless the caller asks it to keep its
                // text.
                if (object.global && !m_options.keepCounterText) {
                    if (const auto found = lookupGlobal(object.name, ignored))
                        field.value = *found;
                }
                break;
            default:
                break;
            }
        }
    }

    void derivedValues()
    {
        // Only objects whose link check passed; sources already hold their inputs, dates and
        // global values from directValues.
        for (int i = 0; i < m_objectCount; ++i) {
            Field& field = m_fields[i];
            const EtkObject& object = *field.object;
            if (!isTextOrBarcode(object) || field.state != LinksValid)
                continue;
            QString value;
            QString error;
            if (object.dataMode == 6) {
                // Slot 11's source is known to exist, because the field passed the link check.
                const Field& source = m_fields[sourceIndex(object.copyFields[11])];
                value = source.value;
                if (value.size() > kLinkedValueLimit) {
                    error = tx("Der Inhalt der Feldverknüpfung „%1“ ist zu lang.").arg(fieldName(object));
                } else {
                    formatLabelNumber(object, value, error, source.separators);
                    // Later links to this field then read its value with the separators it now
                    // carries.
                    field.separators = formattedNumberSeparators(object, source.separators);
                }
            } else if (object.dataMode == 7) {
                // A value found is taken; a lookup error fails the field.
                const auto found = lookupGlobal(object.name, error);
                if (found)
                    value = *found;
                else if (error.isEmpty())
                    continue; // no folder and no known value: the stored text stays
            } else if (object.dataMode == 4) {
                // Example: source "ABCDEFG", position 3, count 4 gives start 2 and "CDEF";
                // position 6, count 5 is cut to "FG"; position 10 clamps the start to 7 and adds
                // nothing. qint64 keeps the arithmetic from overflowing.
                for (int slot = 1; slot <= 10; ++slot) {
                    const EtkCopyField& link = object.copyFields[slot];
                    if (link.number == 0)
                        continue;
                    const QString& source = m_fields[sourceIndex(link)].value;
                    const qint64 length = source.size();
                    const qint64 start = qMin<qint64>(qint64(link.from) - 1, length);
                    const qint64 count = qMin<qint64>(link.count, length - start);
                    // Checked before appending, so a value never grows past kLinkedValueLimit.
                    if (qint64(value.size()) + count > kLinkedValueLimit) {
                        error = tx("Der Inhalt von Kopierfeld „%1“ ist zu lang.").arg(fieldName(object));
                        break;
                    }
                    value += QStringView(source).mid(static_cast<qsizetype>(start), static_cast<qsizetype>(count));
                }
            } else {
                continue;
            }
            // A failed derivation is reported once and the field shows kFailedValue.
            if (!error.isEmpty()) {
                addProblem(m_problems, error);
                field.value = kFailedValue;
                continue;
            }
            // Check digits are completed only for values derived here, and only for barcode types
            // 17, 31 and 32.
            if (object.kind == ObjectKind::Barcode
                && (object.barcodeType == 17 || object.barcodeType == 31 || object.barcodeType == 32))
                value = completeGs1CheckDigits(value);
            field.value = value;
        }
    }

    void writeBack()
    {
        // The values are moved out first, because the fields' object pointers must not be used
        // once the non-const lists may detach.
        std::vector<QString> values;
        values.reserve(m_fields.size());
        for (Field& field : m_fields)
            values.push_back(std::move(field.value));
        // From here on the objects may move; the field list is done with.
        m_fields.clear();
        m_lookup.clear();
        qsizetype index = 0;
        // Same list order as buildFields, so the running index matches each object to its field.
        for (QList<EtkObject>* list : {&m_document.objects, &m_document.outsideObjects}) {
            for (EtkObject& object : *list)
                object.text = std::move(values[static_cast<size_t>(index++)]);
        }
    }

    // The value a condition or a variable image refers to, if any.
    std::optional<QString> referencedValue(const EtkValueReference& reference, bool condition = false) const
    {
        // Letter 0 names a record column, matched without regard to case, and a null cell gives an
        // empty string; for conditions the record counts only when recordConditions is set.
        // Otherwise another object's text is read, which writeBack has already resolved.
        if (reference.letter == 0) {
            if (condition && !m_options.recordConditions)
                return std::nullopt;
            for (auto it = m_options.record.cbegin(); it != m_options.record.cend(); ++it) {
                if (it.key().compare(reference.field, Qt::CaseInsensitive) == 0)
                    return it.value().isNull() ? QString() : it.value().toString();
            }
            return std::nullopt;
        }
        const EtkObject* source = etkCopySource(m_const, EtkCopyField{reference.letter, reference.number, 0, 0});
        if (!source)
            return std::nullopt;
        return source->text;
    }

    // Each image once per call: graphics naming the same file or the same
    // Base64 text share one copy of its bytes (up to 64 MiB each). Files
    // beyond the total are not taken, like files beyond the single limit.
    // `shown` is what a warning names: the value, or for a file the path
    // tried.
    QByteArray loadImage(const QString& value, bool base64, QString& shown)
    {
        // Images are cached by the trimmed value itself, so graphics naming the same text share
        // one copy, while `shown` carries the resolved path.
        shown = base64 ? value : picturePath(value, m_options.labelFolder);
        QHash<QString, QByteArray>& known = base64 ? m_base64Images : m_fileImages;
        const auto found = known.constFind(value);
        if (found != known.cend())
            return *found;
        // A picture beyond the decoder's caps counts as unreadable: the
        // embedded picture is printed instead.
        if (base64) {
            QByteArray bytes = QByteArray::fromBase64(value.toLatin1());
            if (pictureBeyondCaps(bytes))
                bytes.clear();
            // The decoded result is cached even when empty, so a bad Base64 text is decoded once
            // per call.
            return *known.insert(value, bytes);
        }
        QByteArray bytes = m_options.imageFiles ? m_options.imageFiles->read(shown) : readImageFile(shown);
        // Every file fetched counts toward the total, including those shared from the job's store.
        // Example: with 256 MiB, four files of 64 MiB are taken, since the fourth reaches the
        // limit exactly; a fifth non-empty file is dropped.
        if (m_fileImageBytes + bytes.size() > kVariableImageTotalLimit || pictureBeyondCaps(bytes))
            bytes.clear();
        m_fileImageBytes += bytes.size();
        return *known.insert(value, bytes);
    }

    // Whether the caller's renderer draws `image` in `object`. Decoding is
    // bounded as the renderer bounds it: past that, the renderer itself
    // refuses or leaves out the label's pictures.
    bool drawable(const EtkObject& object, const QByteArray& image, bool hidden)
    {
        // Without a callback, every picture read is taken.
        if (!m_options.pictureDrawable)
            return true;
        // Counted by data pointer, so graphics sharing one copy of bytes count once. When a new
        // picture would pass kVariableImageCheckedPixels, it is taken without asking the callback;
        // metafiles and unknown headers count 0 pixels.
        if (!m_checked.contains(image.constData())) {
            const QSize size = rasterHeaderSize(image);
            const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
            if (m_checkedPixels + pixels > kVariableImageCheckedPixels)
                return true;
            m_checkedPixels += pixels;
            m_checked.insert(image.constData());
        }
        // A copy of the object with the new picture and visibility, so the document is left
        // unchanged by the check.
        EtkObject probe = object;
        probe.imageData = image;
        probe.conditionHidden = hidden;
        return m_options.pictureDrawable(probe);
    }

    void conditionsAndImages()
    {
        for (QList<EtkObject>* list : {&m_document.objects, &m_document.outsideObjects}) {
            for (qsizetype i = 0; i < list->size(); ++i) {
                // Read through a const reference and fetched non-const at the same index only at
                // the end, since non-const access may detach a shared list and move its objects.
                const EtkObject& object = std::as_const(*list)[i];
                bool hidden = false;
                if (object.condition) {
                    // With no referenced value the object stays shown; otherwise it is hidden when
                    // its condition is not met.
                    if (const auto value = referencedValue(object.condition->source, true))
                        hidden = !labelConditionMet(*object.condition, *value);
                }
                QByteArray image;
                bool replaceImage = false;
                if (object.kind == ObjectKind::Graphic && object.imageSource) {
                    const auto value = referencedValue(object.imageSource->source);
                    // A blank value keeps the embedded picture without a warning; an empty or
                    // undrawable image keeps it with one.
                    if (value && !value->trimmed().isEmpty()) {
                        QString shown;
                        image = loadImage(value->trimmed(), object.imageSource->base64, shown);
                        if (!image.isEmpty() && drawable(object, image, hidden))
                            replaceImage = true;
                        else
                            warnPicture(object.imageSource->base64 ? *value : shown, object);
                    }
                }
                EtkObject& target = (*list)[i];
                target.conditionHidden = hidden;
                if (replaceImage)
                    target.imageData = std::move(image);
            }
        }
    }

    void warnPicture(const QString& shown, const EtkObject& object)
    {
        const QString warning =
            tx("Das Bild „%1“ für „%2“ konnte nicht geladen werden; das eingebettete Bild wird gedruckt.")
                .arg(shown.left(200), fieldName(object));
        addEtkWarning(m_document, warning);
        if (m_pictureWarnings && !m_pictureWarnings->contains(warning))
            m_pictureWarnings->append(warning);
    }

    EtkDocument& m_document;
    const EtkDocument& m_const;
    const LabelVariableOptions& m_options;
    std::vector<Field> m_fields;
    QHash<const EtkObject*, int> m_lookup;
    int m_objectCount = 0;
    const NumberSeparators m_program = programNumberSeparators();
    QStringList m_problems;
    // Case-folded name to value: preset globals, inputs of global objects and values read from
    // variable files.
    QHash<QString, QString> m_cache;
    QHash<QString, QByteArray> m_fileImages;
    QHash<QString, QByteArray> m_base64Images;
    // Bytes of the picture files taken in this call, checked against kVariableImageTotalLimit.
    qint64 m_fileImageBytes = 0;
    QSet<const char*> m_checked; // pictures whose pixels count toward the check
    qint64 m_checkedPixels = 0;
    QStringList* m_pictureWarnings = nullptr;
};

} // namespace

bool resolveLabelVariables(EtkDocument& document, QString& error, const LabelVariableOptions& options,
                           QStringList* pictureWarnings)
{
    // Always returns true with `error` cleared; problems end up as document warnings instead.
    Resolver(document, options, pictureWarnings).run();
    error.clear();
    return true;
}

} // namespace marvolect
