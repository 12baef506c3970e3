// Fonts of text objects: names, weight, flags and the embedded program, from
// the font dictionary Poppler loaded and FreeType's reading of the program.

#include "PdfiumObjects_p.h"

#include <Dict.h>
#include <GfxFont.h>
#include <XRef.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstring>
#include <string_view>

using namespace marvolect::pdfium;

namespace {

// One of the 14 standard faces: the exact name it is found under, the descriptor flags assumed
// when the font dictionary gives none, and whether its weight defaults to 700 instead of 400.
struct StandardFace
{
    std::string_view name;
    int flags;
    bool bold;
};

// The flags the 14 standard fonts imply.
constexpr int kSansFlags = FPDF_FONT_NONSYMBOLIC;
constexpr int kSerifFlags = FPDF_FONT_SERIF | FPDF_FONT_NONSYMBOLIC;
constexpr int kFixedFlags = FPDF_FONT_FIXEDPITCH | FPDF_FONT_NONSYMBOLIC;
// Searched only by exact, case-sensitive name after the subset tag is stripped, so "Times-Roman"
// finds its entry but "Arial,Bold" or "TimesNewRoman" finds none.
constexpr std::array<StandardFace, 14> kStandardFaces{{
    {"Courier", kFixedFlags, false},
    {"Courier-Bold", kFixedFlags | FPDF_FONT_FORCEBOLD, true},
    {"Courier-Oblique", kFixedFlags | FPDF_FONT_ITALIC, false},
    {"Courier-BoldOblique", kFixedFlags | FPDF_FONT_ITALIC | FPDF_FONT_FORCEBOLD, true},
    {"Helvetica", kSansFlags, false},
    {"Helvetica-Bold", kSansFlags | FPDF_FONT_FORCEBOLD, true},
    {"Helvetica-Oblique", kSansFlags | FPDF_FONT_ITALIC, false},
    {"Helvetica-BoldOblique", kSansFlags | FPDF_FONT_ITALIC | FPDF_FONT_FORCEBOLD, true},
    {"Times-Roman", kSerifFlags, false},
    {"Times-Bold", kSerifFlags | FPDF_FONT_FORCEBOLD, true},
    {"Times-Italic", kSerifFlags | FPDF_FONT_ITALIC, false},
    {"Times-BoldItalic", kSerifFlags | FPDF_FONT_ITALIC | FPDF_FONT_FORCEBOLD, true},
    {"Symbol", FPDF_FONT_SYMBOLIC, false},
    {"ZapfDingbats", FPDF_FONT_SYMBOLIC, false},
}};

// Returns a pointer into the static table, so it stays valid for the whole program; nullptr when
// no name matches exactly.
const StandardFace* standardFace(std::string_view name)
{
    for (const StandardFace& face : kStandardFaces) {
        if (face.name == name)
            return &face;
    }
    return nullptr;
}

// "ABCDEF+Name" -> "Name"
std::string_view withoutSubset(std::string_view name)
{
    // A subset tag is exactly six ASCII capitals and '+': "ABCDEF+Times-Bold" gives "Times-Bold",
    // while "abcdef+X" or "ABCDE+X" come back unchanged; the size test also keeps a bare "ABCDEF+"
    // whole.
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        return name.substr(7);
    return name;
}

// Opens a FreeType library of its own for each call, so nothing is shared between fonts; a failure
// to start FreeType or to parse the program gives an empty string, which describeFont takes as the
// cue to try the descriptor next.
std::string freetypeFamily(const std::vector<unsigned char>& program)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    std::string family;
    FT_Face face = nullptr;
    // FreeType reads straight from the vector's memory, which lives until the face is closed; face
    // index 0 means only the first face of a collection is read.
    if (FT_New_Memory_Face(library, program.data(), FT_Long(program.size()), 0, &face) == 0) {
        if (face->family_name != nullptr)
            family = face->family_name;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return family;
}

// Copies `value` with its terminating zero when the buffer holds it; the full size either way.
size_t copyName(const std::string& value, char* buffer, size_t length)
{
    // The returned size counts the terminator: "Helvetica" needs 10, and a 9-byte buffer receives
    // nothing rather than a cut-off copy, so a caller can pass null first to learn the size.
    const size_t needed = value.size() + 1;
    if (buffer != nullptr && length >= needed)
        std::memcpy(buffer, value.c_str(), needed);
    return needed;
}

} // namespace

namespace marvolect::pdfium {

// info.font must already be set; xref serves to fetch the font dictionary and to read the embedded
// program.
void describeFont(FontInfo& info, XRef* xref)
{
    GfxFont& font = *info.font;
    Object dict;
    // A negative object number leaves dict null, so only Poppler's name, the base name and the
    // standard table can supply the values below.
    if (font.getID()->num >= 0)
        dict = xref->fetch(*font.getID());
    // Poppler's name is taken first; BaseFont is read from the dictionary only when Poppler gives
    // none.
    if (font.getName())
        info.baseName = *font.getName();
    else if (dict.isDict() && dict.dictLookup("BaseFont").isName())
        info.baseName = dict.dictLookup("BaseFont").getName();

    Object descriptor;
    if (dict.isDict()) {
        descriptor = dict.dictLookup("FontDescriptor");
        const Object descendants = dict.dictLookup("DescendantFonts");
        // Type 0 fonts keep their descriptor on the first descendant, which is used only when the
        // top dictionary has no descriptor.
        if (!descriptor.isDict() && descendants.isArray() && descendants.arrayGetLength() > 0) {
            const Object descendant = descendants.arrayGet(0);
            if (descendant.isDict())
                descriptor = descendant.dictLookup("FontDescriptor");
        }
    }

    Ref program;
    info.embedded = font.getEmbeddedFontID(&program);
    if (info.embedded) {
        // Its size was checked when the page was loaded.
        if (std::optional<std::vector<unsigned char>> data = font.readEmbFontFile(xref)) {
            info.data = std::move(*data);
            info.family = freetypeFamily(info.data);
        }
        info.dataRead = true;
    }
    // plain is a view into info.baseName, valid because baseName is not changed again in this
    // function.
    const std::string_view plain = withoutSubset(info.baseName);
    // Family order: FreeType's reading of the program, then the descriptor's FontFamily, then the
    // base name cut at its first ',' or '-': "ABCDEF+Arial-BoldMT" gives "Arial", and a name with
    // neither character is kept whole.
    if (info.family.empty() && descriptor.isDict() && descriptor.dictLookup("FontFamily").isString())
        info.family = descriptor.dictLookup("FontFamily").getString()->toStr();
    if (info.family.empty())
        info.family = std::string(plain.substr(0, plain.find_first_of(",-")));

    const StandardFace* standard = standardFace(plain);
    const Object weight = descriptor.isDict() ? descriptor.dictLookup("FontWeight") : Object();
    const Object stemV = descriptor.isDict() ? descriptor.dictLookup("StemV") : Object();
    // Weight order: FontWeight truncated to int, then StemV mapped in two pieces (80 gives 80*5 =
    // 400, 140 gives 140*4+140 = 700), then 700 for the bold standard faces and 400 for anything
    // else.
    if (weight.isNum())
        info.weight = int(weight.getNum());
    else if (stemV.isNum())
        info.weight = stemV.getNum() < 140 ? int(stemV.getNum() * 5) : int(stemV.getNum() * 4 + 140);
    else
        info.weight = standard != nullptr && standard->bold ? 700 : 400;

    const Object flags = descriptor.isDict() ? descriptor.dictLookup("Flags") : Object();
    // Flags must be an integer object; otherwise the standard table applies, and -1 marks flags
    // that are unknown.
    if (flags.isInt())
        info.flags = flags.getInt();
    else if (standard != nullptr)
        info.flags = standard->flags;
    else
        info.flags = -1;
}

} // namespace marvolect::pdfium

extern "C" {

size_t FPDFFont_GetFamilyName(FPDF_FONT font, char* buffer, size_t length)
{
    // Returns 0 for a handle that does not resolve, otherwise the size with terminator, as
    // copyName gives it.
    FontInfo* info = fromHandle(font);
    return info == nullptr ? 0 : copyName(info->family, buffer, length);
}

size_t FPDFFont_GetBaseFontName(FPDF_FONT font, char* buffer, size_t length)
{
    FontInfo* info = fromHandle(font);
    return info == nullptr ? 0 : copyName(info->baseName, buffer, length);
}

int FPDFFont_GetWeight(FPDF_FONT font)
{
    // -1 for a handle that does not resolve.
    FontInfo* info = fromHandle(font);
    return info == nullptr ? -1 : info->weight;
}

int FPDFFont_GetFlags(FPDF_FONT font)
{
    FontInfo* info = fromHandle(font);
    return info == nullptr ? -1 : info->flags;
}

int FPDFFont_GetIsEmbedded(FPDF_FONT font)
{
    // -1 for a bad handle, otherwise 1 or 0.
    FontInfo* info = fromHandle(font);
    return info == nullptr ? -1 : (info->embedded ? 1 : 0);
}

FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, uint8_t* buffer, size_t buflen, size_t* out_buflen)
{
    FontInfo* info = fromHandle(font);
    // A font without bytes (not embedded, or a read that failed) returns 0 and leaves out_buflen
    // untouched.
    if (info == nullptr || out_buflen == nullptr || !info->embedded || info->data.empty())
        return 0;
    *out_buflen = info->data.size();
    if (buffer != nullptr && buflen >= info->data.size())
        std::memcpy(buffer, info->data.data(), info->data.size());
    return 1;
}

} // extern "C"
