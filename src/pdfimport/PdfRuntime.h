#pragma once
// Access to the PDF engine: libpdfium.so from the program's own folder,
// loaded at run time, its functions in one table, every call under one mutex.

#include "pdfium/PdfiumAbi.h"

#include <QByteArray>
#include <QLibrary>
#include <QSizeF>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <time.h>

namespace marvolect {

// The 48 engine functions in lookup order.
#define MARVOLECT_PDFIUM_FUNCTIONS(X)                                                                              \
    X(FPDF_InitLibrary) X(FPDF_DestroyLibrary) X(FPDF_LoadMemDocument) X(FPDF_GetLastError) X(FPDF_CloseDocument) \
    X(FPDF_GetPageCount) X(FPDF_LoadPage) X(FPDF_ClosePage) X(FPDF_GetPageWidthF) X(FPDF_GetPageHeightF)          \
    X(FPDF_GetPageBoundingBox) X(FPDFPage_GetRotation) X(FPDFBitmap_CreateEx) X(FPDFBitmap_Destroy)               \
    X(FPDFBitmap_FillRect) X(FPDF_RenderPageBitmap) X(FPDFPage_CountObjects) X(FPDFPage_GetObject)                \
    X(FPDFPageObj_GetType) X(FPDFPageObj_GetRotatedBounds) X(FPDFPageObj_GetMatrix) X(FPDFPageObj_GetFillColor)   \
    X(FPDFPageObj_GetStrokeColor) X(FPDFPageObj_GetStrokeWidth) X(FPDFPageObj_GetDashCount)                       \
    X(FPDFPath_GetDrawMode) X(FPDFPath_CountSegments) X(FPDFPath_GetPathSegment) X(FPDFPathSegment_GetType)       \
    X(FPDFPathSegment_GetPoint) X(FPDFPathSegment_GetClose) X(FPDFText_LoadPage) X(FPDFText_ClosePage)            \
    X(FPDFTextObj_GetText) X(FPDFTextObj_GetFont) X(FPDFTextObj_GetFontSize) X(FPDFTextObj_GetTextRenderMode)     \
    X(FPDFFont_GetFamilyName) X(FPDFFont_GetBaseFontName) X(FPDFFont_GetWeight) X(FPDFFont_GetFlags)              \
    X(FPDFFont_GetIsEmbedded) X(FPDFFont_GetFontData) X(FPDFPageObj_GetClipPath) X(FPDFClipPath_CountPaths)       \
    X(FPDFPage_GetAnnotCount) X(FPDFClipPath_CountPathSegments) X(FPDFClipPath_GetPathSegment)

// The message record of the PDF import, thrown by `raise` and caught only by
// its entry functions.
struct PdfFailure
{
    QString message;
};

[[noreturn]] void raise(const QString& message);

// The process's engine. Loaded on first use; a failed load is tried again on
// the next use.
struct Pdfium
{
    std::mutex mutex;
#define MARVOLECT_PDFIUM_MEMBER(name) decltype(&::name) name = nullptr;
    MARVOLECT_PDFIUM_FUNCTIONS(MARVOLECT_PDFIUM_MEMBER)
#undef MARVOLECT_PDFIUM_MEMBER
    // Our own engine's addition, null in a real PDFium: without it a page run
    // goes to its end and only the steps between engine calls are checked.
    decltype(&::FPDF_SetThreadPause) FPDF_SetThreadPause = nullptr;
    QLibrary library;

    // Throws PdfFailure.
    static Pdfium& instance();

    Pdfium() = default;
    Pdfium(const Pdfium&) = delete;
    Pdfium& operator=(const Pdfium&) = delete;
};

struct PdfPageCloser
{
    Pdfium* pdfium;
    void operator()(FPDF_PAGE page) const { pdfium->FPDF_ClosePage(page); }
};
using PdfPageHandle = std::unique_ptr<std::remove_pointer_t<FPDF_PAGE>, PdfPageCloser>;

struct PdfTextPageCloser
{
    Pdfium* pdfium;
    void operator()(FPDF_TEXTPAGE page) const { pdfium->FPDFText_ClosePage(page); }
};
using PdfTextPageHandle = std::unique_ptr<std::remove_pointer_t<FPDF_TEXTPAGE>, PdfTextPageCloser>;

struct PdfDocumentCloser
{
    Pdfium* pdfium;
    void operator()(FPDF_DOCUMENT document) const { pdfium->FPDF_CloseDocument(document); }
};
using PdfDocumentHandle = std::unique_ptr<std::remove_pointer_t<FPDF_DOCUMENT>, PdfDocumentCloser>;

struct PdfPage;

// What an import is doing, for the advice a page over its budget gets.
enum class PdfWork {
    PageRun,     // the engine runs the page once (every way needs it)
    Objects,     // the page's objects read, barcodes drawn as vectors found
    Rendering,   // the page rendered: the gray scan image, or the graphic
    Recognition, // barcodes found in the rendering
    Output,      // the label made: laid out, or the graphic encoded
    Count
};

// When one import's work must end: the user cancelled it, or its budget of
// the importing thread's own CPU time is spent (a page must end within
// seconds, whatever the file holds). Time the thread waits or other
// programs take does not count, so a page gets the same answer on a busy
// machine as on an idle one. Used on the thread that made it; `cancel` may
// be set from any thread.
class PdfStop
{
public:
    PdfStop(const std::atomic_bool* cancel, std::chrono::milliseconds budget, bool asGraphic = false, int dpi = 0);

    bool cancelled() const { return m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed); }
    bool overTime() const;
    bool now() const { return cancelled() || overTime(); }
    // The work that follows; the CPU time of each kind is kept apart.
    void enter(PdfWork work);
    // The message for the end reached, empty while the work may go on.
    QString message() const;
    // Throws PdfFailure with that message.
    void check() const;

private:
    std::chrono::nanoseconds cpuTime() const;
    std::chrono::nanoseconds spent(PdfWork work) const;

    const std::atomic_bool* m_cancel;
    std::chrono::nanoseconds m_budget;
    bool m_asGraphic;
    int m_dpi;
    clockid_t m_clock{};
    std::chrono::nanoseconds m_start{};
    PdfWork m_work = PdfWork::PageRun;
    std::chrono::nanoseconds m_workStart{};
    std::array<std::chrono::nanoseconds, std::size_t(PdfWork::Count)> m_spent{};
    // The thread's clock needs a system call: it is read only once the wall
    // clock says the budget may be spent (CPU time never runs ahead of it).
    mutable std::chrono::nanoseconds m_lastCpu{};
    mutable std::chrono::steady_clock::time_point m_lastWall;
};

// While it lives, the engine's page runs on this thread stop as soon as
// `stop` says so.
class PdfEngineStop
{
public:
    PdfEngineStop(Pdfium& pdfium, const PdfStop& stop);
    ~PdfEngineStop();
    PdfEngineStop(const PdfEngineStop&) = delete;
    PdfEngineStop& operator=(const PdfEngineStop&) = delete;

private:
    struct Pause : IFSDK_PAUSE
    {
        const PdfStop* stop;
    };
    Pdfium& m_pdfium;
    Pause m_pause;
};

// One open document. The engine reads from `data` for the document's lifetime.
class PdfFile
{
public:
    // Throws PdfFailure.
    explicit PdfFile(const QString& path);
    // The document `pdfPageCount` opened last when it is of `path` and the
    // file's bytes are still the same (the engine reads a large or damaged
    // file for seconds), else a new one. Throws PdfFailure.
    static std::unique_ptr<PdfFile> open(const QString& path);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    Pdfium& pdfium() const { return *m_pdfium; }
    int pageCount() const { return m_pageCount; }
    // Why the pages after pageCount() cannot be imported, when the file has
    // such pages: empty otherwise.
    QString laterPages() const;

    // Page index 0-based; the caller holds the engine mutex. Throws PdfFailure.
    PdfPageHandle load(int page) const;
    // The page's texts, rectangles and image boxes; takes the mutex itself.
    PdfPage content(int page) const;

private:
    explicit PdfFile(QByteArray data);

    Pdfium* m_pdfium;
    QByteArray m_data;
    PdfDocumentHandle m_document;
    int m_pageCount = 0;
    bool m_endsAtAnnotations = false; // the page after the last one lists too many
};

// The displayed page size in points; the caller holds the mutex. Throws PdfFailure.
QSizeF pageSize(Pdfium& pdfium, FPDF_PAGE page);

// The page count (1..2000), or -1 with `error` set. Never throws. Keeps the
// document open for the import that follows (PdfFile::open). `later` gets
// why the pages after those counted cannot be imported (PdfFile::laterPages).
int pdfPageCount(const QString& path, QString& error, QString* later = nullptr);

} // namespace marvolect
