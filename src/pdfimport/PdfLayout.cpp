// Page records to label objects: at most 99 of each kind and 199 in all, in
// drawing order; a record that is implausible or beyond what a label object
// holds is counted, never half placed.

#include "pdfimport/PdfLayout.h"

#include "document/EtkGeometry.h"
#include "document/EtkLayout.h"
#include "language/Translation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marvolect {

namespace {

// Converts points to millimetres: one point is 1/72 inch and an inch is 25.4 mm, so 72 pt gives
// 25.4 mm and 12 pt gives about 4.23 mm.
constexpr double kMmPerPoint = 25.4 / 72;
constexpr int kMaxPerKind = 99;
// Both caps count only records that were actually placed; a rejected record uses up neither.
constexpr int kMaxObjects = 199;

// One record of any kind, keyed by its drawing order so that the three lists can be merged into
// one sequence.
struct Entry
{
    int order;
    ObjectKind kind;
    size_t index;
};

QColor opaque(uint32_t color)
{
    // Forces the top byte to FF so the colour is always fully opaque, whatever alpha the record
    // carried; 0x00FF0000 becomes opaque red.
    return QColor::fromRgb(color | 0xFF000000u);
}

QString familyOr(const QString& family)
{
    const QString trimmed = family.trimmed();
    // An empty or whitespace-only family falls back to Arial.
    return trimmed.isEmpty() ? QStringLiteral("Arial") : trimmed;
}

// Every check runs before any field is written, so on false `object` stays as the caller made it.
bool placeText(EtkObject& object, const PdfText& text, const PdfPage& page)
{
    if (!geometryValid(text.x, text.y, text.width, text.height, page.width, page.height, text.angle))
        return false;
    // Characters up to 0x20 are control characters or space; an empty text also counts as blank,
    // because all_of is true on an empty range.
    const bool blank = std::all_of(text.text.begin(), text.text.end(), [](QChar c) { return c.unicode() <= 0x20; });
    if (blank || text.text.size() > 4096 || text.text.contains(QChar(0x0D)) || text.text.contains(QChar(0x0A)))
        return false;
    // The check is written in this form so that a NaN size also fails.
    if (!(text.fontSize > 0 && text.fontSize <= 512))
        return false;
    object.kind = ObjectKind::Text;
    object.text = text.text;
    object.fontFamily = familyOr(text.fontFamily);
    object.bold = text.bold;
    object.italic = text.italic;
    object.textLineSpacingPercent = 10;
    object.textHeightMm = text.fontSize * kMmPerPoint;
    object.textWidthPercent = 100;
    object.foreground = object.background = opaque(text.color);
    placeObject(object, text.x, text.y, QSizeF(text.width * kMmPerPoint, text.height * kMmPerPoint), text.angle);
    return true;
}

bool placeBarcode(EtkObject& object, const PdfBarcode& barcode, const PdfPage& page)
{
    if (!geometryValid(barcode.x, barcode.y, barcode.width, barcode.height, page.width, page.height, barcode.angle))
        return false;
    // Accepts only type numbers from 1 to 43, and never 20.
    if (barcode.barcodeType < 1 || barcode.barcodeType > 43 || barcode.barcodeType == 20)
        return false;
    if (barcode.text.isEmpty() || barcode.text.size() > 17400 || barcode.text.contains(QChar(0)))
        return false;
    // A text size that is zero, negative, NaN or above 512 pt falls back to a fixed default
    // instead of rejecting the barcode.
    const double textSize = barcode.textSize > 0 && barcode.textSize <= 512 ? barcode.textSize : 8.503937007874017;
    object.kind = ObjectKind::Barcode;
    object.barcodeType = barcode.barcodeType;
    object.text = barcode.text;
    object.fontFamily = familyOr(barcode.fontFamily);
    object.barcodeTextHeightMm = textSize * kMmPerPoint;
    object.barcodeRenderingMode = 1;
    object.bold = barcode.bold;
    object.italic = barcode.italic;
    object.barcodeDisplay = barcode.showText ? 2 : 0;
    object.foreground = opaque(barcode.color);
    object.background = QColor(Qt::white);
    placeObject(object, barcode.x, barcode.y, QSizeF(barcode.width * kMmPerPoint, barcode.height * kMmPerPoint),
                barcode.angle);
    return true;
}

bool placeRect(EtkObject& object, const PdfRect& rect, const PdfPage& page)
{
    if (!geometryValid(rect.x, rect.y, rect.width, rect.height, page.width, page.height, 0))
        return false;
    if (!(rect.strokeWidth >= 0 && rect.strokeWidth <= 72))
        return false;
    object.kind = ObjectKind::Shape;
    object.label = tx("PDF-Rechteck");
    object.shapeType = 0;
    object.filled = rect.filled;
    object.strokeMm = rect.strokeWidth * kMmPerPoint;
    object.foreground = object.background = opaque(rect.color);
    // The shape covers the outline with the whole stroke.
    const double stroke = rect.strokeWidth;
    // The stroke is centred on the outline, so half of it sticks out on each side. A 100×50 pt
    // rectangle with a 2 pt stroke is placed 1 pt up and left and spans 102×52 pt.
    placeObject(object, rect.x - stroke / 2, rect.y - stroke / 2,
                QSizeF((rect.width + stroke) * kMmPerPoint, (rect.height + stroke) * kMmPerPoint), 0);
    return true;
}

} // namespace

// Rejects a non-finite position or angle, and a size that is not positive (NaN included) or
// exceeds twice the longer page side; on a 595×842 pt page that limit is 1684. The four corners
// are then turned about (x, y) by the angle, and their bounding box must overlap the page.
bool geometryValid(double x, double y, double width, double height, double pageWidth, double pageHeight,
                   double angle)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || !(width > 0) || !(height > 0))
        return false;
    const double limit = 2 * std::max(pageWidth, pageHeight);
    if (width > limit || height > limit)
        return false;
    const double theta = etkNormalizedAngle(angle) * std::numbers::pi / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    double minX = x, maxX = x, minY = y, maxY = y;
    for (const double u : {0.0, width}) {
        for (const double v : {0.0, height}) {
            const double px = x + u * c - v * s;
            const double py = y + u * s + v * c;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    // The comparisons are strict, so a box that only touches a page edge or corner fails.
    return minX < pageWidth && minY < pageHeight && maxX > 0 && maxY > 0;
}

void placeObject(EtkObject& object, double x, double y, const QSizeF& sizeMm, double angle)
{
    const double a = etkNormalizedAngle(angle);
    // Splits the angle into the nearest quarter turn and a remainder. For 100°, q = lround(1.11) =
    // 1, the turn is ((-1 % 4) + 4) % 4 × 90 = 270, and angleDeg gets the normalised 10°.
    const long q = std::lround(a / 90);
    const int turn = int(((-q) % 4 + 4) % 4) * 90;
    object.rotation = object.layoutRotation = turn;
    object.angleDeg = etkNormalizedAngle(a - 90.0 * double(q));
    object.storedWidth = sizeMm.width();
    object.storedHeight = sizeMm.height();
    double left = x * kMmPerPoint;
    double top = y * kMmPerPoint;
    const double w = sizeMm.width();
    const double h = sizeMm.height();
    // (x, y) is the corner where reading starts. For each quarter turn, the object's top-left is
    // moved so that this corner stays put, and the sides swap on 90 and 270. A 30×5 mm text at
    // (10, 50) mm with turn 90 becomes an object at (10, 20) sized 5×30.
    QSizeF box(w, h);
    if (turn == 90) {
        top -= w;
        box = QSizeF(h, w);
    } else if (turn == 180) {
        left -= w;
        top -= h;
    } else if (turn == 270) {
        left -= h;
        box = QSizeF(h, w);
    }
    object.x = left;
    object.y = top;
    object.width = box.width();
    object.height = box.height();
}

int layoutObjects(EtkDocument& document, const PdfPage& page, const std::vector<PdfBarcode>& barcodes)
{
    std::vector<Entry> entries;
    entries.reserve(page.rects.size() + page.texts.size() + barcodes.size());
    for (size_t i = 0; i < page.rects.size(); ++i)
        entries.push_back({page.rects[i].order, ObjectKind::Shape, i});
    for (size_t i = 0; i < page.texts.size(); ++i)
        entries.push_back({page.texts[i].order, ObjectKind::Text, i});
    for (size_t i = 0; i < barcodes.size(); ++i)
        entries.push_back({barcodes[i].order, ObjectKind::Barcode, i});
    // The stable sort keeps ties in insertion order: rectangles first, then texts, then barcodes,
    // each in its own list order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    // Starting from the page's own skipped count makes the result the total of everything not
    // taken over.
    int count = page.skipped;
    int texts = 0, codes = 0, shapes = 0;
    QList<EtkObject> placed;
    for (const Entry& entry : entries) {
        int& kindCount = entry.kind == ObjectKind::Text ? texts : entry.kind == ObjectKind::Barcode ? codes : shapes;
        EtkObject object;
        bool ok = false;
        // Once a kind holds 99 placed objects, or all kinds together hold 199, every later record
        // is counted as skipped without being checked.
        if (kindCount < kMaxPerKind && placed.size() < kMaxObjects) {
            if (entry.kind == ObjectKind::Text)
                ok = placeText(object, page.texts[entry.index], page);
            else if (entry.kind == ObjectKind::Barcode)
                ok = placeBarcode(object, barcodes[entry.index], page);
            else
                ok = placeRect(object, page.rects[entry.index], page);
        }
        if (!ok) {
            ++count;
            continue;
        }
        placed.append(std::move(object));
        ++kindCount;
    }
    // Throws before the document is touched, so its earlier objects stay in place.
    if (placed.isEmpty())
        raise(tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte. Wählen Sie die Grafikvariante."));
    // Reversing puts the highest drawing order first, the order the document's object list
    // expects.
    std::reverse(placed.begin(), placed.end());
    document.objects = std::move(placed);
    // The layout is updated only after the objects have been replaced in one step.
    updateEtkLayout(document);
    return count;
}

} // namespace marvolect
