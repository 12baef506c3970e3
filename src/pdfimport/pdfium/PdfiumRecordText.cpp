// Recording text: one object per string operator (Tj, TJ, ', ") that shows
// glyphs, with each glyph's Unicode, TJ gaps as spaces and its bounds.

#include "PdfiumLimits_p.h"

#include <GfxFont.h>
#include <GfxState.h>

#include <algorithm>
#include <cmath>

namespace marvolect::pdfium {

namespace {

// A TJ number that moves right by more than this (in em) reads as a space.
constexpr double kSpaceShift = 0.22;

// Code points up to U+0020 (controls and space) and U+00A0 count as blank; a glyph that maps to
// exactly one of them adds only its origin to the text bounds.
bool isBlank(Unicode u)
{
    return u <= 0x20 || u == 0xA0;
}

// Values above U+10FFFF and lone surrogate code points become U+FFFD. Values above U+FFFF are
// split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and then
// 0xDE00.
void appendUtf16(std::u16string& text, Unicode u)
{
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        u = 0xFFFD;
    if (u > 0xFFFF) {
        u -= 0x10000;
        text += char16_t(0xD800 + (u >> 10));
        text += char16_t(0xDC00 + (u & 0x3FF));
    } else {
        text += char16_t(u);
    }
}

} // namespace

// There is one FontInfo per font object number, made and described on first use and shared by
// every later string with the same Ref. It returns null when no font is set or once the budget is
// exceeded.
FontInfo* PageDevice::fontOf(GfxState* state)
{
    const std::shared_ptr<GfxFont>& font = state->getFont();
    if (!font || m_budget.exceeded) // an oversized program is not read
        return nullptr;
    const Ref id = *font->getID();
    auto found = m_content.fonts.find(id);
    if (found != m_content.fonts.end())
        return found->second.get();
    auto info = std::make_unique<FontInfo>();
    info->font = font;
    info->xref = m_xref;
    describeFont(*info, m_xref);
    FontInfo* kept = info.get();
    m_content.fonts.emplace(id, std::move(info));
    return kept;
}

// Glyphs, text and any pending space left by the previous operator are dropped, so each string
// operator builds its own object from scratch.
void PageDevice::beginStringOp(GfxState*)
{
    if (!recording())
        return;
    m_inText = true;
    m_glyphs.clear();
    m_textString.clear();
    m_pendingSpace = false;
}

void PageDevice::updateTextShift(GfxState*, double shift)
{
    if (!recording() || !m_inText || m_textString.empty())
        return;
    // TJ numbers are thousandths of an em, and negative values move right. For example, -300 gives
    // 0.3, which is more than 0.22, so a space is queued unless the text already ends in one.
    // Shifts before the first glyph are ignored because the text is still empty.
    if (-shift / 1000.0 > kSpaceShift && m_textString.back() != u' ')
        m_pendingSpace = true;
}

void PageDevice::addGlyph(GfxState* state, double x, double y, double dx, double dy, const Unicode* u, int uLen)
{
    if (!recording() || !m_inText)
        return;
    // The linear part (horizontal scaling, then the text matrix without its translation) is taken
    // at the first glyph only. It serves the whole object's matrix and its bounds.
    if (m_glyphs.empty()) {
        const double* tm = state->getTextMat();
        m_textLinear = Matrix{state->getHorizScaling(), 0, 0, 1, 0, 0}.then(Matrix{tm[0], tm[1], tm[2], tm[3], 0, 0});
    }
    // A queued space is dropped when the glyph itself starts with a space, so gaps never produce
    // two spaces.
    if (m_pendingSpace && !(uLen >= 1 && u[0] == 0x20))
        m_textString += u' ';
    m_pendingSpace = false;
    // A glyph without a Unicode mapping still adds one U+FFFD, so every glyph leaves at least one
    // character.
    if (uLen <= 0 || u == nullptr) {
        m_textString += char16_t(0xFFFD);
    } else {
        for (int i = 0; i < uLen; ++i)
            appendUtf16(m_textString, u[i]);
    }
    m_glyphs.push_back(Glyph{x, y, dx, dy, uLen == 1 && isBlank(u[0])});
}

void PageDevice::drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode,
                          int, const Unicode* u, int uLen)
{
    addGlyph(state, x, y, dx, dy, u, uLen);
}

// Type 3 glyphs are text as well; their procedures run for the limits only.
bool PageDevice::beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code,
                                const Unicode* u, int uLen)
{
    addGlyph(state, x, y, dx, dy, u, uLen);
    if (!m_guard.glyph(state, int(code)))
        return true; // the procedure does not run
    ++m_type3Depth;
    return false;
}

void PageDevice::endStringOp(GfxState* state)
{
    if (!recording() || !m_inText)
        return;
    // The string is closed before the empty check, so a later shift or glyph outside a string
    // operator is ignored.
    m_inText = false;
    if (m_glyphs.empty())
        return;
    // The object's origin is the first glyph's user-space position, and the bounds below are
    // measured from it.
    Matrix objectToUser = m_textLinear;
    objectToUser.e = m_glyphs.front().x;
    objectToUser.f = m_glyphs.front().y;
    PageObject* object = newObject(FPDF_PAGEOBJ_TEXT, objectToUser.then(userToPage(state)), state);
    if (object == nullptr)
        return;
    object->font = fontOf(state);
    object->fontSize = float(state->getFontSize());
    object->renderMode = state->getRender();
    // Past the character budget the object is still recorded, but its text is dropped.
    if (m_content.characters + long(m_textString.size()) > kMaxKeptCharacters) {
        object->textDropped = true;
    } else {
        m_content.characters += long(m_textString.size());
        object->text = m_textString;
    }

    // Each glyph spans its advance along the baseline and the font's descent
    // to ascent across; a blank glyph only its origin.
    const std::shared_ptr<GfxFont>& font = state->getFont();
    const double size = state->getFontSize();
    // With no font, 0.95 and -0.35 em are used; at size 10 a glyph spans 3.5 below the baseline to
    // 9.5 above it.
    const double ascent = (font ? font->getAscent() : 0.95) * size;
    const double descent = (font ? font->getDescent() : -0.35) * size;
    const Matrix userToObject = objectToUser.inverted();
    const Matrix advanceToObject = m_textLinear.inverted();
    double left = HUGE_VAL, bottom = HUGE_VAL, right = -HUGE_VAL, top = -HUGE_VAL;
    auto extend = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    };
    for (const Glyph& glyph : m_glyphs) {
        double ox, oy, ax, ay;
        userToObject.map(glyph.x, glyph.y, ox, oy);
        if (glyph.blank) {
            extend(ox, oy);
            continue;
        }
        // The advance is a user-space delta, so it passes through the inverted linear part only
        // and takes no translation.
        advanceToObject.mapDelta(glyph.dx, glyph.dy, ax, ay);
        extend(ox, oy + descent);
        extend(ox + ax, oy + ascent);
    }
    object->hasBounds = std::isfinite(left) && std::isfinite(top);
    object->bounds[0] = left;
    object->bounds[1] = bottom;
    object->bounds[2] = right;
    object->bounds[3] = top;
}

} // namespace marvolect::pdfium
