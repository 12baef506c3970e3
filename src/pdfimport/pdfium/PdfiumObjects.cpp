// The object functions of the interface over the objects recorded at load.

#include "PdfiumObjects_p.h"

#include <cstring>

using namespace marvolect::pdfium;

namespace {

PageContent* contentOf(FPDF_PAGE page)
{
    // Null for a handle that does not resolve; the content stays owned by the page handle.
    PageHandle* p = fromHandle(page);
    return p == nullptr ? nullptr : p->content.get();
}

const PageObject* pathOf(FPDF_PAGEOBJECT object)
{
    // An object of another type gives null, so path functions on a text object fail as a bad
    // handle would.
    const PageObject* o = fromHandle(object);
    return o != nullptr && o->type == FPDF_PAGEOBJ_PATH ? o : nullptr;
}

const PageObject* textOf(FPDF_PAGEOBJECT object)
{
    const PageObject* o = fromHandle(object);
    return o != nullptr && o->type == FPDF_PAGEOBJ_TEXT ? o : nullptr;
}

FPDF_BOOL colour(const unsigned* rgba, bool has, unsigned* R, unsigned* G, unsigned* B, unsigned* A)
{
    // All four out pointers are required; when the object recorded no colours nothing is written
    // and 0 is returned.
    if (!has || R == nullptr || G == nullptr || B == nullptr || A == nullptr)
        return 0;
    *R = rgba[0];
    *G = rgba[1];
    *B = rgba[2];
    *A = rgba[3];
    return 1;
}

FPDF_PATHSEGMENT segmentHandle(const Path& path, int index)
{
    if (index < 0 || size_t(index) >= path.size())
        return nullptr;
    // The handle points into the path's storage, so it is valid only while the owning object or
    // clip lives.
    return reinterpret_cast<FPDF_PATHSEGMENT>(&path[size_t(index)]);
}

} // namespace

extern "C" {

int FPDFPage_CountObjects(FPDF_PAGE page)
{
    PageContent* content = contentOf(page);
    // count can exceed objects.size(): objects beyond those kept are counted, but
    // FPDFPage_GetObject gives null for them.
    return content == nullptr ? -1 : content->count;
}

FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index)
{
    PageContent* content = contentOf(page);
    if (content == nullptr || index < 0 || size_t(index) >= content->objects.size())
        return nullptr;
    // A raw pointer still owned by the page content; it must not be freed by the caller.
    return reinterpret_cast<FPDF_PAGEOBJECT>(content->objects[size_t(index)].get());
}

int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object)
{
    const PageObject* o = fromHandle(page_object);
    // 0 for a handle that does not resolve.
    return o == nullptr ? 0 : o->type;
}

FPDF_BOOL FPDFPageObj_GetRotatedBounds(FPDF_PAGEOBJECT page_object, FS_QUADPOINTSF* quad_points)
{
    const PageObject* o = fromHandle(page_object);
    // The bounds are in the object's own space; mapping the four corners through its matrix gives
    // a rotated quadrilateral when the matrix rotates.
    if (o == nullptr || quad_points == nullptr || !o->hasBounds)
        return 0;
    // Bottom left, bottom right, top right, top left, through the matrix.
    const double corners[4][2] = {{o->bounds[0], o->bounds[1]},
                                  {o->bounds[2], o->bounds[1]},
                                  {o->bounds[2], o->bounds[3]},
                                  {o->bounds[0], o->bounds[3]}};
    float* out[4][2] = {{&quad_points->x1, &quad_points->y1},
                        {&quad_points->x2, &quad_points->y2},
                        {&quad_points->x3, &quad_points->y3},
                        {&quad_points->x4, &quad_points->y4}};
    for (int i = 0; i < 4; ++i) {
        double x, y;
        // Computed in double, then narrowed to float only when stored.
        o->matrix.map(corners[i][0], corners[i][1], x, y);
        *out[i][0] = float(x);
        *out[i][1] = float(y);
    }
    return 1;
}

FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX* matrix)
{
    const PageObject* o = fromHandle(page_object);
    if (o == nullptr || matrix == nullptr)
        return 0;
    *matrix = FS_MATRIX{float(o->matrix.a), float(o->matrix.b), float(o->matrix.c),
                        float(o->matrix.d), float(o->matrix.e), float(o->matrix.f)};
    return 1;
}

FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G, unsigned int* B,
                                   unsigned int* A)
{
    const PageObject* o = fromHandle(page_object);
    return o == nullptr ? 0 : colour(o->fill, o->hasColours, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G, unsigned int* B,
                                     unsigned int* A)
{
    const PageObject* o = fromHandle(page_object);
    return o == nullptr ? 0 : colour(o->stroke, o->hasColours, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float* width)
{
    const PageObject* o = fromHandle(page_object);
    // Stroke width and dash count share the hasColours flag, so an object recorded without a
    // graphics state has none of them.
    if (o == nullptr || width == nullptr || !o->hasColours)
        return 0;
    *width = o->strokeWidth;
    return 1;
}

int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object)
{
    const PageObject* o = fromHandle(page_object);
    // -1 for a bad handle or when no graphics state was recorded.
    return o == nullptr || !o->hasColours ? -1 : o->dashCount;
}

FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int* fillmode, FPDF_BOOL* stroke)
{
    const PageObject* o = pathOf(path);
    if (o == nullptr || fillmode == nullptr || stroke == nullptr)
        return 0;
    *fillmode = o->fillMode;
    *stroke = o->stroked ? 1 : 0;
    return 1;
}

int FPDFPath_CountSegments(FPDF_PAGEOBJECT path)
{
    const PageObject* o = pathOf(path);
    // A dropped path gives -1, unlike the 0 of an empty path, so the two can be told apart.
    return o == nullptr || o->pathDropped ? -1 : int(o->path.size());
}

FPDF_PATHSEGMENT FPDFPath_GetPathSegment(FPDF_PAGEOBJECT path, int index)
{
    const PageObject* o = pathOf(path);
    // A dropped path has no segments to hand out, whatever the index.
    return o == nullptr || o->pathDropped ? nullptr : segmentHandle(o->path, index);
}

int FPDFPathSegment_GetType(FPDF_PATHSEGMENT segment)
{
    const Segment* s = fromHandle(segment);
    return s == nullptr ? -1 : s->type;
}

FPDF_BOOL FPDFPathSegment_GetPoint(FPDF_PATHSEGMENT segment, float* x, float* y)
{
    const Segment* s = fromHandle(segment);
    if (s == nullptr || x == nullptr || y == nullptr)
        return 0;
    *x = s->x;
    *y = s->y;
    return 1;
}

FPDF_BOOL FPDFPathSegment_GetClose(FPDF_PATHSEGMENT segment)
{
    const Segment* s = fromHandle(segment);
    // 0 both for a bad handle and for an open segment.
    return s != nullptr && s->close ? 1 : 0;
}

FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page)
{
    PageHandle* p = fromHandle(page);
    if (p == nullptr)
        return nullptr;
    // The text page holds only a raw pointer to the page handle; text itself comes from the
    // recorded objects, so it is usable only while the page is open.
    return guarded<FPDF_TEXTPAGE>(nullptr, [&] {
        auto* text = new TextPage;
        text->page = p;
        return reinterpret_cast<FPDF_TEXTPAGE>(text);
    });
}

void FPDFText_ClosePage(FPDF_TEXTPAGE text_page)
{
    // Frees the TextPage allocated by FPDFText_LoadPage.
    delete fromHandle(text_page);
}

unsigned long FPDFTextObj_GetText(FPDF_PAGEOBJECT text_object, FPDF_TEXTPAGE text_page, FPDF_WCHAR* buffer,
                                  unsigned long length)
{
    const PageObject* o = textOf(text_object);
    // text_page is only checked for null; the text comes from the object. Dropped text returns 0.
    if (o == nullptr || text_page == nullptr || o->textDropped)
        return 0;
    // A byte count including the two-byte terminator: "Hi" needs 6. A smaller buffer gets nothing
    // but still learns the size.
    const unsigned long needed = (o->text.size() + 1) * sizeof(FPDF_WCHAR);
    if (buffer != nullptr && length >= needed) {
        // UTF-16LE, as FPDF_WCHAR holds it on this (little-endian) machine.
        std::memcpy(buffer, o->text.data(), o->text.size() * sizeof(FPDF_WCHAR));
        buffer[o->text.size()] = 0;
    }
    return needed;
}

FPDF_FONT FPDFTextObj_GetFont(FPDF_PAGEOBJECT text)
{
    const PageObject* o = textOf(text);
    // The font pointer is owned by the recorded content; null for anything other than a text
    // object.
    return o == nullptr ? nullptr : reinterpret_cast<FPDF_FONT>(o->font);
}

FPDF_BOOL FPDFTextObj_GetFontSize(FPDF_PAGEOBJECT text, float* size)
{
    const PageObject* o = textOf(text);
    if (o == nullptr || size == nullptr)
        return 0;
    *size = o->fontSize;
    return 1;
}

FPDF_TEXT_RENDERMODE FPDFTextObj_GetTextRenderMode(FPDF_PAGEOBJECT text)
{
    const PageObject* o = textOf(text);
    // Modes outside FILL to CLIP, such as a negative recorded value, come back as UNKNOWN.
    if (o == nullptr || o->renderMode < FPDF_TEXTRENDERMODE_FILL || o->renderMode > FPDF_TEXTRENDERMODE_CLIP)
        return FPDF_TEXTRENDERMODE_UNKNOWN;
    return FPDF_TEXT_RENDERMODE(o->renderMode);
}

FPDF_CLIPPATH FPDFPageObj_GetClipPath(FPDF_PAGEOBJECT page_object)
{
    const PageObject* o = fromHandle(page_object);
    // The clip can be shared by several objects; the const_cast only fits the handle type, and
    // these functions only read through it. Null when the object was recorded without a clip.
    return o == nullptr ? nullptr : reinterpret_cast<FPDF_CLIPPATH>(const_cast<ClipPaths*>(o->clip.get()));
}

int FPDFClipPath_CountPaths(FPDF_CLIPPATH clip_path)
{
    const ClipPaths* clip = fromHandle(clip_path);
    return clip == nullptr ? -1 : clip->count;
}

int FPDFClipPath_CountPathSegments(FPDF_CLIPPATH clip_path, int path_index)
{
    const ClipPaths* clip = fromHandle(clip_path);
    // A null from at() for a path index it cannot give makes both clip functions fail with -1 or
    // null.
    const Path* path = clip == nullptr ? nullptr : clip->at(path_index);
    return path == nullptr ? -1 : int(path->size());
}

FPDF_PATHSEGMENT FPDFClipPath_GetPathSegment(FPDF_CLIPPATH clip_path, int path_index, int segment_index)
{
    const ClipPaths* clip = fromHandle(clip_path);
    const Path* path = clip == nullptr ? nullptr : clip->at(path_index);
    return path == nullptr ? nullptr : segmentHandle(*path, segment_index);
}

} // extern "C"
