#pragma once
// The C interface of PDFium as the PDF import calls it, written from PDFium's
// published API: the handle types, the constants and the 48 functions. Our own
// libpdfium.so defines exactly these (its sources include this header, so a
// drifting signature fails to compile), and a real PDFium build loaded in its
// place answers the same calls.

#include <stddef.h>
#include <stdint.h>

#if defined(MARVOLECT_PDFIUM_BUILD)
#define MARVOLECT_PDFIUM_EXPORT __attribute__((visibility("default")))
#else
#define MARVOLECT_PDFIUM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_pageobject_t__* FPDF_PAGEOBJECT;
typedef struct fpdf_textpage_t__* FPDF_TEXTPAGE;
typedef struct fpdf_font_t__* FPDF_FONT;
typedef struct fpdf_clippath_t__* FPDF_CLIPPATH;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef const struct fpdf_pathsegment_t* FPDF_PATHSEGMENT;

typedef int FPDF_BOOL;
typedef unsigned long FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
typedef unsigned short FPDF_WCHAR;

typedef struct _FS_RECTF {
    float left;
    float top;
    float right;
    float bottom;
} FS_RECTF;

typedef struct _FS_MATRIX_ {
    float a;
    float b;
    float c;
    float d;
    float e;
    float f;
} FS_MATRIX;

typedef struct _FS_QUADPOINTSF {
    float x1;
    float y1;
    float x2;
    float y2;
    float x3;
    float y3;
    float x4;
    float y4;
} FS_QUADPOINTSF;

typedef enum {
    FPDF_TEXTRENDERMODE_UNKNOWN = -1,
    FPDF_TEXTRENDERMODE_FILL = 0,
    FPDF_TEXTRENDERMODE_STROKE = 1,
    FPDF_TEXTRENDERMODE_FILL_STROKE = 2,
    FPDF_TEXTRENDERMODE_INVISIBLE = 3,
    FPDF_TEXTRENDERMODE_FILL_CLIP = 4,
    FPDF_TEXTRENDERMODE_STROKE_CLIP = 5,
    FPDF_TEXTRENDERMODE_FILL_STROKE_CLIP = 6,
    FPDF_TEXTRENDERMODE_CLIP = 7,
    FPDF_TEXTRENDERMODE_LAST = FPDF_TEXTRENDERMODE_CLIP,
} FPDF_TEXT_RENDERMODE;

// PDFium's pause record (fpdf_progressive.h): asked between steps of long work.
typedef struct _IFSDK_PAUSE {
    int version;
    FPDF_BOOL (*NeedToPauseNow)(struct _IFSDK_PAUSE* pThis);
    void* user;
} IFSDK_PAUSE;

#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_PAGE 6
// Ours, never a real PDFium's: FPDF_LoadPage refused a page over one of the
// engine's hard limits (operators, stream bytes, nesting, image size).
#define FPDF_ERR_LIMIT 100
// Ours too: FPDF_GetPageCount stopped at a page Poppler refuses to make at
// all, because it lists more annotations than Poppler takes.
#define FPDF_ERR_ANNOTS 101

#define FPDFBitmap_Gray 1
#define FPDFBitmap_BGR 2
#define FPDFBitmap_BGRx 3
#define FPDFBitmap_BGRA 4

#define FPDF_ANNOT 0x01
#define FPDF_GRAYSCALE 0x08
#define FPDF_RENDER_LIMITEDIMAGECACHE 0x200

#define FPDF_PAGEOBJ_TEXT 1
#define FPDF_PAGEOBJ_PATH 2
#define FPDF_PAGEOBJ_IMAGE 3
#define FPDF_PAGEOBJ_SHADING 4
#define FPDF_PAGEOBJ_FORM 5

#define FPDF_SEGMENT_LINETO 0
#define FPDF_SEGMENT_BEZIERTO 1
#define FPDF_SEGMENT_MOVETO 2

#define FPDF_FILLMODE_NONE 0
#define FPDF_FILLMODE_ALTERNATE 1
#define FPDF_FILLMODE_WINDING 2

#define FPDF_FONT_FIXEDPITCH 1
#define FPDF_FONT_SERIF 2
#define FPDF_FONT_SYMBOLIC 4
#define FPDF_FONT_NONSYMBOLIC 32
#define FPDF_FONT_ITALIC 64
#define FPDF_FONT_FORCEBOLD 0x40000

// Library, documents and pages.
MARVOLECT_PDFIUM_EXPORT void FPDF_InitLibrary(void);
MARVOLECT_PDFIUM_EXPORT void FPDF_DestroyLibrary(void);
MARVOLECT_PDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadMemDocument(const void* data_buf, int size, FPDF_BYTESTRING password);
MARVOLECT_PDFIUM_EXPORT unsigned long FPDF_GetLastError(void);
MARVOLECT_PDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT document);
MARVOLECT_PDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT document);
MARVOLECT_PDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
MARVOLECT_PDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE page);
MARVOLECT_PDFIUM_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE page);
MARVOLECT_PDFIUM_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE page);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF* rect);
MARVOLECT_PDFIUM_EXPORT int FPDFPage_GetRotation(FPDF_PAGE page);

// Bitmaps and rendering.
MARVOLECT_PDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan,
                                                        int stride);
MARVOLECT_PDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                                      FPDF_DWORD color);
MARVOLECT_PDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y,
                                                   int size_x, int size_y, int rotate, int flags);

// Page objects.
MARVOLECT_PDFIUM_EXPORT int FPDFPage_CountObjects(FPDF_PAGE page);
MARVOLECT_PDFIUM_EXPORT FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index);
MARVOLECT_PDFIUM_EXPORT int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPageObj_GetRotatedBounds(FPDF_PAGEOBJECT page_object, FS_QUADPOINTSF* quad_points);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX* matrix);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int* R,
                                                           unsigned int* G, unsigned int* B, unsigned int* A);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int* R,
                                                             unsigned int* G, unsigned int* B, unsigned int* A);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float* width);
MARVOLECT_PDFIUM_EXPORT int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int* fillmode, FPDF_BOOL* stroke);
MARVOLECT_PDFIUM_EXPORT int FPDFPath_CountSegments(FPDF_PAGEOBJECT path);
MARVOLECT_PDFIUM_EXPORT FPDF_PATHSEGMENT FPDFPath_GetPathSegment(FPDF_PAGEOBJECT path, int index);
MARVOLECT_PDFIUM_EXPORT int FPDFPathSegment_GetType(FPDF_PATHSEGMENT segment);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPathSegment_GetPoint(FPDF_PATHSEGMENT segment, float* x, float* y);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFPathSegment_GetClose(FPDF_PATHSEGMENT segment);
MARVOLECT_PDFIUM_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
MARVOLECT_PDFIUM_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
MARVOLECT_PDFIUM_EXPORT unsigned long FPDFTextObj_GetText(FPDF_PAGEOBJECT text_object, FPDF_TEXTPAGE text_page,
                                                          FPDF_WCHAR* buffer, unsigned long length);
MARVOLECT_PDFIUM_EXPORT FPDF_FONT FPDFTextObj_GetFont(FPDF_PAGEOBJECT text);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFTextObj_GetFontSize(FPDF_PAGEOBJECT text, float* size);
MARVOLECT_PDFIUM_EXPORT FPDF_TEXT_RENDERMODE FPDFTextObj_GetTextRenderMode(FPDF_PAGEOBJECT text);
MARVOLECT_PDFIUM_EXPORT size_t FPDFFont_GetFamilyName(FPDF_FONT font, char* buffer, size_t length);
MARVOLECT_PDFIUM_EXPORT size_t FPDFFont_GetBaseFontName(FPDF_FONT font, char* buffer, size_t length);
MARVOLECT_PDFIUM_EXPORT int FPDFFont_GetWeight(FPDF_FONT font);
MARVOLECT_PDFIUM_EXPORT int FPDFFont_GetFlags(FPDF_FONT font);
MARVOLECT_PDFIUM_EXPORT int FPDFFont_GetIsEmbedded(FPDF_FONT font);
MARVOLECT_PDFIUM_EXPORT FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, uint8_t* buffer, size_t buflen,
                                                       size_t* out_buflen);
MARVOLECT_PDFIUM_EXPORT FPDF_CLIPPATH FPDFPageObj_GetClipPath(FPDF_PAGEOBJECT page_object);
MARVOLECT_PDFIUM_EXPORT int FPDFClipPath_CountPaths(FPDF_CLIPPATH clip_path);
MARVOLECT_PDFIUM_EXPORT int FPDFClipPath_CountPathSegments(FPDF_CLIPPATH clip_path, int path_index);
MARVOLECT_PDFIUM_EXPORT FPDF_PATHSEGMENT FPDFClipPath_GetPathSegment(FPDF_CLIPPATH clip_path, int path_index,
                                                                     int segment_index);
MARVOLECT_PDFIUM_EXPORT int FPDFPage_GetAnnotCount(FPDF_PAGE page);

// Not part of PDFium, so looked up apart from the 48: the pause that page
// runs on the calling thread (loading a page, rendering it) ask between
// operators. When it answers true the run stops there: the page load fails
// and may be tried again, the rendering leaves the bitmap as far as drawn.
// Null removes it.
MARVOLECT_PDFIUM_EXPORT void FPDF_SetThreadPause(IFSDK_PAUSE* pause);

#ifdef __cplusplus
}
#endif
