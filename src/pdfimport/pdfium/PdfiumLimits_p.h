#pragma once
// The hard limits and the two checks that enforce them before a page is
// handed out: the stream budget and the limit device.

#include "Pdfium_p.h"

#include <Object.h>
#include <OutputDev.h>

#include <set>
#include <vector>

class Catalog;
class XRef;

namespace marvolect::pdfium {

// One content stream, form, glyph procedure, pattern or font program decoded:
// far above what a real page needs, far below what exhausts memory.
inline constexpr long long kMaxStreamBytes = 32LL << 20;
// Everything a page can run, decoded together.
inline constexpr long long kMaxPageStreamBytes = 64LL << 20;
// The font programs (with their maps) a page can load, decoded together; four
// fonts of the largest size.
inline constexpr long long kMaxPageFontBytes = 4 * kMaxStreamBytes;
// Operators one run may execute: a busy real page needs well under a million.
inline constexpr long kMaxOperators = 10'000'000;
// Poppler asks its abort callback once per this many operators.
inline constexpr long kOperatorsPerAbortCheck = 11;
// Save (q) nesting: every level copies the graphics state, so a file of
// nothing but q would take gigabytes.
inline constexpr int kMaxSaveDepth = 512;
// Pixels of one image (or mask) as the file declares it.
inline constexpr long long kMaxImageSamples = 1LL << 28;

// The decoded size of `stream`, reading no more than `limit` + 64 KiB and
// keeping nothing.
long long decodedSize(Stream* stream, long long limit);

// Decodes each stream the page can run once, counting the bytes; false as
// soon as one stream or the page's total is too large.
class StreamBudget
{
public:
    explicit StreamBudget(XRef* xref) : m_xref(xref) { }

    bool addPage(Catalog* catalog, Page* page);
    // Content a page runs (forms, patterns, glyph procedures, appearances).
    bool runnable(const Object& item) { return count(item, m_runBytes, kMaxPageStreamBytes); }
    // Font programs and what Poppler reads whole with a font.
    bool fontProgram(const Object& item) { return count(item, m_fontBytes, kMaxPageFontBytes); }

private:
    bool fetchOnce(const Object& item, Object& out);
    bool count(const Object& item, long long& total, long long pageLimit);
    bool drain();
    bool addResources(const Object& resources);
    bool addFont(const Object& font);

    XRef* m_xref;
    std::set<Ref> m_seen;
    std::vector<Object> m_pending; // resource dictionaries still to walk
    long long m_runBytes = 0;
    long long m_fontBytes = 0;
};

// Runs a page without drawing, stopping it at the first limit it hits.
class LimitDevice : public OutputDev
{
public:
    LimitDevice(StreamBudget& streams, OperatorBudget& budget) : m_streams(streams), m_budget(budget) { }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return true; } // glyph procedures count too
    // Shadings are not subdivided here; Splash draws them itself.
    bool useShadedFills(int) override { return true; }
    bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
    bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override { return true; }
    bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override { return true; }
    bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
    bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }

    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void updateFont(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;

    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;
    void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                                  bool inlineImg, double* baseMatrix) override;
    void unsetSoftMaskFromImageMask(GfxState*, double*) override { }
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                         int maskHeight, bool maskInvert, bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) override;

private:
    void checkFont(GfxState* state);
    bool imageAllowed(long long width, long long height);
    static void skipInline(Stream* str, long long bytes);

    StreamBudget& m_streams;
    OperatorBudget& m_budget;
    int m_depth = 0;
};

} // namespace marvolect::pdfium
