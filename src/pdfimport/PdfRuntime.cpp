#include "pdfimport/PdfRuntime.h"

#include "document/RegularFile.h"
#include "language/Translation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <new>
#include <sys/stat.h>

namespace marvolect {

namespace {

constexpr qint64 MaxFileBytes = 128LL << 20;
constexpr int MaxPages = 2000;
constexpr double MaxPagePoints = 20000;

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

QString PdfStop::message(bool asGraphic) const
{
    if (cancelled())
        return tx("Der PDF-Import wurde abgebrochen.");
    if (!overTime())
        return QString();
    if (asGraphic)
        return tx("Diese PDF-Seite ist zu aufwendig, um sie in wenigen Sekunden als Grafik zu übernehmen. Bitte eine niedrigere Auflösung verwenden.");
    return tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die Grafikvariante verwenden.");
}

void PdfStop::check(bool asGraphic) const
{
    const QString text = message(asGraphic);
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

int pdfPageCount(const QString& path, QString& error)
{
    error.clear();
    try {
        std::unique_ptr<PdfFile> file = PdfFile::open(path);
        const int count = file->pageCount();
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
