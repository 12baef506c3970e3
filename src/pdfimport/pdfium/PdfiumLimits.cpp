// Hard limits for hostile PDFs. A page is loaded only after every stream it can
// run has been decoded once within a budget and the page has been run once
// through a device that counts operators, save nesting, font programs and
// image sizes; rendering then never meets an unchecked page.

#include "PdfiumLimits_p.h"

#include <algorithm>
#include <limits>

#include <Catalog.h>
#include <Dict.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <vector>

namespace marvolect::pdfium {

// Decoded bytes are read in 64 KiB chunks and thrown away; the loop stops only once total passes
// limit, so a result above limit means too large. With limit 100000, two reads make 131072 and
// reading stops. A null stream or one that cannot reset counts as 0.
long long decodedSize(Stream* stream, long long limit)
{
    if (stream == nullptr || !stream->reset())
        return 0;
    unsigned char buffer[65536];
    long long total = 0;
    int read = 0;
    while (total <= limit && (read = stream->doGetChars(int(sizeof buffer), buffer)) > 0)
        total += read;
    stream->close();
    return total;
}

// --- StreamBudget

bool StreamBudget::fetchOnce(const Object& item, Object& out)
{
    // References go into m_seen, so a stream shared by several resources is counted once for this
    // budget, and a form whose resources lead back to itself ends the walk; direct objects are
    // copied and never deduplicated.
    if (item.isRef()) {
        if (!m_seen.insert(item.getRef()).second)
            return false;
        out = item.fetch(m_xref);
    } else {
        out = item.copy();
    }
    return true;
}

// Objects that are not streams and references already seen pass. The check fails when one stream
// exceeds kMaxStreamBytes or the running total for its kind passes pageLimit.
bool StreamBudget::count(const Object& item, long long& total, long long pageLimit, bool content)
{
    Object object;
    if (!fetchOnce(item, object) || !object.isStream())
        return true;
    // Content streams given by reference take their size from the document's scan cache; every
    // other stream is decoded here.
    const long long size = content && item.isRef() ? m_costs.scan(item.getRef()).bytes
                                                   : decodedSize(object.getStream(), kMaxStreamBytes);
    total += size;
    if (size > kMaxStreamBytes || total > pageLimit)
        return false;
    // The stream's own Resources are queued so that drain walks them in the same pass.
    const Object& resources = object.streamGetDict()->lookupNF("Resources");
    if (!resources.isNull())
        m_pending.push_back(resources.copy());
    return true;
}

// The Contents entry stays unresolved so each stream keeps the reference that count needs for the
// cache and for deduplication; only a reference to an array is fetched, to reach the references
// inside it.
Object pageContents(Page* page, XRef* xref)
{
    const Object& dict = page->getPageObj();
    if (!dict.isDict())
        return page->getContents();
    const Object& contents = dict.dictLookupNF("Contents");
    if (contents.isRef()) {
        Object fetched = contents.fetch(xref);
        if (fetched.isArray())
            return fetched;
    }
    return contents.copy();
}

// Order of checks: content streams, then each annotation's N, R and D appearances (every state of
// a sub-dictionary), then all queued resources drained; any failure returns false at once.
bool StreamBudget::addPage(Catalog* catalog, Page* page)
{
    const Object contents = pageContents(page, m_xref);
    if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength(); ++i) {
            if (!runnable(contents.arrayGetNF(i)))
                return false;
        }
    } else if (!runnable(contents)) {
        return false;
    }
    // Queued rather than walked now, so resources reached from several places pass through
    // fetchOnce once.
    m_pending.push_back(page->getResourceDictObject()->copy());

    const Object annots = page->getAnnotsObject(m_xref);
    if (annots.isArray() && annots.arrayGetLength() > 0) {
        for (int i = 0; i < annots.arrayGetLength(); ++i) {
            const Object annot = annots.arrayGet(i);
            if (!annot.isDict())
                continue;
            const Object appearances = annot.dictLookup("AP");
            if (!appearances.isDict())
                continue;
            for (const char* kind : {"N", "R", "D"}) {
                const Object& entry = appearances.dictLookupNF(kind);
                // The appearance is resolved only to see whether it is a dictionary of states;
                // runnable still gets the unresolved entry, keeping its reference.
                const Object state = entry.fetch(m_xref);
                if (state.isDict()) { // one appearance per state
                    for (int k = 0; k < state.dictGetLength(); ++k) {
                        if (!runnable(state.dictGetValNF(k)))
                            return false;
                    }
                } else if (!runnable(entry)) {
                    return false;
                }
            }
        }
        // Appearances Poppler makes for form fields use the form's resources.
        Object* form = catalog->getAcroForm();
        // The form's default resources are queued only when the page has at least one annotation.
        if (form != nullptr && form->isDict())
            m_pending.push_back(form->dictLookupNF("DR").copy());
    }
    return drain();
}

bool StreamBudget::drain()
{
    // Last in, first out: resources found during the walk are pushed onto m_pending and handled by
    // this same loop, so deep nesting uses no extra stack. Seen references and anything that is
    // not a dictionary are skipped.
    while (!m_pending.empty()) {
        const Object item = std::move(m_pending.back());
        m_pending.pop_back();
        Object resources;
        if (!fetchOnce(item, resources) || !resources.isDict())
            continue;
        if (!addResources(resources))
            return false;
    }
    return true;
}

// Categories are checked in this order: XObject, Pattern, Shading, ExtGState, Font; && stops at
// the first category whose visitor fails.
bool StreamBudget::addResources(const Object& resources)
{
    // Entries of a resource category, each fetched once.
    auto each = [&](const char* category, auto&& visit) {
        Object dict;
        // A category dictionary already reached by reference, or one that is not a dictionary,
        // passes.
        if (!fetchOnce(resources.dictLookupNF(category), dict) || !dict.isDict())
            return true;
        for (int i = 0; i < dict.dictGetLength(); ++i) {
            if (!visit(dict.dictGetValNF(i)))
                return false;
        }
        return true;
    };
    return each("XObject", [&](const Object& item) {
        const Object xobject = item.fetch(m_xref);
        // Only form XObjects run content; images are left to the device's image checks when they
        // are painted.
        if (!xobject.isStream() || !xobject.streamGetDict()->lookup("Subtype").isName("Form"))
            return true;
        return runnable(item);
    }) && each("Pattern", [&](const Object& item) {
        const Object pattern = item.fetch(m_xref);
        if (pattern.isStream()) // a tiling pattern runs its own content
            return runnable(item);
        // A shading pattern is a dictionary; its Shading entry is what gets counted.
        return !pattern.isDict() || runnable(pattern.dictLookupNF("Shading"));
    }) && each("Shading", [&](const Object& item) {
        return runnable(item); // mesh shadings are read whole
    }) && each("ExtGState", [&](const Object& item) {
        const Object state = item.fetch(m_xref);
        if (!state.isDict())
            return true;
        const Object mask = state.dictLookup("SMask");
        // A soft mask's G entry is a form group that runs, so it counts as content.
        return !mask.isDict() || runnable(mask.dictLookupNF("G"));
    }) && each("Font", [&](const Object& item) {
        Object font;
        // Fonts given by reference are checked once per page even when several resource
        // dictionaries name them.
        return !fetchOnce(item, font) || !font.isDict() || addFont(font);
    });
}

bool StreamBudget::addFont(const Object& font)
{
    // Type 3 glyph procedures count as runnable content, and their Resources are queued for drain.
    if (font.dictLookup("Subtype").isName("Type3")) {
        const Object procs = font.dictLookup("CharProcs");
        if (procs.isDict()) {
            for (int i = 0; i < procs.dictGetLength(); ++i) {
                if (!runnable(procs.dictGetValNF(i)))
                    return false;
            }
        }
        m_pending.push_back(font.dictLookupNF("Resources").copy());
    }
    // Poppler reads these whole when it loads the font.
    for (const char* key : {"ToUnicode", "Encoding"}) {
        // A name here, such as a predefined Encoding, is not a stream and passes in count.
        if (!fontProgram(font.dictLookupNF(key)))
            return false;
    }
    Object described = font.copy();
    const Object descendants = font.dictLookup("DescendantFonts");
    if (descendants.isArray() && descendants.arrayGetLength() > 0) {
        described = descendants.arrayGet(0);
        // A descendant that is not a dictionary ends the check as passed.
        if (!described.isDict())
            return true;
        if (!fontProgram(described.dictLookupNF("CIDToGIDMap")))
            return false;
    }
    const Object descriptor = described.dictLookup("FontDescriptor");
    if (!descriptor.isDict())
        return true;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        if (!fontProgram(descriptor.dictLookupNF(key)))
            return false;
    }
    return true;
}

// --- PageDevice: the limits met while the page runs

void PageDevice::updateFont(GfxState* state)
{
    checkFont(state);
}

void PageDevice::beginString(GfxState* state, const GooString*)
{
    checkFont(state);
}

// A font program read when first used: Splash decodes it whole on every render.
void PageDevice::checkFont(GfxState* state)
{
    const std::shared_ptr<GfxFont>& font = state->getFont();
    Ref id;
    // Only embedded fonts are counted. A program already counted is in m_seen and passes; a new
    // one adds to the font budget, and going over it marks the run as exceeded without stopping
    // the call.
    if (!font || !font->getEmbeddedFontID(&id))
        return;
    if (!m_streams.fontProgram(Object(id)))
        m_budget.exceeded = true;
}

bool PageDevice::imageAllowed(long long width, long long height, GfxImageColorMap* colorMap)
{
    // Non-positive sizes pass because nothing is drawn. Two limits apply: at most 2^28 declared
    // pixels, so 20000 by 20000 (4e8) is refused, and the row's bits plus 7 must fit in an int.
    // Without a colour map, as for masks, a row counts one bit per pixel.
    if (width <= 0 || height <= 0)
        return true;
    // Poppler counts the bytes of a row in an int and complains on stderr
    // when they do not fit.
    const long long rowBits = colorMap ? width * colorMap->getNumPixelComps() * colorMap->getBits() : width;
    if (width * height <= kMaxImageSamples && rowBits + 7 <= std::numeric_limits<int>::max())
        return true;
    // A refused image marks the budget exceeded, so runPage discards the whole page after the run.
    m_budget.exceeded = true;
    return false;
}

// Inline image data sits in the content stream: read past it, at most to its end.
void PageDevice::skipInline(Stream* str, long long bytes)
{
    // At most `bytes` decoded bytes are read and dropped; reading stops early when the data ends.
    if (!str->reset())
        return;
    unsigned char buffer[4096];
    while (bytes > 0) {
        const int read = str->doGetChars(int(std::min<long long>(bytes, sizeof buffer)), buffer);
        if (read <= 0)
            break;
        bytes -= read;
    }
    str->close();
}

void PageDevice::drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool, bool,
                               bool inlineImg)
{
    if (!imageAllowed(width, height))
        return;
    image(state);
    if (inlineImg)
        skipInline(str, static_cast<long long>(height) * ((static_cast<long long>(width) + 7) / 8));
}

void PageDevice::setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                                          bool invert, bool inlineImg, double*)
{
    // Checked and recorded exactly as an image mask would be, with interpolation off.
    drawImageMask(state, ref, str, width, height, invert, false, inlineImg);
}

void PageDevice::drawImage(GfxState* state, Object*, Stream* str, int width, int height,
                           GfxImageColorMap* colorMap, bool, const int*, bool inlineImg)
{
    if (!imageAllowed(width, height, colorMap))
        return;
    image(state);
    // An inline image without a colour map has no row size to compute, so nothing is skipped.
    if (!inlineImg || colorMap == nullptr)
        return;
    const long long bits = static_cast<long long>(width) * colorMap->getNumPixelComps() * colorMap->getBits();
    // Width 3 with 3 components of 8 bits gives 72 bits, so 9 bytes per row.
    skipInline(str, static_cast<long long>(height) * ((bits + 7) / 8));
}

void PageDevice::drawMaskedImage(GfxState* state, Object*, Stream*, int width, int height, GfxImageColorMap* colorMap,
                                 bool, Stream*, int maskWidth, int maskHeight, bool, bool)
{
    // Image and mask must both pass; the mask counts one bit per pixel.
    if (imageAllowed(width, height, colorMap) && imageAllowed(maskWidth, maskHeight))
        image(state);
}

void PageDevice::drawSoftMaskedImage(GfxState* state, Object*, Stream*, int width, int height,
                                     GfxImageColorMap* colorMap, bool, Stream*, int maskWidth, int maskHeight,
                                     GfxImageColorMap* maskColorMap, bool)
{
    if (imageAllowed(width, height, colorMap) && imageAllowed(maskWidth, maskHeight, maskColorMap))
        image(state);
}

namespace {

// What annotations draw is checked and recorded apart from the page's own content.
bool annotationDecides(Annot* annot, void* device)
{
    // Passed to Page::display as the annotation filter with the device as its data; the device's
    // answer decides whether that annotation is run.
    return static_cast<PageDevice*>(device)->annotation(annot);
}

} // namespace

std::shared_ptr<PageContent> runPage(Document& document, Page* page, bool& paused)
{
    // Returns the recorded objects, or nullptr when a limit is met; paused carries the budget's
    // paused flag on both the pre-check and the run.
    paused = false;
    // Created once per document, so content scans are shared by every page.
    if (!document.costs)
        document.costs = std::make_unique<StreamCosts>(document.doc->getXRef());
    StreamBudget streams(*document.costs);
    if (!streams.addPage(document.doc->getCatalog(), page))
        return nullptr;
    OperatorBudget budget;
    RunGuard guard(*document.costs, budget, *page->getResourceDictObject(), page->getRef());
    // The page with everything it paints must fit before any of it runs.
    if (!guard.contents(pageContents(page, document.doc->getXRef()))) {
        paused = budget.paused;
        return nullptr;
    }
    auto content = std::make_shared<PageContent>();
    PageDevice device(streams, guard, *content);
    // Without the crop box clip: objects keep only the clips the page sets.
    page->display(&device, 72, 72, 0, false, false, false, abortWhenOverBudget, &budget, annotationDecides, &device);
    paused = budget.paused;
    // A limit met during the run discards everything recorded so far.
    if (budget.exceeded)
        return nullptr;
    return content;
}

} // namespace marvolect::pdfium
