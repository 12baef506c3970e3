// Decoding of embedded graphics: raster files through Qt's readers, metafiles
// through the program's own player (there is no GDI here).

#include "render/LabelImage.h"

#include "document/MetafilePicture.h"
#include "render/LabelPng_p.h"
#include "values/LabelVariables.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace marvolect {

namespace {

// Graphics come from label files: refuse pictures beyond these before decoding.
constexpr qint64 maxImagePixels = kMaxPicturePixels;
constexpr int maxImageSide = kMaxPictureSide;

quint32 wordAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

bool isPlaceableWmf(const QByteArray& bytes)
{
    return bytes.size() >= 40 && wordAt(bytes, 0) == 0x9AC6CDD7u;
}

bool isEmf(const QByteArray& bytes)
{
    return bytes.size() >= 88 && wordAt(bytes, 0) == 1 && wordAt(bytes, 40) == 0x464D4520u;
}

// Windows loads no EMF whose header record has no header's size, and a
// label's picture is no blank graphic where Windows would show none.
bool emfHeaderIntact(const QByteArray& bytes)
{
    const quint32 size = wordAt(bytes, 4);
    return size >= 88 && size % 4 == 0 && size <= quint64(bytes.size());
}

// The pixels a picture of `native` pixels needs when drawn into the
// object's box at `pixelsPerMm`: no more than it has, and no more in either
// direction than the box shows of it at that resolution.
QSize drawnRasterSize(const EtkObject& object, const QSize& native, double pixelsPerMm)
{
    const double w = std::abs(object.storedWidth), h = std::abs(object.storedHeight);
    if (native.isEmpty() || !(pixelsPerMm > 0) || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return native;
    const auto pixels = [](double wanted, int most) { return int(std::clamp(std::ceil(wanted), 1.0, double(most))); };
    if (object.imageScaling == 1 || object.imageScaling == 2) {
        // Fitted or cropped: one scale for both sides keeps the proportions.
        const double sx = w / native.width(), sy = h / native.height();
        const double mmPerPixel = object.imageScaling == 1 ? std::min(sx, sy) : std::max(sx, sy);
        const double scale = std::min(1.0, mmPerPixel * pixelsPerMm);
        return QSize(pixels(native.width() * scale, native.width()), pixels(native.height() * scale, native.height()));
    }
    // Stretched: each side to the box's.
    return QSize(pixels(w * pixelsPerMm, native.width()), pixels(h * pixelsPerMm, native.height()));
}

// What the pictures decoded whole may hold at once in all threads together:
// one of the largest a label may show, so that the threads of a print that
// decode different pictures at once do not each hold one of that size. In
// blocks of 1024 pixels, a semaphore counting in ints.
constexpr int kWholeDecodeBlocks = int(maxImagePixels / 1024);

QSemaphore& wholeDecodeBudget()
{
    static QSemaphore budget(kWholeDecodeBlocks);
    return budget;
}

// The raster picture; with an object, scaled down while it is decoded to
// what the object's box shows of it at `pixelsPerMm`.
QImage decodeRaster(const QByteArray& bytes, const EtkObject* object = nullptr, double pixelsPerMm = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > maxImageSide || size.height() > maxImageSide
            || qint64(size.width()) * size.height() > maxImagePixels)
            return {};
        if (object) {
            const QSize drawn = drawnRasterSize(*object, size, pixelsPerMm);
            if (drawn != size) {
                if (QImage scaled = decodePngScaled(bytes, drawn); !scaled.isNull())
                    return scaled;
                reader.setScaledSize(drawn);
            }
        }
    }
    // A size the header does not tell is bounded by the reader alone.
    const qint64 blocks = size.isValid() ? (qint64(size.width()) * size.height() + 1023) / 1024 : 0;
    QSemaphoreReleaser held;
    if (blocks > 0) {
        const int taken = int(std::min<qint64>(blocks, kWholeDecodeBlocks));
        wholeDecodeBudget().acquire(taken);
        held = QSemaphoreReleaser(wholeDecodeBudget(), taken);
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Whether the file's pixels are those it was made of: not a JPEG, nor a
// WebP other than a lossless one.
bool losslessFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return false;
    if (bytes.size() >= 16 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP")
        return bytes.sliced(12, 4) == "VP8L";
    return true;
}

// Line art (logos, barcodes, text) has a few flat colours and the shades
// that smoothing puts between them; a photo has tens of thousands.
constexpr qsizetype kLineArtColours = 4096;

bool isLineArt(const QImage& picture)
{
    if (picture.isNull())
        return false;
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return true;
    default:
        break;
    }
    // Every 32-bit format tells colours apart by its words.
    const QImage image = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    // The colours seen, in an open table twice their most; 0 marks an empty
    // place, so the colour 0 is counted apart.
    constexpr int kBits = std::bit_width(quint32(2 * kLineArtColours - 1));
    std::vector<quint32> seen(size_t(1) << kBits, 0);
    const quint32 mask = quint32(seen.size() - 1);
    qsizetype colours = 0;
    bool zero = false;
    // False once the colours of row `y` made too many.
    const auto countRow = [&](int y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        const int width = image.width();
        for (int x = 0; x < width; ++x) {
            const quint32 colour = line[x];
            // Runs of one colour are most of a drawing: one look-up each.
            if (x > 0 && colour == line[x - 1])
                continue;
            if (colour == 0) {
                colours += zero ? 0 : 1;
                zero = true;
            } else {
                quint32 place = (colour * 0x9E3779B1u) >> (32 - kBits);
                while (seen[place] != 0 && seen[place] != colour)
                    place = (place + 1) & mask;
                if (seen[place] == 0) {
                    seen[place] = colour;
                    ++colours;
                }
            }
            // Never fuller than half: a look-up ends soon.
            if (colours > kLineArtColours)
                return false;
        }
        return true;
    };
    // Every eighth row first: a photo shows its many colours there at once.
    constexpr int kFirstRows = 8;
    for (int y = 0; y < image.height(); y += kFirstRows) {
        if (!countRow(y))
            return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        if (y % kFirstRows != 0 && !countRow(y))
            return false;
    }
    return true;
}

// The longer side of a metafile's raster: about 12 px per mm of the
// object's longer side, 256..2048 px.
int metafileLongestSide(const EtkObject& object)
{
    const double longest = 12 * std::max(object.storedWidth, object.storedHeight);
    return std::isfinite(longest) ? int(std::clamp(std::round(longest), 256.0, 2048.0)) : 2048;
}

// The raster size of a metafile with the picture's aspect ratio kept.
QSize metafileRasterSize(double pictureWidth, double pictureHeight, int longestSide)
{
    if (!(pictureWidth > 0) || !(pictureHeight > 0) || !std::isfinite(pictureWidth)
        || !std::isfinite(pictureHeight))
        return {};
    const double l = longestSide;
    const double scale = std::min(l / pictureWidth, l / pictureHeight);
    const int w = std::max(1, int(std::lround(std::min(pictureWidth * scale, l))));
    const int h = std::max(1, int(std::lround(std::min(pictureHeight * scale, l))));
    return {w, h};
}

// Metafiles are played by the program's own player (there is no GDI here).
QImage playMetafile(const QByteArray& bytes, int longestSide, bool& tooLarge)
{
    tooLarge = false;
    if (isEmf(bytes) && !emfHeaderIntact(bytes))
        return {};
    const std::optional<MetafilePicture> picture = readMetafile(QByteArrayView(bytes), &tooLarge);
    if (!picture)
        return {};
    const QSize size = metafileRasterSize(picture->bounds.width(), picture->bounds.height(), longestSide);
    if (size.isEmpty())
        return {};
    return rasterizeMetafile(*picture, size);
}

// Every change of a label prepares it anew, and a document copy shares its
// picture bytes with the original: without keeping the decoded pictures, a
// photo on the label made every edit take seconds. The editor and the
// threads of a print alike ask here, so that one picture exists once: a
// thread asking for a picture that another one is decoding waits for it,
// and a picture still drawn somewhere stays known for as long as that holds
// it (keeping it costs nothing). Of the others the most recently used are
// kept within bounds: generously those asked for again once nothing held
// them (a print whose labels take their pictures from a few files decodes
// each file once), sparingly the others (a print whose every label shows a
// picture of its own would keep pictures no page needs again).
struct Decoded
{
    QImage image;
    bool tooLarge = false; // a metafile refused for its size
    bool lossless = false; // line art from a lossless file or a metafile
};

class DecodedPictures
{
public:
    // The picture of `bytes` at `side`: known, decoded by another thread
    // meanwhile, or decoded here by `decode`. A `check` (can it be drawn?)
    // is no use of its own: the drawing that follows it is. (A picture
    // that went after a use and is checked again is asked for again.)
    template <typename Decode>
    Decoded get(const QByteArray& bytes, const QSize& side, bool check, Decode decode)
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            if (const qsizetype i = indexOf(m_entries, bytes, side); i >= 0)
                return used(i, check);
            if (indexOf(m_underway, bytes, side) < 0)
                break;
            m_decoded.wait(&m_mutex);
        }
        // One that went lately is asked for again: it is kept longer now.
        const bool again = m_gone.removeOne(traceOf(bytes, side));
        m_underway.append(Entry{bytes, side, {}, again, check});
        lock.unlock();
        Decoded decoded;
        {
            const auto done = qScopeGuard([&] {
                lock.relock();
                m_underway.removeAt(indexOf(m_underway, bytes, side));
                insert(Entry{bytes, side, decoded, again, check});
                m_decoded.wakeAll();
            });
            decoded = decode();
        }
        return decoded;
    }

    // The picture of `bytes` at `side` if it is decoded; nothing while it
    // is not (or only under way).
    std::optional<Decoded> find(const QByteArray& bytes, const QSize& side)
    {
        QMutexLocker lock(&m_mutex);
        const qsizetype i = indexOf(m_entries, bytes, side);
        if (i < 0)
            return std::nullopt;
        return used(i, false);
    }

private:
    // Unused pictures kept: their pixels and files together within the
    // bytes, and few enough that finding one stays quick. Those asked for
    // again within the larger bound, the others within the smaller one.
    static constexpr qsizetype kEntries = 256;
    static constexpr qint64 kDecodedBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 kOnceBytes = qint64(32) * 1024 * 1024;

    struct Entry
    {
        QByteArray bytes; // keeps the buffer alive, so its address names it
        // A metafile's raster side twice; a raster picture's decoded size,
        // invalid when decoded whole.
        QSize side;
        Decoded decoded;
        bool again = false;   // asked for again once nothing held it
        bool checked = false; // decoded for a check, not used yet
    };

    // What is remembered of a picture that went, to tell when it is asked
    // for again: its size and a hash of its ends (two pictures taken for
    // one only keep one of them longer).
    struct Trace
    {
        qsizetype size = 0;
        size_t hash = 0;
        QSize side;
        bool operator==(const Trace&) const = default;
    };
    static Trace traceOf(const QByteArray& bytes, const QSize& side)
    {
        constexpr qsizetype kEnd = 4096;
        const QByteArrayView view(bytes);
        const qsizetype end = std::min(kEnd, view.size());
        return {view.size(), qHashMulti(0, view.first(end), view.last(end)), side};
    }

    static bool held(const Entry& entry) { return !entry.decoded.image.isNull() && !entry.decoded.image.isDetached(); }

    // Entry `i` is asked for: the most recently used now.
    Decoded used(qsizetype i, bool check)
    {
        Entry& entry = m_entries[i];
        if (!check && !std::exchange(entry.checked, false))
            entry.again = entry.again || !held(entry);
        m_entries.move(i, 0);
        return m_entries.constFirst().decoded;
    }

    static qsizetype indexOf(const QList<Entry>& entries, const QByteArray& bytes, const QSize& side)
    {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries.at(i);
            if (entry.side != side || entry.bytes.size() != bytes.size())
                continue;
            // Copies share one buffer; other equal bytes are compared whole.
            if (entry.bytes.constData() == bytes.constData() || entry.bytes == bytes)
                return i;
        }
        return -1;
    }

    // Adds the newest; of those no label holds any more, the oldest beyond
    // the limits go.
    void insert(Entry entry)
    {
        m_entries.prepend(std::move(entry));
        qsizetype unused = 0;
        qint64 again = 0;
        qint64 once = 0;
        for (qsizetype i = 0; i < m_entries.size();) {
            const Entry& one = m_entries.at(i);
            if (i > 0 && held(one)) {
                ++i;
                continue;
            }
            ++unused;
            const qint64 bytes = one.decoded.image.sizeInBytes() + one.bytes.size();
            (one.again ? again : once) += bytes;
            if (i > 0 && (unused > kEntries || (one.again ? again > kDecodedBytes : once > kOnceBytes))) {
                if (!one.again && !one.checked) {
                    m_gone.prepend(traceOf(one.bytes, one.side));
                    if (m_gone.size() > kEntries)
                        m_gone.removeLast();
                }
                m_entries.removeAt(i);
            } else {
                ++i;
            }
        }
    }

    QMutex m_mutex;
    QWaitCondition m_decoded;
    QList<Entry> m_entries;  // most recently used first
    QList<Entry> m_underway; // being decoded by some thread now
    QList<Trace> m_gone;     // pictures that went without being asked for again, the latest first
};

std::atomic<qint64> g_decodes{0};

DecodedPictures& decodedPictures()
{
    static DecodedPictures pictures;
    return pictures;
}

} // namespace

QImage decodeLabelBackground(const EtkDocument& document)
{
    if (document.background.isEmpty())
        return {};
    // Played at the label's size, as a graphic filling the label.
    EtkObject carrier;
    carrier.kind = ObjectKind::Graphic;
    carrier.imageData = document.background;
    carrier.storedWidth = document.labelWidth;
    carrier.storedHeight = document.labelHeight;
    return decodeLabelImage(carrier);
}

bool isLabelMetafile(const QByteArray& bytes)
{
    return isPlaceableWmf(bytes) || isEmf(bytes);
}

namespace {

// The size a picture is decoded at, which names it among those decoded:
// a metafile's raster side twice; a raster picture's drawn size at
// `pixelsPerMm`, invalid when decoded whole.
QSize decodedSide(const EtkObject& object, bool metafile, double pixelsPerMm)
{
    if (metafile) {
        const int longest = metafileLongestSide(object);
        return {longest, longest};
    }
    if (!(pixelsPerMm > 0))
        return {};
    // The header alone tells the size the picture is decoded at.
    QBuffer buffer;
    buffer.setData(object.imageData);
    buffer.open(QIODevice::ReadOnly);
    const QSize native = QImageReader(&buffer).size();
    return native.isValid() ? drawnRasterSize(object, native, pixelsPerMm) : QSize();
}

Decoded decodeObject(const EtkObject& object, double pixelsPerMm = 0, bool check = false)
{
    const QByteArray& bytes = object.imageData;
    if (bytes.isEmpty())
        return {};
    const bool metafile = isLabelMetafile(bytes);
    const QSize side = decodedSide(object, metafile, pixelsPerMm);
    return decodedPictures().get(bytes, side, check, [&] {
        ++g_decodes;
        Decoded decoded;
        if (metafile)
            decoded.image = playMetafile(bytes, side.width(), decoded.tooLarge);
        else
            decoded.image = side.isValid() ? decodeRaster(bytes, &object, pixelsPerMm) : decodeRaster(bytes);
        decoded.lossless = (metafile || losslessFile(bytes)) && isLineArt(decoded.image);
        return decoded;
    });
}

} // namespace

qint64 labelPicturesDecoded()
{
    return g_decodes;
}

QImage decodeLabelImage(const EtkObject& object)
{
    return decodeObject(object).image;
}

QImage decodeLabelPicture(const EtkObject& object, double pixelsPerMm)
{
    return decodeObject(object, pixelsPerMm).image;
}

bool labelPictureDecodes(const EtkObject& object, double pixelsPerMm)
{
    return !decodeObject(object, pixelsPerMm, true).image.isNull();
}

std::optional<QImage> decodedLabelPicture(const EtkObject& object, double pixelsPerMm)
{
    const std::optional<LabelPicture> known = knownLabelPicture(object, pixelsPerMm);
    if (!known)
        return std::nullopt;
    return known->image;
}

LabelPicture labelPicture(const EtkObject& object, double pixelsPerMm)
{
    const Decoded decoded = decodeObject(object, pixelsPerMm);
    return {decoded.image, decoded.lossless};
}

std::optional<LabelPicture> knownLabelPicture(const EtkObject& object, double pixelsPerMm)
{
    const QByteArray& bytes = object.imageData;
    if (bytes.isEmpty())
        return LabelPicture();
    const std::optional<Decoded> known =
        decodedPictures().find(bytes, decodedSide(object, isLabelMetafile(bytes), pixelsPerMm));
    if (!known)
        return std::nullopt;
    return LabelPicture{known->image, known->lossless};
}

QList<QImage> decodeLabelPictures(const QList<const EtkObject*>& objects, double pixelsPerMm)
{
    std::vector<QImage> images(objects.size());
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < objects.size(); i = next++)
            images[size_t(i)] = decodeLabelPicture(*objects.at(i), pixelsPerMm);
    };
    // Only threads free at once help: a pool busy with labels that all
    // wait here would wait for ever.
    QSemaphore finished;
    int helpers = 0;
    QThreadPool* pool = QThreadPool::globalInstance();
    while (helpers + 1 < objects.size() && pool->tryStart([&] {
        work();
        finished.release();
    }))
        ++helpers;
    work();
    finished.acquire(helpers);
    return QList<QImage>(images.begin(), images.end());
}

LabelPictureCost labelPictureCost(const EtkObject& object, double pixelsPerMm)
{
    const QByteArray& bytes = object.imageData;
    if (bytes.isEmpty() || isLabelMetafile(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid())
        return {};
    const QSize kept = drawnRasterSize(object, size, pixelsPerMm);
    return {qint64(size.width()) * size.height(), qint64(kept.width()) * kept.height(), kept};
}

bool labelMetafileTooLarge(const EtkObject& object)
{
    return decodeObject(object).tooLarge;
}

} // namespace marvolect
