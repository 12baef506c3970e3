// Menu symbols: a glyph of the Windows icon font where it is installed,
// otherwise the drawn outline.

#include "shell/MenuSymbols.h"
#include "shell/MenuSymbols_p.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>

namespace marvolect {

namespace {

// The family is matched by this name in the constructor's check and again when drawGlyph builds
// its font, so both use this one string.
const QString SystemFont = QStringLiteral("Segoe MDL2 Assets");

// The largest side a request gets; QML asks for what the layout wants.
constexpr int kMaxSide = 512;
// Side of an image requested with neither width nor height; it equals the design box, so such an
// image is drawn at scale 1.
constexpr int kDefaultSide = 24;
constexpr qreal kDesignBox = 24;

// One table row: the id QML requests, the symbol whose outline is the fallback, the font glyph,
// and whether that glyph is flipped horizontally, which lets redo and rotate-left reuse the glyphs
// of undo and rotate-right.
struct Icon
{
    const char* name;
    Symbol symbol;
    char32_t glyph; // 0: always drawn as an outline
    bool mirrored;
};

// The array length is kSymbolCount, so a table with more rows than that fails to compile; findIcon
// matches rows by name, not by position.
constexpr std::array<Icon, kSymbolCount> Icons{{
    {"new", Symbol::New, 0xE7C3, false},
    {"open", Symbol::Open, 0xE8E5, false},
    {"save", Symbol::Save, 0xE74E, false},
    {"save-as", Symbol::SaveAs, 0xE792, false},
    {"preview", Symbol::Preview, 0xE890, false},
    {"print", Symbol::Print, 0xE749, false},
    {"undo", Symbol::Undo, 0xE7A7, false},
    {"redo", Symbol::Redo, 0xE7A7, true},
    {"cut", Symbol::Cut, 0xE8C6, false},
    {"copy", Symbol::Copy, 0xE8C8, false},
    {"paste", Symbol::Paste, 0xE77F, false},
    {"delete", Symbol::Delete, 0xE74D, false},
    {"align-left", Symbol::AlignLeft, 0, false},
    {"align-horizontal-center", Symbol::AlignHorizontalCenter, 0, false},
    {"align-right", Symbol::AlignRight, 0, false},
    {"align-top", Symbol::AlignTop, 0, false},
    {"align-vertical-center", Symbol::AlignVerticalCenter, 0, false},
    {"align-bottom", Symbol::AlignBottom, 0, false},
    {"distribute-horizontal", Symbol::DistributeHorizontal, 0, false},
    {"distribute-vertical", Symbol::DistributeVertical, 0, false},
    {"rotate-left", Symbol::RotateLeft, 0xE7AD, true},
    {"rotate-right", Symbol::RotateRight, 0xE7AD, false},
    {"rotate-page", Symbol::RotatePage, 0xE8B4, false},
    {"variable", Symbol::Variable, 0xE8C1, false},
    {"select", Symbol::Select, 0xE8B0, false},
    {"text", Symbol::Text, 0xE8D2, false},
    {"barcode", Symbol::Barcode, 0xEC5A, false},
    {"graphic", Symbol::Graphic, 0xE8B9, false},
    {"shape", Symbol::Shape, 0xE739, false},
    {"frame", Symbol::Frame, 0xE799, false},
    {"zoom-out", Symbol::ZoomOut, 0xE71F, false},
    {"zoom-in", Symbol::ZoomIn, 0xE8A3, false},
    {"zoom", Symbol::Zoom, 0xE71E, false},
    {"page-setup", Symbol::PageSetup, 0xE9A6, false},
    {"settings", Symbol::Settings, 0xE713, false},
    {"help", Symbol::Help, 0xE897, false},
    {"about", Symbol::About, 0xEA1F, false},
    {"close", Symbol::Close, 0xE8BB, false},
    {"exit", Symbol::Exit, 0xE7E8, false},
    {"export", Symbol::Export, 0xE898, false},
    {"database", Symbol::Database, 0xE7B8, false},
    {"records", Symbol::Records, 0xEA37, false},
    {"refresh", Symbol::Refresh, 0xE72C, false},
    {"toolbar", Symbol::Toolbar, 0xE700, false},
    {"cascade", Symbol::Cascade, 0xE8F9, false},
    {"tile-horizontal", Symbol::TileHorizontal, 0xE89A, false},
    {"tile-vertical", Symbol::TileVertical, 0xE8A0, false},
    {"maximize", Symbol::Maximize, 0xE922, false},
    {"import", Symbol::Import, 0xE896, false},
    {"add", Symbol::Add, 0xE710, false},
    {"password", Symbol::Password, 0xE72E, false},
    {"linked", Symbol::Linked, 0xE71B, false},
    {"raise", Symbol::Raise, 0, false},
    {"lower", Symbol::Lower, 0, false},
    {"select-all", Symbol::SelectAll, 0xE8B3, false},
}};

// Linear search comparing the request id with each row's name; the first matching row wins, and an
// unknown id gives nullptr, for which requestImage returns a null image.
const Icon* findIcon(const QString& id)
{
    const auto it = std::find_if(Icons.begin(), Icons.end(),
                                 [&id](const Icon& icon) { return id == QLatin1String(icon.name); });
    return it == Icons.end() ? nullptr : &*it;
}

// Each side is clamped to kMaxSide, and a side below 1 takes the other side's value: (0, 40) gives
// 40 × 40, (600, 0) gives 512 × 512, (32, 16) stays 32 × 16, and (0, 0) gives the 24 × 24 default.
QSize imageSize(const QSize& requested)
{
    const int w = requested.width();
    const int h = requested.height();
    if (w < 1) {
        const int side = h < 1 ? kDefaultSide : std::min(h, kMaxSide);
        return {side, side};
    }
    const int width = std::min(w, kMaxSide);
    return {width, h < 1 ? width : std::min(h, kMaxSide)};
}

// Draws the glyph of the icon font; false when the font cannot show it.
bool drawGlyph(QPainter& painter, const Icon& icon)
{
    // Size 19 in the 24-unit box, scaled later with the painter; NoFontMerging keeps Qt from
    // substituting another family, so supportsCharacter below tells whether this font itself has
    // the glyph.
    QFont font(SystemFont);
    font.setPixelSize(19);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || !raw.supportsCharacter(icon.glyph))
        return false;
    painter.save();
    // Translating by the box width and then scaling x by -1 maps x to 24 - x, so the flipped glyph
    // stays inside the box.
    if (icon.mirrored) {
        painter.translate(kDesignBox, 0);
        painter.scale(-1, 1);
    }
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(Ink));
    const char32_t glyph[] = {icon.glyph};
    painter.drawText(QRectF(0, 0, kDesignBox, kDesignBox), Qt::AlignCenter, QString::fromUcs4(glyph, 1));
    painter.restore();
    return true;
}

} // namespace

// The installed-families check runs once here, and requestImage only reads the resulting flag; the
// comparison ignores case.
MenuSymbols::MenuSymbols()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    const QStringList families = QFontDatabase::families();
    systemFontInstalled = std::any_of(families.begin(), families.end(), [](const QString& family) {
        return family.compare(SystemFont, Qt::CaseInsensitive) == 0;
    });
}

MenuSymbols::~MenuSymbols() = default;

QImage MenuSymbols::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const Icon* icon = findIcon(id);
    if (!icon)
        return {};
    const QSize side = imageSize(requestedSize);
    if (size)
        *size = side;

    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The design box is scaled to the shorter side and centred along the longer one: a 48 × 32
    // image gets scale 32 / 24 ≈ 1.33, a 32-pixel box and an x offset of (48 - 32) / 2 = 8.
    const qreal scale = std::min(side.width(), side.height()) / kDesignBox;
    painter.translate((side.width() - kDesignBox * scale) / 2, (side.height() - kDesignBox * scale) / 2);
    painter.scale(scale, scale);
    // Because of short-circuiting, drawGlyph runs only with the font installed and a nonzero
    // glyph; the outline is drawn in every other case and when drawGlyph returns false, under the
    // same transform since drawGlyph restores the painter.
    if (!(systemFontInstalled && icon->glyph && drawGlyph(painter, *icon)))
        drawOutline(painter, icon->symbol);
    painter.end();
    return image;
}

} // namespace marvolect
