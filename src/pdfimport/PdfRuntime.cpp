#include "pdfimport/PdfRuntime.h"

#include "document/RegularFile.h"
#include "language/Translation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sys/stat.h>

namespace marvolect {

namespace {

constexpr qint64 MaxFileBytes = 128LL << 20;
constexpr int MaxPages = 2000;
constexpr double MaxPagePoints = 20000;
// A page run and the rendering after it take at least this many times the
// CPU time of the page run alone, however few pixels are rendered.
constexpr double kRunsToRender = 2.5;
// The graphic's lowest resolution.
constexpr int kLowestDpi = 36;
// A colour rendering takes about twice the time of a gray one, and
// encoding it as PNG takes up to a third of that again.
constexpr double kColour = 2;
constexpr double kWithEncoding = 4.0 / 3;

// Serialises loading; the engine mutex guards only engine calls.
std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void clearFunctions(Pdfium& api)
{
#define MARVOLECT_PDFIUM_CLEAR(name) api.name = nullptr;
    MARVOLECT_PDFIUM_FUNCTIONS(MARVOLECT_PDFIUM_CLEAR)
#undef MARVOLECT_PDFIUM_CLEAR
    api.FPDF_SetThreadPause = nullptr;
}

// Throws PdfFailure; leaves `api` unloaded on failure.
void load(Pdfium& api)
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        raise(tx("Der Marvolect-Programmordner konnte nicht bestimmt werden."));
    // Exactly one candidate, by absolute path: no search path is ever asked.
    const QString path = folder + QStringLiteral("/libpdfium.so");
    if (!isRegularFile(path))
        raise(tx("Die PDF-Laufzeit konnte aus dem Marvolect-Programmordner nicht geladen werden."));
    api.library.setFileName(path);
    if (!api.library.load())
        raise(tx("Die PDF-Laufzeit konnte aus dem Marvolect-Programmordner nicht geladen werden."));

    bool complete = true;
#define MARVOLECT_PDFIUM_RESOLVE(name)                                                                             \
    api.name = reinterpret_cast<decltype(&::name)>(api.library.resolve(#name));                                    \
    complete = complete && api.name != nullptr;
    MARVOLECT_PDFIUM_FUNCTIONS(MARVOLECT_PDFIUM_RESOLVE)
#undef MARVOLECT_PDFIUM_RESOLVE
    if (!complete) {
        clearFunctions(api);
        api.library.unload();
        raise(tx("Die PDF-Laufzeit ist mit dieser Marvolect-Version nicht kompatibel."));
    }
    api.FPDF_SetThreadPause =
        reinterpret_cast<decltype(&::FPDF_SetThreadPause)>(api.library.resolve("FPDF_SetThreadPause"));
    api.FPDF_InitLibrary();
    // Registered after the engine's own statics, so it runs before they go.
    std::atexit([] { Pdfium::instance().FPDF_DestroyLibrary(); });
}

QString readFailure(const QString& reason)
{
    return tx("Datei konnte nicht gelesen werden. %1").arg(reason);
}

} // namespace

void raise(const QString& message)
{
    throw PdfFailure{message};
}

PdfStop::PdfStop(const std::atomic_bool* cancel, std::chrono::milliseconds budget, bool asGraphic, int dpi)
    : m_cancel(cancel), m_budget(budget), m_asGraphic(asGraphic), m_dpi(dpi)
{
    if (pthread_getcpuclockid(pthread_self(), &m_clock) != 0)
        m_clock = CLOCK_THREAD_CPUTIME_ID;
    m_start = m_workStart = m_lastCpu = cpuTime();
    m_lastWall = std::chrono::steady_clock::now();
}

std::chrono::nanoseconds PdfStop::cpuTime() const
{
    timespec now{};
    clock_gettime(m_clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

bool PdfStop::overTime() const
{
    const auto wall = std::chrono::steady_clock::now();
    if (m_lastCpu + (wall - m_lastWall) - m_start < m_budget)
        return false;
    m_lastCpu = cpuTime();
    m_lastWall = wall;
    return m_lastCpu - m_start >= m_budget;
}

void PdfStop::enter(PdfWork work)
{
    const std::chrono::nanoseconds now = cpuTime();
    m_spent[std::size_t(m_work)] += now - m_workStart;
    m_work = work;
    m_workStart = now;
}

std::chrono::nanoseconds PdfStop::spent(PdfWork work) const
{
    return m_spent[std::size_t(work)] + (work == m_work ? cpuTime() - m_workStart : std::chrono::nanoseconds(0));
}

QString PdfStop::message() const
{
    if (cancelled())
        return tx("Der PDF-Import wurde abgebrochen.");
    if (!overTime())
        return QString();
    // Advice only where it changes the outcome. Every way of importing runs
    // the page once more, and rendering runs it again, more slowly: a page
    // whose run takes a good part of the budget stays too complex.
    const std::chrono::nanoseconds run = spent(PdfWork::PageRun);
    const QString tooComplex =
        tx("Diese PDF-Seite ist zu aufwendig für den PDF-Import (zu viele Operationen, Formulare oder Daten).");
    if (m_work == PdfWork::PageRun || run * kRunsToRender >= m_budget)
        return tooComplex;
    if (m_asGraphic) {
        // Pixels took the time (rendering or encoding them): fewer may fit.
        if (m_dpi > kLowestDpi)
            return tx("Diese PDF-Seite ist zu aufwendig, um sie in wenigen Sekunden als Grafik zu übernehmen. Bitte "
                      "eine niedrigere Auflösung verwenden.");
        return tooComplex;
    }
    // The editable import renders the page in gray about as the graphic
    // renders it at 300 dpi in colour, which then encodes its pixels; what
    // comes after the rendering is the editable import's own.
    const bool rendered = m_work == PdfWork::Recognition || m_work == PdfWork::Output;
    const auto graphic = (run + spent(PdfWork::Rendering) * kColour) * kWithEncoding;
    if (m_work == PdfWork::Objects || (rendered && graphic < m_budget))
        return tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die Grafikvariante verwenden.");
    return tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die Grafikvariante mit einer "
              "niedrigeren Auflösung verwenden.");
}

void PdfStop::check() const
{
    const QString text = message();
    if (!text.isEmpty())
        raise(text);
}

PdfEngineStop::PdfEngineStop(Pdfium& pdfium, const PdfStop& stop) : m_pdfium(pdfium)
{
    m_pause.version = 1;
    m_pause.user = nullptr;
    m_pause.stop = &stop;
    m_pause.NeedToPauseNow = [](IFSDK_PAUSE* self) -> FPDF_BOOL { return static_cast<Pause*>(self)->stop->now(); };
    if (m_pdfium.FPDF_SetThreadPause)
        m_pdfium.FPDF_SetThreadPause(&m_pause);
}

PdfEngineStop::~PdfEngineStop()
{
    if (m_pdfium.FPDF_SetThreadPause)
        m_pdfium.FPDF_SetThreadPause(nullptr);
}

Pdfium& Pdfium::instance()
{
    static Pdfium api;
    const std::lock_guard<std::mutex> guard(loadMutex());
    if (!api.FPDF_InitLibrary)
        load(api);
    return api;
}

namespace {

// Throws PdfFailure; the engine's failures come first.
QByteArray readPdf(const QString& path)
{
    Pdfium::instance();
    QByteArray data;
    int openErrno = 0;
    switch (readRegularFile(path, MaxFileBytes, data, &openErrno)) {
    case RegularFileRead::Ok:
        break;
    case RegularFileRead::OpenFailed:
        raise(readFailure(qt_error_string(openErrno)));
    case RegularFileRead::NotRegular:
        raise(readFailure(tx("Das ist keine gewöhnliche Datei.")));
    case RegularFileRead::TooLarge:
        raise(tx("Die PDF-Datei ist leer oder größer als 128 MB."));
    case RegularFileRead::ReadFailed:
        raise(readFailure(qt_error_string()));
    }
    if (data.isEmpty())
        raise(tx("Die PDF-Datei ist leer oder größer als 128 MB."));
    return data;
}

// The document the last page count opened, for the import that follows it.
// Made after the engine, so it is closed before the engine goes at exit.
struct KeptFile
{
    std::mutex mutex;
    QString path;
    std::unique_ptr<PdfFile> file;
};

KeptFile& kept()
{
    static KeptFile file;
    return file;
}

} // namespace

PdfFile::PdfFile(const QString& path) : PdfFile(readPdf(path)) { }

std::unique_ptr<PdfFile> PdfFile::open(const QString& path)
{
    QByteArray data = readPdf(path);
    {
        KeptFile& last = kept();
        const std::lock_guard<std::mutex> guard(last.mutex);
        if (last.file && last.path == path && last.file->m_data == data) {
            last.path.clear();
            return std::move(last.file);
        }
    }
    return std::unique_ptr<PdfFile>(new PdfFile(std::move(data)));
}

PdfFile::PdfFile(QByteArray data)
    : m_pdfium(&Pdfium::instance()), m_data(std::move(data)), m_document(nullptr, PdfDocumentCloser{m_pdfium})
{
    Pdfium& api = *m_pdfium;
    const std::lock_guard<std::mutex> guard(api.mutex);
    m_document.reset(api.FPDF_LoadMemDocument(m_data.constData(), int(m_data.size()), nullptr));
    if (!m_document) {
        if (api.FPDF_GetLastError() == FPDF_ERR_PASSWORD)
            raise(tx("Die PDF-Datei ist kennwortgeschützt."));
        raise(tx("Die Datei enthält kein lesbares PDF-Dokument."));
    }
    m_pageCount = api.FPDF_GetPageCount(m_document.get());
    // The pages before such a page stay importable; on the first one, the
    // whole file would look empty.
    if (m_pageCount < 1 && api.FPDF_GetLastError() == FPDF_ERR_ANNOTS) {
        m_document.reset();
        raise(tx("Die erste Seite dieses PDFs enthält mehr als 10.000 Anmerkungen (Kommentare, Formularfelder, Links); "
                 "sie kann weder bearbeitbar noch als Grafik importiert werden."));
    }
    if (m_pageCount < 1 || m_pageCount > MaxPages) {
        m_document.reset();
        raise(tx("Das PDF muss zwischen 1 und 2000 Seiten enthalten."));
    }
    m_endsAtAnnotations = api.FPDF_GetLastError() == FPDF_ERR_ANNOTS;
}

QString PdfFile::laterPages() const
{
    if (!m_endsAtAnnotations)
        return QString();
    return tx("Ab Seite %1 kann dieses PDF nicht importiert werden: Die Seite enthält mehr als 10.000 Anmerkungen "
              "(Kommentare, Formularfelder, Links).")
        .arg(m_pageCount + 1);
}

PdfFile::~PdfFile()
{
    const std::lock_guard<std::mutex> guard(m_pdfium->mutex);
    m_document.reset();
}

PdfPageHandle PdfFile::load(int page) const
{
    if (page < 0 || page >= m_pageCount)
        raise(tx("Diese PDF-Seite ist nicht vorhanden."));
    PdfPageHandle handle(m_pdfium->FPDF_LoadPage(m_document.get(), page), PdfPageCloser{m_pdfium});
    if (!handle && m_pdfium->FPDF_GetLastError() == FPDF_ERR_LIMIT)
        raise(tx("Diese PDF-Seite ist zu aufwendig für den PDF-Import (zu viele Operationen, Formulare oder Daten)."));
    if (!handle)
        raise(tx("Die ausgewählte PDF-Seite konnte nicht geladen werden."));
    return handle;
}

QSizeF pageSize(Pdfium& pdfium, FPDF_PAGE page)
{
    const double width = pdfium.FPDF_GetPageWidthF(page);
    const double height = pdfium.FPDF_GetPageHeightF(page);
    // Written so that NaN fails too.
    if (!(width > 0 && width <= MaxPagePoints && height > 0 && height <= MaxPagePoints))
        raise(tx("Die Größe dieser PDF-Seite wird nicht unterstützt."));
    return QSizeF(width, height);
}

int pdfPageCount(const QString& path, QString& error, QString* later)
{
    error.clear();
    if (later != nullptr)
        later->clear();
    try {
        std::unique_ptr<PdfFile> file = PdfFile::open(path);
        const int count = file->pageCount();
        if (later != nullptr)
            *later = file->laterPages();
        KeptFile& last = kept();
        std::unique_ptr<PdfFile> previous;
        const std::lock_guard<std::mutex> guard(last.mutex);
        previous = std::move(last.file); // closed after the lock is left
        last.path = path;
        last.file = std::move(file);
        return count;
    } catch (const PdfFailure& failure) {
        error = failure.message;
    } catch (const std::bad_alloc&) {
        error = tx("Für die PDF-Seite konnte kein Grafikspeicher angelegt werden.");
    }
    return -1;
}

} // namespace marvolect
