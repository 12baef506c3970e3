// The library, documents and pages of libpdfium.so on Poppler's core.

#include "Pdfium_p.h"
#include "PdfiumXRef_p.h"

#include <Annot.h>
#include <Error.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <Page.h>
#include <Stream.h>

#include <optional>
#include <set>
#include <vector>

using namespace marvolect::pdfium;

namespace {

thread_local unsigned long lastError = FPDF_ERR_SUCCESS;

// Page counts checked against the page tree: far above what a caller takes
// (the import takes 2000), below a walk that makes a page object for each of
// millions of claimed pages.
constexpr int kMaxCountedPages = 100'000;

// Poppler makes no page object for a page listing more annotations than this
// (it takes such a list for damage), so the page tree seems to end there.
constexpr int kMaxPopplerAnnots = 10'000;

// Whether the page at `index` (from 0, in page tree order) lists more
// annotations than Poppler takes. Walks the tree itself, each node once.
bool tooManyAnnots(PDFDoc& doc, int index)
{
    XRef* xref = doc.getXRef();
    std::set<Ref> seen;
    std::vector<Object> pending;
    const Object catalog = xref->getCatalog();
    if (!catalog.isDict())
        return false;
    pending.push_back(catalog.dictLookupNF("Pages").copy());
    int leaf = 0;
    int steps = 0;
    while (!pending.empty() && ++steps <= kMaxCountedPages) {
        const Object item = std::move(pending.back());
        pending.pop_back();
        if (item.isRef() && !seen.insert(item.getRef()).second)
            continue;
        const Object node = item.fetch(xref);
        if (!node.isDict())
            continue;
        const Object kids = node.dictLookup("Kids");
        if (kids.isArray() && !node.isDict("Page")) {
            for (int i = kids.arrayGetLength() - 1; i >= 0; --i)
                pending.push_back(kids.arrayGetNF(i).copy());
            continue;
        }
        if (leaf++ == index) {
            const Object annots = node.dictLookup("Annots");
            return annots.isArray() && annots.arrayGetLength() > kMaxPopplerAnnots;
        }
    }
    return false;
}

int quarterTurns(int degrees)
{
    return ((degrees / 90) % 4 + 4) % 4;
}

} // namespace

namespace marvolect::pdfium {

DisplayedSize displayedSize(Page* page, int turns)
{
    const double w = page->getCropWidth();
    const double h = page->getCropHeight();
    if ((quarterTurns(page->getRotate()) + turns) % 2 == 1)
        return {h, w};
    return {w, h};
}

} // namespace marvolect::pdfium

extern "C" {

void FPDF_InitLibrary(void)
{
    guarded([] {
        if (globalParams)
            return;
        globalParams = std::make_unique<GlobalParams>();
        // The program writes no log. Without a callback, quiet errors are
        // not even formatted, which a hostile page would make expensive.
        globalParams->setErrQuiet(true);
        setErrorCallback(nullptr);
    });
}

void FPDF_DestroyLibrary(void)
{
    guarded([] { globalParams.reset(); });
}

FPDF_DOCUMENT FPDF_LoadMemDocument(const void* data_buf, int size, FPDF_BYTESTRING password)
{
    lastError = FPDF_ERR_FORMAT;
    if (!globalParams) {
        lastError = FPDF_ERR_UNKNOWN;
        return nullptr;
    }
    if (data_buf == nullptr || size <= 0)
        return nullptr;
    return guarded<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
        std::optional<GooString> secret;
        if (password != nullptr)
            secret.emplace(password);
        const char* data = static_cast<const char*>(data_buf);
        if (declaredTableSize(data, std::size_t(size)) > objectNumberLimit(std::size_t(size)))
            return nullptr;
        // The stream reads the caller's buffer, which outlives the document.
        auto* stream = new GuardedStream(data, std::size_t(size));
        auto document = std::make_unique<Document>();
        document->stream = stream;
        document->doc = std::make_unique<PDFDoc>(stream, secret, secret, [stream] { stream->rebuildStarts(); });
        if (!document->doc->isOk()) {
            lastError = document->doc->getErrorCode() == errEncrypted ? FPDF_ERR_PASSWORD : FPDF_ERR_FORMAT;
            return nullptr;
        }
        lastError = FPDF_ERR_SUCCESS;
        return reinterpret_cast<FPDF_DOCUMENT>(document.release());
    });
}

unsigned long FPDF_GetLastError(void)
{
    return lastError;
}

void FPDF_CloseDocument(FPDF_DOCUMENT document)
{
    guarded([&] { delete fromHandle(document); });
}

int FPDF_GetPageCount(FPDF_DOCUMENT document)
{
    Document* d = fromHandle(document);
    if (d == nullptr)
        return 0;
    return guarded(0, [&] {
        // /Count is only a claim: a page tree with a loop holds fewer pages.
        // Poppler walks the tree as far as the page asked for.
        const int declared = d->doc->getNumPages();
        if (declared <= 0 || declared > kMaxCountedPages || d->doc->getPage(declared) != nullptr)
            return declared;
        int count = 0;
        while (count < declared && d->doc->getPage(count + 1) != nullptr)
            ++count;
        lastError = tooManyAnnots(*d->doc, count) ? FPDF_ERR_ANNOTS : FPDF_ERR_SUCCESS;
        return count;
    });
}

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index)
{
    lastError = FPDF_ERR_PAGE;
    Document* d = fromHandle(document);
    if (d == nullptr || page_index < 0)
        return nullptr;
    return guarded<FPDF_PAGE>(nullptr, [&]() -> FPDF_PAGE {
        if (page_index >= d->doc->getNumPages())
            return nullptr;
        Page* page = d->doc->getPage(page_index + 1);
        if (page == nullptr || !page->isOk())
            return nullptr;
        auto [checked, fresh] = d->pages.try_emplace(page_index);
        if (fresh) {
            bool paused = false;
            checked->second = runPage(*d, page, paused); // null: refused, and stays so
            if (paused) {
                // Stopped from outside: says nothing about the page.
                d->pages.erase(checked);
                return nullptr;
            }
        }
        const std::shared_ptr<PageContent>& content = checked->second;
        if (d->stream->refused())
            return nullptr;
        if (!content) {
            lastError = FPDF_ERR_LIMIT;
            return nullptr;
        }
        lastError = FPDF_ERR_SUCCESS;
        auto handle = std::make_unique<PageHandle>();
        handle->document = d;
        handle->page = page;
        handle->content = content;
        return reinterpret_cast<FPDF_PAGE>(handle.release());
    });
}

void FPDF_ClosePage(FPDF_PAGE page)
{
    guarded([&] { delete fromHandle(page); });
}

float FPDF_GetPageWidthF(FPDF_PAGE page)
{
    PageHandle* p = fromHandle(page);
    return p == nullptr ? 0.0f : float(displayedSize(p->page, 0).width);
}

float FPDF_GetPageHeightF(FPDF_PAGE page)
{
    PageHandle* p = fromHandle(page);
    return p == nullptr ? 0.0f : float(displayedSize(p->page, 0).height);
}

FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF* rect)
{
    PageHandle* p = fromHandle(page);
    if (p == nullptr || rect == nullptr)
        return 0;
    const PDFRectangle* box = p->page->getCropBox();
    rect->left = float(box->x1);
    rect->bottom = float(box->y1);
    rect->right = float(box->x2);
    rect->top = float(box->y2);
    return 1;
}

int FPDFPage_GetRotation(FPDF_PAGE page)
{
    PageHandle* p = fromHandle(page);
    return p == nullptr ? -1 : quarterTurns(p->page->getRotate());
}

void FPDF_SetThreadPause(IFSDK_PAUSE* pause)
{
    threadPause() = pause;
}

int FPDFPage_GetAnnotCount(FPDF_PAGE page)
{
    PageHandle* p = fromHandle(page);
    if (p == nullptr)
        return -1;
    return guarded(-1, [&] {
        Annots* annots = p->page->getAnnots();
        return annots == nullptr ? 0 : int(annots->getAnnots().size());
    });
}

} // extern "C"
