#pragma once
// The hard limits and the two checks that enforce them before a page is
// handed out: the stream budget and the page device, whose one run also
// records the page objects.

#include "PdfiumObjects_p.h"

#include <Object.h>
#include <OutputDev.h>

#include <set>
#include <vector>

class Catalog;
class XRef;

namespace marvolect::pdfium {

// Everything a page can run, decoded together.
inline constexpr long long kMaxPageStreamBytes = 64LL << 20;
// The font programs (with their maps) a page can load, decoded together; four
// fonts of the largest size.
inline constexpr long long kMaxPageFontBytes = 4 * kMaxStreamBytes;
// Save (q) nesting: every level copies the graphics state, so a file of
// nothing but q would take gigabytes.
inline constexpr int kMaxSaveDepth = 512;
// Pixels of one image (or mask) as the file declares it.
inline constexpr long long kMaxImageSamples = 1LL << 28;

// The decoded size of `stream`, reading no more than `limit` + 64 KiB and
// keeping nothing.
long long decodedSize(Stream* stream, long long limit);

// The page's content streams unresolved: a reference or an array of them.
Object pageContents(Page* page, XRef* xref);

// Decodes each stream the page can run once, counting the bytes; false as
// soon as one stream or the page's total is too large. Content streams are
// read through the document's scans, so each is decoded once for all pages.
class StreamBudget
{
public:
    explicit StreamBudget(StreamCosts& costs) : m_costs(costs), m_xref(costs.xref()) { }
    XRef* xref() const { return m_xref; }

    bool addPage(Catalog* catalog, Page* page);
    // Content a page runs (forms, patterns, glyph procedures, appearances).
    bool runnable(const Object& item) { return count(item, m_runBytes, kMaxPageStreamBytes, true); }
    // Font programs and what Poppler reads whole with a font.
    bool fontProgram(const Object& item) { return count(item, m_fontBytes, kMaxPageFontBytes, false); }

private:
    bool fetchOnce(const Object& item, Object& out);
    bool count(const Object& item, long long& total, long long pageLimit, bool content);
    bool drain();
    bool addResources(const Object& resources);
    bool addFont(const Object& font);

    StreamCosts& m_costs;
    XRef* m_xref;
    std::set<Ref> m_seen;
    std::vector<Object> m_pending; // resource dictionaries still to walk
    long long m_runBytes = 0;
    long long m_fontBytes = 0;
};

// Runs a page once without drawing: stops it at the first limit it hits and
// records the page objects in operator order (PdfiumRecord.cpp).
class PageDevice : public OutputDev
{
public:
    PageDevice(StreamBudget& streams, RunGuard& guard, PageContent& content)
        : m_streams(streams), m_guard(guard), m_budget(guard.budget()), m_content(content), m_xref(streams.xref()) { }

    // Called by the annotation filter: what annotations draw is not listed.
    bool annotation(Annot* annot)
    {
        m_annotations = true;
        return m_guard.annotation(annot);
    }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return true; } // glyph procedures count too
    bool needNonText() override { return true; }
    // Shadings are not subdivided here and tiles run once; Splash draws them itself.
    bool useShadedFills(int) override { return true; }
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* cat, GfxTilingPattern* tPat, const double* mat,
                           int x0, int y0, int x1, int y1, double xStep, double yStep) override;
    bool functionShadedFill(GfxState* state, GfxFunctionShading*) override { return shading(state); }
    bool axialShadedFill(GfxState* state, GfxAxialShading*, double, double) override { return shading(state); }
    bool radialShadedFill(GfxState* state, GfxRadialShading*, double, double) override { return shading(state); }
    bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading*) override { return shading(state); }
    bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading*) override { return shading(state); }

    void setDefaultCTM(const double* ctm) override;
    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void updateAll(GfxState* state) override;
    void updateCTM(GfxState* state, double, double, double, double, double, double) override;
    void updateLineDash(GfxState*) override { m_lastFill = nullptr; }
    void updateLineWidth(GfxState*) override { m_lastFill = nullptr; }
    void updateStrokeColor(GfxState*) override { m_lastFill = nullptr; }
    void updateStrokeOpacity(GfxState*) override { m_lastFill = nullptr; }
    void updateFont(GfxState* state) override;

    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override { clip(state); }

    void beginStringOp(GfxState* state) override;
    void endStringOp(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void updateTextShift(GfxState* state, double shift) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int nBytes, const Unicode* u, int uLen) override;
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override;
    void endType3Char(GfxState*) override { --m_type3Depth; }

    // Past the budget no form runs any more.
    bool useDrawForm() override { return m_budget.exceeded; }
    void drawForm(Ref) override { }
    void beginForm(Object* obj, Ref id) override;
    void endForm(Object*, Ref) override { --m_formDepth; }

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
    struct Glyph
    {
        double x, y, dx, dy; // origin and advance in user space
        bool blank;
    };

    // limits (PdfiumLimits.cpp)
    void checkFont(GfxState* state);
    bool imageAllowed(long long width, long long height, GfxImageColorMap* colorMap = nullptr);
    static void skipInline(Stream* str, long long bytes);

    // recording (PdfiumRecord.cpp)
    bool recording() const { return !m_annotations && m_formDepth == 0 && m_type3Depth == 0 && m_patternDepth == 0; }
    Matrix userToPage(GfxState* state) const;
    // Counts the object; null when it is beyond those kept. Colours,
    // stroke width and dashes come from `state` when given.
    PageObject* newObject(int type, const Matrix& toPage, GfxState* state);
    bool shading(GfxState* state);
    void image(GfxState* state);
    void paint(GfxState* state, int fillMode, bool stroked);
    bool keepPath(const GfxPath* path, const Matrix* toPage, Path& out);
    void addGlyph(GfxState* state, double x, double y, double dx, double dy, const Unicode* u, int uLen);
    FontInfo* fontOf(GfxState* state);
    void finishText();

    StreamBudget& m_streams;
    RunGuard& m_guard;
    OperatorBudget& m_budget;
    PageContent& m_content;
    XRef* m_xref;
    int m_depth = 0;

    Matrix m_ctm;    // the current transformation, as the last callback saw it
    Matrix m_toPage; // device space back to page user space
    bool m_annotations = false;
    int m_formDepth = 0;
    int m_type3Depth = 0;
    int m_patternDepth = 0;
    std::shared_ptr<const ClipPaths> m_clip;
    std::vector<std::shared_ptr<const ClipPaths>> m_savedClips;
    PageObject* m_lastFill = nullptr; // a stroke of the same path right after it joins it

    bool m_inText = false; // inside a string operator
    std::vector<Glyph> m_glyphs;
    std::u16string m_textString;
    Matrix m_textLinear;
    bool m_pendingSpace = false;
};

} // namespace marvolect::pdfium
