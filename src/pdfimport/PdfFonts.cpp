// Family and style of the fonts of a page: the names, and for an embedded
// font program its OS/2 or head table.

#include "pdfimport/PdfContent.h"

#include <QByteArray>

#include <optional>

namespace marvolect {

namespace {

// Upper bound on the byte count a name getter may report, terminator included; fontName treats
// anything larger as failure.
constexpr size_t MaxNameBytes = 1024;
// Smallest font program read: the 12-byte header that precedes the table records, which
// embeddedStyle reads before any table.
constexpr size_t MinFontBytes = 12;
constexpr size_t MaxFontBytes = 0x800000;

// Reads four bytes most significant first, so 00 01 00 00 gives 0x00010000. The caller must ensure
// the four bytes exist.
uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t bigEndian16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

struct Style
{
    bool bold = false;
    bool italic = false;
};

// The style written in an embedded font program's tables; none when the
// program is no sfnt or holds neither a usable OS/2 nor head table.
std::optional<Style> embeddedStyle(Pdfium& pdfium, FPDF_FONT font)
{
    // The first call, with no buffer, only asks for the size. Sizes outside the bounds are refused
    // before anything is allocated.
    size_t size = 0;
    if (!pdfium.FPDFFont_GetFontData(font, nullptr, 0, &size) || size < MinFontBytes || size > MaxFontBytes)
        return std::nullopt;
    std::vector<uint8_t> data(size);
    size_t read = 0;
    // The second call must fill exactly the size just reported, or the program is not used.
    if (!pdfium.FPDFFont_GetFontData(font, data.data(), data.size(), &read) || read != size)
        return std::nullopt;
    const uint8_t* p = data.data();
    const uint32_t version = bigEndian32(p);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return std::nullopt;
    // The check keeps every 16-byte record inside the data: with size 76, at most (76 - 12) / 16 =
    // 4 tables pass.
    const size_t tables = bigEndian16(p + 4);
    if (tables > (size - 12) / 16)
        return std::nullopt;
    std::optional<Style> head;
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* record = p + 12 + 16 * i;
        const uint32_t tag = bigEndian32(record);
        const size_t offset = bigEndian32(record + 8);
        const size_t length = bigEndian32(record + 12);
        // Comparing length with size - offset, rather than adding them, cannot wrap around. A
        // record pointing outside the data is skipped; it does not fail the font.
        if (offset > size || length > size - offset)
            continue;
        const uint8_t* table = p + offset;
        // An OS/2 table returns at once, even after a head table was seen, so head only serves as
        // the fallback. The 64-byte minimum makes the two bytes at offset 62 readable.
        if (tag == 0x4F532F32 /* OS/2 */ && length >= 64) {
            const uint16_t weight = bigEndian16(table + 4);
            const uint16_t selection = bigEndian16(table + 62);
            // Bold when the weight lies in 600..1000 or flag 0x20 is set, so weight 700 alone
            // gives bold. Italic comes from flag 0x01 or 0x200.
            return Style{(weight >= 600 && weight <= 1000) || (selection & 0x20) != 0,
                         (selection & 0x01) != 0 || (selection & 0x200) != 0};
        }
        // The 46-byte minimum makes the style word at offset 44 readable. Its bit 1 gives bold and
        // bit 2 gives italic.
        if (tag == 0x68656164 /* head */ && length >= 46) {
            const uint16_t macStyle = bigEndian16(table + 44);
            head = Style{(macStyle & 1) != 0, (macStyle & 2) != 0};
        }
    }
    // This is none when neither table qualified.
    return head;
}

} // namespace

QString fontName(PdfFontNameGetter getter, FPDF_FONT font)
{
    // The first call reports the needed size, terminator included, so anything under 2 is an empty
    // name.
    const size_t size = getter(font, nullptr, 0);
    if (size < 2 || size > MaxNameBytes)
        return {};
    QByteArray buffer(qsizetype(size), '\0');
    // A differing count on the second call, such as a name that changed size, counts as failure.
    if (getter(font, buffer.data(), size) != size)
        return {};
    // The forced final zero bounds fromUtf8 even if the getter wrote no terminator.
    buffer[buffer.size() - 1] = '\0';
    QString name = QString::fromUtf8(buffer.constData());
    // A subset prefix: six capitals and a plus sign.
    if (name.size() > 7 && name.at(6) == u'+') {
        bool prefix = true;
        for (int i = 0; i < 6; ++i)
            prefix = prefix && name.at(i) >= u'A' && name.at(i) <= u'Z';
        if (prefix)
            name.remove(0, 7);
    }
    return name;
}

PdfFont readFont(Pdfium& pdfium, FPDF_FONT font)
{
    PdfFont result;
    // The family name is preferred, with the base name as fallback. The base name also feeds the
    // style hints below.
    QString family = fontName(pdfium.FPDFFont_GetFamilyName, font);
    const QString base = fontName(pdfium.FPDFFont_GetBaseFontName, font);
    if (family.isEmpty())
        family = base;
    const QString lower = family.toLower();
    // An empty family falls back to Arial, just as Helvetica names do.
    if (lower.isEmpty() || lower.startsWith(u"helvetica"))
        result.family = QStringLiteral("Arial");
    else if (lower == u"times" || lower.startsWith(u"times-"))
        result.family = QStringLiteral("Times New Roman");
    else if (lower == u"courier" || lower.startsWith(u"courier-"))
        result.family = QStringLiteral("Courier New");
    else
        result.family = family;

    // When the embedded tables give a style, it wins and the weight, flags and base name are not
    // consulted.
    if (pdfium.FPDFFont_GetIsEmbedded(font) == 1) {
        if (const std::optional<Style> style = embeddedStyle(pdfium, font)) {
            result.bold = style->bold;
            result.italic = style->italic;
            return result;
        }
    }
    const QString lowerBase = base.toLower();
    const int weight = pdfium.FPDFFont_GetWeight(font);
    // A negative flags value means the call failed, so the flag tests are guarded by flags >= 0.
    const int flags = pdfium.FPDFFont_GetFlags(font);
    result.bold = (weight >= 600 && weight <= 1000) || lowerBase.contains(u"bold") ||
                  (flags >= 0 && (flags & FPDF_FONT_FORCEBOLD) != 0);
    result.italic = (flags >= 0 && (flags & FPDF_FONT_ITALIC) != 0) || lowerBase.contains(u"italic") ||
                    lowerBase.contains(u"oblique");
    return result;
}

} // namespace marvolect
