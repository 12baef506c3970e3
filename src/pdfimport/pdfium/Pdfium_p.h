#pragma once
// Inside libpdfium.so: what the C handles point to, and the guard that keeps
// every exception (out of memory above all) from crossing the C interface.

#include "PdfiumAbi.h"
#include "PdfiumCost_p.h"

#include <PDFDoc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <new>

class Page;

namespace marvolect::pdfium {

// Handles are plain structs; the C types are only their opaque names.
class GuardedStream;

struct PageContent;

struct Document
{
    std::unique_ptr<PDFDoc> doc; // reads the caller's bytes in place
    GuardedStream* stream = nullptr; // the file, owned by `doc`
    std::unique_ptr<StreamCosts> costs; // content streams read once for all pages
    // Each page is checked once: loading it again hands out the same objects
    // (or refuses it again; null marks a page over a limit).
    std::map<int, std::shared_ptr<PageContent>> pages;
};

struct PageHandle
{
    Document* document = nullptr;
    Page* page = nullptr; // owned by the PDFDoc
    std::shared_ptr<PageContent> content; // its objects, recorded when loaded
};

struct TextPage
{
    PageHandle* page = nullptr;
};

struct Bitmap
{
    int width = 0;
    int height = 0;
    int format = 0;
    int stride = 0;
    uint8_t* scan0 = nullptr;
    std::unique_ptr<uint8_t[]> owned; // when the caller passed no buffer
};

inline Document* fromHandle(FPDF_DOCUMENT handle)
{
    return reinterpret_cast<Document*>(handle);
}
inline PageHandle* fromHandle(FPDF_PAGE handle)
{
    return reinterpret_cast<PageHandle*>(handle);
}
inline TextPage* fromHandle(FPDF_TEXTPAGE handle)
{
    return reinterpret_cast<TextPage*>(handle);
}
inline Bitmap* fromHandle(FPDF_BITMAP handle)
{
    return reinterpret_cast<Bitmap*>(handle);
}

// Runs `body`; any exception becomes `failure`. Poppler reports nothing by
// exception except std::bad_alloc, which must not unwind into a C caller.
template<typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template<typename Body>
void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

// Page size as displayed, in points, for `quarterTurns` on top of /Rotate.
struct DisplayedSize
{
    double width = 0;
    double height = 0;
};
DisplayedSize displayedSize(Page* page, int quarterTurns);

// The page run once against every hard limit, recording its objects; null
// when a limit is hit, or with `paused` set when the caller's pause stopped it.
std::shared_ptr<PageContent> runPage(Document& document, Page* page, bool& paused);

} // namespace marvolect::pdfium
