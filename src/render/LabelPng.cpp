// A PNG read row by row through libpng and averaged down while it is read:
// Qt's reader decodes the whole picture before it scales it, which for a
// photo of 8000 x 8000 pixels is 256 MB and most of the time its printing
// takes.

#include "render/LabelPng_p.h"

#include "values/LabelVariables.h"

#include <QColorSpace>

#include <png.h>

#include <cstring>
#include <vector>

namespace marvolect {

namespace {

struct PngSource
{
    const png_byte* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

void readSource(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// Failures end the read quietly: the caller falls back to Qt's reader,
// which reports what it finds.
void failRead(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The read struct and its info, freed together.
class PngReader
{
public:
    explicit PngReader(PngSource* source)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRead, ignoreWarning);
        if (!m_png)
            return;
        m_info = png_create_info_struct(m_png);
        png_set_read_fn(m_png, source, readSource);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

struct PngHeader
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    bool alpha = false;
    size_t rowBytes = 0;
    int channels = 0;
};

// libpng reports an error by a long jump back into the step that called it,
// so these steps hold no object with a destructor.

// Reads the header and sets every file up to come as 8-bit RGBA rows.
bool readPngHeader(png_structp png, png_infop info, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header->alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0
        || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    header->channels = png_get_channels(png, info);
    return true;
}

bool readPngRow(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// The colour space the file names, as Qt's reader gives it.
QColorSpace pngColorSpace(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length > 0)
        return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
    if (png_get_valid(png, info, PNG_INFO_sRGB))
        return QColorSpace::SRgb;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma) && gamma > 0)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1 / gamma));
    return {};
}

} // namespace

bool isPng(const QByteArray& bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
}

QImage decodePngScaled(const QByteArray& bytes, const QSize& size)
{
    if (!isPng(bytes) || size.isEmpty())
        return {};
    PngSource source{reinterpret_cast<const png_byte*>(bytes.constData()), size_t(bytes.size()), 0};
    PngReader reader(&source);
    if (!reader.png() || !reader.info())
        return {};
    PngHeader header;
    if (!readPngHeader(reader.png(), reader.info(), &header) || header.interlaced || header.channels != 4)
        return {};
    const int width = int(header.width), height = int(header.height);
    const int w = size.width(), h = size.height();
    if (w > width || h > height || (w == width && h == height)
        || qint64(width) * height > kMaxPicturePixels || header.rowBytes != size_t(width) * 4)
        return {};
    QImage image(w, h, header.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};

    // Each file pixel adds to the one picture pixel that covers it.
    std::vector<int> column(width);
    std::vector<quint32> columnWidth(w, 0);
    for (int x = 0; x < width; ++x) {
        column[x] = int(qint64(x) * w / width);
        ++columnWidth[column[x]];
    }
    std::vector<png_byte> row(header.rowBytes);
    std::vector<quint64> sums(size_t(w) * 4, 0);
    int target = 0;
    quint32 rows = 0;
    for (int y = 0; y < height; ++y) {
        if (!readPngRow(reader.png(), row.data()))
            return {};
        const png_byte* p = row.data();
        if (header.alpha) {
            // Colours weighted by their alpha, so that transparent pixels
            // lend the average none of their colour.
            for (int x = 0; x < width; ++x, p += 4) {
                quint64* s = &sums[size_t(column[x]) * 4];
                const quint32 a = p[3];
                s[0] += p[0] * a;
                s[1] += p[1] * a;
                s[2] += p[2] * a;
                s[3] += a;
            }
        } else {
            for (int x = 0; x < width; ++x, p += 4) {
                quint64* s = &sums[size_t(column[x]) * 4];
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
            }
        }
        ++rows;
        const int next = y + 1 == height ? h : int(qint64(y + 1) * h / height);
        if (next == target)
            continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(target));
        for (int x = 0; x < w; ++x) {
            quint64* s = &sums[size_t(x) * 4];
            const quint64 n = quint64(rows) * columnWidth[x];
            if (header.alpha) {
                const quint64 d = n * 255;
                line[x] = qRgba(int((s[0] + d / 2) / d), int((s[1] + d / 2) / d), int((s[2] + d / 2) / d),
                                int((s[3] + n / 2) / n));
            } else {
                line[x] = qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n));
            }
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        target = next;
        rows = 0;
    }
    image.setColorSpace(pngColorSpace(reader.png(), reader.info()));
    return image;
}

} // namespace marvolect
