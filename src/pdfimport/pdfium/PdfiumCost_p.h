#pragma once
// What running a content stream costs, known before it runs: its operators
// and operands, plus what it paints, each as often as it paints it: forms
// (with what they paint in turn) and the glyph procedures of Type 3 fonts. A
// 3 KB file whose forms nest nine deep, each painting the next ten times,
// costs a billion and is refused at once instead of running for hours.

#include "PdfiumAbi.h"

#include <Object.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Annot;
class GfxState;
class GfxTilingPattern;
class Stream;
class XRef;

namespace marvolect::pdfium {

// Operators with their operands one run of a page may execute, forms and
// glyph procedures counted each time they run: a busy real page needs a few
// hundred thousand; ten million take Poppler a few seconds. Operands count
// because they are what Poppler parses and keeps: a path of two million
// rectangles is ten million.
inline constexpr long long kMaxOperations = 10'000'000;
// One content stream, form, glyph procedure, pattern or font program decoded:
// far above what a real page needs, far below what exhausts memory.
inline constexpr long long kMaxStreamBytes = 32LL << 20;

// One content stream read once: its size and what it runs.
struct StreamScan
{
    long long bytes = 0;  // decoded, counted up to the caller's limit and a little beyond
    long long tokens = 0; // operators and operands
    std::vector<std::pair<std::string, long long>> painted; // XObject names painted by Do, and how often
    std::vector<std::pair<std::string, long long>> shown;   // font names (set by Tf), string bytes shown
};

// Reads `stream` to its end or a little past kMaxStreamBytes decoded bytes.
StreamScan scanContent(Stream* stream);

// The resource dictionaries in force, innermost first: a name is looked up
// outwards, as Poppler does.
struct ResourceScope
{
    Object dict;
    Ref key = Ref::INVALID(); // what the dictionary belongs to, for the cost cache
    const ResourceScope* outer = nullptr;

    Object lookupNF(const char* category, const std::string& name) const;
};

// Stream scans and costs of one document, each worked out once.
class StreamCosts
{
public:
    explicit StreamCosts(XRef* xref) : m_xref(xref) { }
    XRef* xref() const { return m_xref; }

    // The scan of `stream`, read on first use; empty when it is no stream.
    const StreamScan& scan(Ref stream);
    // Tokens of `stream` with everything it paints, when run under `scope`;
    // saturates above kMaxOperations.
    long long cost(Ref stream, const ResourceScope* scope);
    // The dearest glyph procedure of `font` (a Type 3 font; 0 for others).
    long long glyphCost(const Object& font, const ResourceScope* scope);

private:
    long long cost(Ref stream, const ResourceScope* scope, int depth);
    long long glyphCost(const Object& font, const ResourceScope* scope, int depth);

    XRef* m_xref;
    std::map<Ref, StreamScan> m_scans;
    std::map<std::pair<Ref, Ref>, long long> m_costs;      // (stream, scope key)
    std::map<std::pair<Ref, Ref>, long long> m_glyphCosts; // (font, scope key)
    std::set<Ref> m_active; // streams being costed: a stream that paints itself is not painted again
};

// The operations one run (the check or a rendering) has spent. Before any
// stream runs, its whole cost must still fit; then its own tokens are spent.
struct OperatorBudget
{
    long long used = 0;
    bool exceeded = false;
    bool paused = false; // stopped by the caller's pause, not by the page itself

    bool enter(long long cost, long long own);
    // True once the budget is spent or the caller's pause asks to stop.
    bool stop();
};

// The pause set for the calling thread (FPDF_SetThreadPause), or null.
IFSDK_PAUSE*& threadPause();

// Poppler asks this between operators: true stops the stream that runs.
bool abortWhenOverBudget(void* budget);

// The checks each output device makes where Poppler is about to run a
// stream: the page's contents, a form, a Type 3 glyph, a tiling pattern's
// cells and an annotation's appearance. False: it does not run.
class RunGuard
{
public:
    RunGuard(StreamCosts& costs, OperatorBudget& budget, const Object& pageResources, Ref page);

    OperatorBudget& budget() { return m_budget; }
    bool exceeded() const { return m_budget.exceeded; }

    bool contents(const Object& contents);
    bool form(Ref form);
    bool glyph(GfxState* state, int code);
    bool tiles(GfxTilingPattern* pattern, long long cells);
    bool annotation(Annot* annot);

private:
    bool stream(const Object& item);

    StreamCosts& m_costs;
    OperatorBudget& m_budget;
    ResourceScope m_page;
};

} // namespace marvolect::pdfium
