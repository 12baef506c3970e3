#pragma once
// The page objects recorded while a page is loaded, as the object functions
// of the interface hand them out: handles are pointers into PageContent, which
// lives as long as the page.

#include "Pdfium_p.h"

#include <Object.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class GfxFont;
class XRef;

namespace marvolect::pdfium {

// Kept data per page: beyond these, objects are still counted but their
// text or points are dropped (they report failure).
inline constexpr int kMaxKeptObjects = 100'000;
inline constexpr long kMaxKeptCharacters = 4L << 20;
inline constexpr long kMaxKeptPoints = 4L << 20;

// x' = a·x + c·y + e, y' = b·x + d·y + f
struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Matrix from(const double* m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }
    // This, then `next`.
    Matrix then(const Matrix& next) const
    {
        return {a * next.a + b * next.c,        a * next.b + b * next.d,        c * next.a + d * next.c,
                c * next.b + d * next.d,        e * next.a + f * next.c + next.e, e * next.b + f * next.d + next.f};
    }
    Matrix inverted() const
    {
        const double det = a * d - b * c;
        if (det == 0)
            return {0, 0, 0, 0, 0, 0};
        return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    }
    void map(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
    void mapDelta(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + c * y;
        oy = b * x + d * y;
    }
};

// FPDF_PATHSEGMENT points to one of these.
struct Segment
{
    float x = 0;
    float y = 0;
    int type = FPDF_SEGMENT_MOVETO;
    bool close = false;
};
using Path = std::vector<Segment>;

// The clip paths in force for an object, in page space: a chain that each W
// extends, shared by the objects drawn under it (restored by Q).
struct ClipPaths
{
    std::shared_ptr<const ClipPaths> parent;
    Path path;
    int count = 1; // paths in the chain, this one included

    // Path `index`, 0 being the first set.
    const Path* at(int index) const
    {
        if (index < 0 || index >= count)
            return nullptr;
        const ClipPaths* node = this;
        for (int steps = count - 1 - index; steps > 0; --steps)
            node = node->parent.get();
        return &node->path;
    }
};

struct FontInfo
{
    std::shared_ptr<GfxFont> font;
    XRef* xref = nullptr;
    std::string baseName;
    std::string family;
    int weight = 400;
    int flags = -1;
    bool embedded = false;
    bool dataRead = false;
    std::vector<unsigned char> data; // the decoded program, read when first asked for
};

struct PageObject
{
    int type = 0;
    Matrix matrix; // object space to page user space
    bool hasBounds = false;
    double bounds[4] = {}; // left, bottom, right, top in object space

    bool hasColours = false;
    unsigned fill[4] = {};
    unsigned stroke[4] = {};
    float strokeWidth = 0;
    int dashCount = 0;

    int fillMode = FPDF_FILLMODE_NONE;
    bool stroked = false;
    Path path;
    bool pathDropped = false;

    std::u16string text;
    bool textDropped = false;
    FontInfo* font = nullptr;
    float fontSize = 0;
    int renderMode = FPDF_TEXTRENDERMODE_UNKNOWN;

    std::shared_ptr<const ClipPaths> clip;
};

struct PageContent
{
    std::vector<std::unique_ptr<PageObject>> objects; // the kept ones, in operator order
    int count = 0;                                     // all of them
    std::map<Ref, std::unique_ptr<FontInfo>> fonts;    // one per font dictionary
    std::vector<std::unique_ptr<FontInfo>> unnamedFonts; // fonts without an object number
    long characters = 0;
    long points = 0;
};

// Font data Poppler does not keep: names, weight, flags.
void describeFont(FontInfo& info, XRef* xref);

inline PageObject* fromHandle(FPDF_PAGEOBJECT handle)
{
    return reinterpret_cast<PageObject*>(handle);
}
inline FontInfo* fromHandle(FPDF_FONT handle)
{
    return reinterpret_cast<FontInfo*>(handle);
}
inline const ClipPaths* fromHandle(FPDF_CLIPPATH handle)
{
    return reinterpret_cast<const ClipPaths*>(handle);
}
inline const Segment* fromHandle(FPDF_PATHSEGMENT handle)
{
    return reinterpret_cast<const Segment*>(handle);
}

} // namespace marvolect::pdfium
