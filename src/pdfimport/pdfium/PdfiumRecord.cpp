// Recording the page objects while the page runs once at load: texts per
// string operator, paths per painting operator, images, shadings and forms,
// each with its matrix into page user space and the clips in force.

#include "PdfiumLimits_p.h"

#include <Gfx.h>
#include <GfxFont.h>
#include <GfxState.h>

#include <cmath>

namespace marvolect::pdfium {

namespace {

unsigned byteOf(GfxColorComp component)
{
    return colToByte(component);
}

unsigned alphaOf(double opacity)
{
    return unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
}

} // namespace

void PageDevice::setDefaultCTM(const double* ctm)
{
    OutputDev::setDefaultCTM(ctm);
    m_ctm = Matrix::from(ctm);
    m_toPage = m_ctm.inverted();
}

Matrix PageDevice::userToPage(GfxState* state) const
{
    return Matrix::from(state->getCTM()).then(m_toPage);
}

void PageDevice::updateAll(GfxState* state)
{
    m_ctm = Matrix::from(state->getCTM());
    m_lastFill = nullptr;
}

void PageDevice::updateCTM(GfxState* state, double, double, double, double, double, double)
{
    m_ctm = Matrix::from(state->getCTM());
    m_lastFill = nullptr;
}

void PageDevice::saveState(GfxState* state)
{
    m_ctm = Matrix::from(state->getCTM());
    if (++m_depth > kMaxSaveDepth)
        m_budget.exceeded = true;
    m_savedClips.push_back(m_clip);
    m_lastFill = nullptr;
}

void PageDevice::restoreState(GfxState* state)
{
    m_ctm = Matrix::from(state->getCTM());
    if (m_depth > 0)
        --m_depth;
    if (!m_savedClips.empty()) {
        m_clip = std::move(m_savedClips.back());
        m_savedClips.pop_back();
    }
    m_lastFill = nullptr;
}

PageObject* PageDevice::newObject(int type, const Matrix& toPage, GfxState* state)
{
    m_lastFill = nullptr;
    ++m_content.count;
    if (m_content.objects.size() >= size_t(kMaxKeptObjects))
        return nullptr;
    auto object = std::make_unique<PageObject>();
    object->type = type;
    object->matrix = toPage;
    object->clip = m_clip;
    if (state != nullptr) {
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        object->fill[0] = byteOf(rgb.r);
        object->fill[1] = byteOf(rgb.g);
        object->fill[2] = byteOf(rgb.b);
        object->fill[3] = alphaOf(state->getFillOpacity());
        state->getStrokeRGB(&rgb);
        object->stroke[0] = byteOf(rgb.r);
        object->stroke[1] = byteOf(rgb.g);
        object->stroke[2] = byteOf(rgb.b);
        object->stroke[3] = alphaOf(state->getStrokeOpacity());
        object->hasColours = true;
        object->strokeWidth = float(state->getLineWidth());
        double start = 0;
        object->dashCount = int(state->getLineDash(&start).size());
    }
    m_content.objects.push_back(std::move(object));
    return m_content.objects.back().get();
}

// Points as written (in the space `toPage` maps from, or user space), within
// the page's point budget.
bool PageDevice::keepPath(const GfxPath* path, const Matrix* toPage, Path& out)
{
    long points = 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i)
        points += path->getSubpath(i)->getNumPoints();
    if (m_content.points + points > kMaxKeptPoints)
        return false;
    m_content.points += points;
    out.reserve(size_t(points));
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        for (int j = 0; j < sub->getNumPoints(); ++j) {
            Segment segment;
            double x = sub->getX(j), y = sub->getY(j);
            if (toPage != nullptr)
                toPage->map(x, y, x, y);
            segment.x = float(x);
            segment.y = float(y);
            // A curve adds two control points (flagged) and its end point.
            if (j == 0)
                segment.type = FPDF_SEGMENT_MOVETO;
            else if (sub->getCurve(j) || sub->getCurve(j - 1))
                segment.type = FPDF_SEGMENT_BEZIERTO;
            else
                segment.type = FPDF_SEGMENT_LINETO;
            out.push_back(segment);
        }
        if (sub->isClosed() && !out.empty())
            out.back().close = true;
    }
    return true;
}

void PageDevice::paint(GfxState* state, int fillMode, bool stroked)
{
    if (!recording())
        return;
    Path path;
    const bool kept = keepPath(state->getPath(), nullptr, path);
    // B reaches us as fill then stroke of the same path: one object.
    if (stroked && m_lastFill != nullptr && kept && !m_lastFill->pathDropped && m_lastFill->path.size() == path.size() &&
        std::equal(path.begin(), path.end(), m_lastFill->path.begin(), [](const Segment& a, const Segment& b) {
            return a.x == b.x && a.y == b.y && a.type == b.type && a.close == b.close;
        })) {
        m_lastFill->stroked = true;
        m_content.points -= long(path.size());
        m_lastFill = nullptr;
        return;
    }
    PageObject* object = newObject(FPDF_PAGEOBJ_PATH, userToPage(state), state);
    if (object == nullptr) {
        if (kept)
            m_content.points -= long(path.size());
        return;
    }
    object->fillMode = fillMode;
    object->stroked = stroked;
    object->pathDropped = !kept;
    object->path = std::move(path);
    if (fillMode != FPDF_FILLMODE_NONE && !stroked)
        m_lastFill = object;
}

void PageDevice::stroke(GfxState* state)
{
    paint(state, FPDF_FILLMODE_NONE, true);
}

void PageDevice::fill(GfxState* state)
{
    paint(state, FPDF_FILLMODE_WINDING, false);
}

void PageDevice::eoFill(GfxState* state)
{
    paint(state, FPDF_FILLMODE_ALTERNATE, false);
}

void PageDevice::clip(GfxState* state)
{
    m_lastFill = nullptr;
    if (!recording())
        return;
    auto node = std::make_shared<ClipPaths>();
    const Matrix toPage = userToPage(state);
    if (!keepPath(state->getPath(), &toPage, node->path))
        return; // beyond the point budget the clip is not kept
    node->parent = m_clip;
    node->count = m_clip ? m_clip->count + 1 : 1;
    m_clip = std::move(node);
}

bool PageDevice::shading(GfxState* state)
{
    if (recording())
        newObject(FPDF_PAGEOBJ_SHADING, userToPage(state), nullptr);
    return true;
}

// The tile runs once, for the limits; a path painted with a pattern is one shading object.
bool PageDevice::tilingPatternFill(GfxState* state, Gfx* gfx, Catalog*, GfxTilingPattern* tPat, const double* mat,
                                   int, int, int, int, double, double)
{
    shading(state);
    if (!m_guard.tiles(tPat, 1))
        return true;
    ++m_patternDepth;
    gfx->drawForm(tPat->getContentStream(), tPat->getResDict(), mat, tPat->getBBox());
    --m_patternDepth;
    return true;
}

void PageDevice::image(GfxState* state)
{
    if (!recording())
        return;
    PageObject* object = newObject(FPDF_PAGEOBJ_IMAGE, userToPage(state), nullptr);
    if (object == nullptr)
        return;
    object->hasBounds = true;
    object->bounds[0] = object->bounds[1] = 0;
    object->bounds[2] = object->bounds[3] = 1;
}

namespace {

// The `count` numbers of the form's array `key`; false unless it has exactly those.
bool formNumbers(const Object* form, const char* key, double* out, int count)
{
    const Object array = form != nullptr && form->isStream() ? form->streamGetDict()->lookup(key) : Object();
    if (!array.isArray() || array.arrayGetLength() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const Object value = array.arrayGet(i);
        if (!value.isNum())
            return false;
        out[i] = value.getNum();
    }
    return true;
}

} // namespace

// One object per form drawn by the page itself, its box as its bounds; what
// the form draws is not listed. A form past the budget still runs, but
// paints no further form.
void PageDevice::beginForm(Object* obj, Ref id)
{
    m_guard.form(id);
    if (recording()) {
        Matrix form;
        double m[6];
        if (formNumbers(obj, "Matrix", m, 6))
            form = Matrix::from(m);
        PageObject* object = newObject(FPDF_PAGEOBJ_FORM, form.then(m_ctm).then(m_toPage), nullptr);
        double box[4];
        if (object != nullptr && formNumbers(obj, "BBox", box, 4)) {
            object->hasBounds = true;
            object->bounds[0] = std::min(box[0], box[2]);
            object->bounds[1] = std::min(box[1], box[3]);
            object->bounds[2] = std::max(box[0], box[2]);
            object->bounds[3] = std::max(box[1], box[3]);
        }
    }
    ++m_formDepth;
}

} // namespace marvolect::pdfium
