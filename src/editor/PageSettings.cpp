// The page-settings map of a label and its validated update: label and page
// sizes, the grid of labels on the sheet, paper, printer and the settings
// carried for it, background image, print settings, and turning the sheet
// with every object on it.

#include "editor/PageSettings.h"

#include "document/EtkGeometry.h"
#include "editor/EditorGeometry.h"
#include "editor/MapReaders.h"
#include "language/Translation.h"
#include "print/PrinterSettings.h"

#include <cmath>

namespace marvolect {

namespace {

// The upper bound for every length readGrid accepts and for the page size fitPageToGrid computes;
// it is the 1250 named in that function's error message.
constexpr double kLargestLength = 1250;
// Longer format names and notes are cut to these character counts by left() rather than refused.
constexpr qsizetype kFormatNameLimit = 255;
constexpr qsizetype kFormatNotesLimit = 32767;
// A page this much wider or higher is another paper.
constexpr double kPaperTolerance = 0.0005;
// How close a driver paper must come to the page to count as the same size.
constexpr double kCustomPaperTolerance = 0.05;
// The upper bound for both firstRecord and recordCount in readPrintSettings.
constexpr int kLargestRecord = 1000000;
// The upper bound for the fixed copy count typed in database print mode 1.
constexpr int kLargestQuantity = 10000;

// The working values of the grid before they are written back.
struct Grid
{
    // The lengths mirror the document's fields; rotation is the one read from the map, so it can
    // differ from the document's current rotation until the sheet is turned.
    double labelWidth, labelHeight, pageWidth, pageHeight, firstX, firstY, spacingX, spacingY, marginRight,
        marginBottom, cornerRadius;
    int columns, rows, rotation;
};

// Starting from the document's values means a key that readGrid does not change keeps its current
// value, and a failed read touches only this copy.
Grid gridOf(const EtkDocument& d)
{
    return {d.labelWidth, d.labelHeight, d.pageWidth, d.pageHeight, d.firstX,  d.firstY, d.spacingX,
            d.spacingY,   d.marginRight, d.marginBottom, d.cornerRadius, d.columns, d.rows, d.rotation};
}

// The && chain stops at the first key that fails, so later fields keep their earlier values. Sizes
// must be at least 0.1, offsets, spacings, margins and the corner radius at least 0, and columns
// and rows must lie between 1 and 99.
bool readGrid(const QVariantMap& map, Grid& g)
{
    const auto length = [&](const char* key, double& value, double minimum) {
        return readNumber(map, QLatin1String(key), value, minimum, kLargestLength);
    };
    return length("labelWidth", g.labelWidth, 0.1) && length("labelHeight", g.labelHeight, 0.1)
        && length("pageWidth", g.pageWidth, 0.1) && length("pageHeight", g.pageHeight, 0.1)
        && length("firstX", g.firstX, 0) && length("firstY", g.firstY, 0) && length("spacingX", g.spacingX, 0)
        && length("spacingY", g.spacingY, 0) && length("marginRight", g.marginRight, 0)
        && length("marginBottom", g.marginBottom, 0) && length("cornerRadius", g.cornerRadius, 0)
        && readNumber(map, QStringLiteral("columns"), g.columns, 1, 99)
        && readNumber(map, QStringLiteral("rows"), g.rows, 1, 99) && readRotation(map, g.rotation);
}

// Only the eleven lengths are written back. The caller sets columns and rows itself, and the
// rotation reaches the document later through rotatePageLayout, after the objects have been
// turned.
void writeGrid(EtkDocument& d, const Grid& g)
{
    d.labelWidth = g.labelWidth;
    d.labelHeight = g.labelHeight;
    d.pageWidth = g.pageWidth;
    d.pageHeight = g.pageHeight;
    d.firstX = g.firstX;
    d.firstY = g.firstY;
    d.spacingX = g.spacingX;
    d.spacingY = g.spacingY;
    d.marginRight = g.marginRight;
    d.marginBottom = g.marginBottom;
    d.cornerRadius = g.cornerRadius;
}

// A paper matches in either orientation when both sides lie within 0.05. For example, a 210.03 x
// 297 page matches a 297 x 210 paper through the swapped test. An empty list never matches.
bool matchesPaper(const QList<PrinterPaper>& papers, double width, double height)
{
    const auto near = [](double a, double b) { return std::abs(a - b) <= kCustomPaperTolerance; };
    for (const PrinterPaper& paper : papers) {
        if ((near(paper.width, width) && near(paper.height, height))
            || (near(paper.width, height) && near(paper.height, width)))
            return true;
    }
    return false;
}

// Rebuilds the stored print settings from a map that names the database print mode.
bool readPrintSettings(EtkDocument& d, const QVariantMap& map, QString& error)
{
    // Starting from the stored settings, or the defaults when none are stored, keeps fields this
    // function does not read, such as linkedLabels.
    EtkPrintSettings print = d.printSettings.value_or(EtkPrintSettings());
    int mode = 0, first = 1, count = 0;
    // The mode must lie in 0..3, the first record in 1..1000000 and the count in 0..1000000.
    if (!readNumber(map, QStringLiteral("databasePrintMode"), mode, 0, 3)
        || !readNumber(map, QStringLiteral("firstRecord"), first, 1, kLargestRecord)
        || !readNumber(map, QStringLiteral("recordCount"), count, 0, kLargestRecord)) {
        error = tx("Der Datensatzbereich ist ungültig.");
        return false;
    }
    // In mode 1 this text is a typed copy count, and in mode 2 it is a field name; modes 0 and 3
    // accept any text, even empty.
    const QString quantity = map.value(QStringLiteral("quantityField")).toString().trimmed();
    if (mode == 1) {
        bool ok = false;
        // Trimming has already removed outer spaces, so "250" passes, while "1.000" or "abc" fails
        // to parse and is refused.
        const int copies = quantity.toInt(&ok, 10);
        if (!ok || copies < 0 || copies > kLargestQuantity) {
            error = tx("Bitte eine Druckmenge zwischen 0 und 10.000 angeben.");
            return false;
        }
    } else if (mode == 2 && quantity.isEmpty()) {
        error = tx("Bitte ein Datenbankfeld für die Druckmenge auswählen.");
        return false;
    }
    print.databasePrintMode = mode;
    print.firstRecord = QString::number(first);
    // A count of 0 is stored as an empty string; a count of 25 is stored as "25".
    print.recordCount = count == 0 ? QString() : QString::number(count);
    print.quantityField = quantity;
    readFlag(map, QStringLiteral("automaticDatabasePrint"), print.automaticDatabasePrint);
    d.printSettings = print;
    return true;
}

// The page follows from the grid; the first label keeps its distance from
// the edge the grid starts at.
bool fitPageToGrid(Grid& g, int rotation, QString& error)
{
    // The rotation picks the corner the grid grows from: top-left at 0, bottom-left at 90,
    // bottom-right at 180 and top-right at 270.
    const bool fromRight = rotation == 180 || rotation == 270;
    const bool fromBottom = rotation == 90 || rotation == 180;
    // sx is the gap between the first label and its anchor edge. With page width 100, firstX 10,
    // label width 30 and rotation 180, it is 100 - 10 - 30 = 60.
    const double sx = fromRight ? g.pageWidth - g.firstX - g.labelWidth : g.firstX;
    const double sy = fromBottom ? g.pageHeight - g.firstY - g.labelHeight : g.firstY;
    // Each size is the labels plus the gaps between them, the start gap and the far margin. Three
    // columns of 30 with spacing 5, sx 10 and a right margin of 10 give 10 + 2*5 + 90 + 10 = 120.
    const double width = (g.columns - 1) * g.spacingX + g.columns * g.labelWidth + sx + g.marginRight;
    const double height = (g.rows - 1) * g.spacingY + g.rows * g.labelHeight + sy + g.marginBottom;
    // The negated comparison also refuses a NaN result.
    if (!(width <= kLargestLength) || !(height <= kLargestLength)) {
        error = tx("Die berechnete Seite ist größer als 1250 mm.");
        return false;
    }
    g.pageWidth = width;
    g.pageHeight = height;
    // firstX and firstY are re-derived inside the new page so the gap to the anchor edge stays as
    // it was. With the page now 120 wide, sx 60 and rotation 180, firstX becomes 120 - 60 - 30 =
    // 30.
    g.firstX = fromRight ? width - sx - g.labelWidth : sx;
    g.firstY = fromBottom ? height - sy - g.labelHeight : sy;
    return true;
}

bool gridFitsPage(const EtkDocument& d)
{
    // The bounding box of the first and last labels, one pitch step apart per column and row,
    // covers the whole grid.
    const QPointF pitch = labelGridPitch(d);
    const QRectF first(d.firstX, d.firstY, d.labelWidth, d.labelHeight);
    const QRectF last = first.translated((d.columns - 1) * pitch.x(), (d.rows - 1) * pitch.y());
    const QRectF grid = first | last;
    // The 1e-6 slack lets a grid that fills the page exactly pass despite floating-point rounding.
    const double e = 0.000001;
    return QRectF(0, 0, d.pageWidth, d.pageHeight).adjusted(-e, -e, e, e).contains(grid);
}

// The saved bounds move by the same offset, so they stay aligned with the position.
void moveObject(EtkObject& object, const QPointF& offset)
{
    object.x += offset.x();
    object.y += offset.y();
    if (object.savedBounds)
        object.savedBounds = object.savedBounds->translated(offset);
}

// Adding 360 before the second modulo keeps the result in 0..359 even though C++ % can return a
// negative value. From 270 to 90: -180 becomes 180. From 90 to 0: -90 becomes 270.
int turnBetween(int from, int to)
{
    return ((to - from) % 360 + 360) % 360;
}

} // namespace

QVariantMap pageProperties(const EtkDocument& d)
{
    // repeatsOnSheet is true as soon as one print-visible object repeats on the sheet.
    bool repeats = false;
    for (const EtkObject& object : d.objects)
        repeats = repeats || (object.printVisible && object.repeatOnSheet);
    // Only the presence of a background is reported, never its bytes.
    return {
        {QStringLiteral("labelWidth"), d.labelWidth},
        {QStringLiteral("labelHeight"), d.labelHeight},
        {QStringLiteral("pageWidth"), d.pageWidth},
        {QStringLiteral("pageHeight"), d.pageHeight},
        {QStringLiteral("firstX"), d.firstX},
        {QStringLiteral("firstY"), d.firstY},
        {QStringLiteral("columns"), d.columns},
        {QStringLiteral("rows"), d.rows},
        {QStringLiteral("spacingX"), d.spacingX},
        {QStringLiteral("spacingY"), d.spacingY},
        {QStringLiteral("marginRight"), d.marginRight},
        {QStringLiteral("marginBottom"), d.marginBottom},
        {QStringLiteral("cornerRadius"), d.cornerRadius},
        {QStringLiteral("autoPageSize"), d.autoPageSize},
        {QStringLiteral("paperId"), d.paperId},
        {QStringLiteral("customPaper"), d.customPaper},
        {QStringLiteral("formatName"), d.formatName},
        {QStringLiteral("formatNotes"), d.formatNotes},
        {QStringLiteral("printerName"), d.printerName},
        {QStringLiteral("rotation"), d.rotation},
        {QStringLiteral("sheetCorner"), d.sheetCorner},
        {QStringLiteral("sheetDirection"), d.sheetDirection},
        {QStringLiteral("hasBackground"), !d.background.isEmpty()},
        {QStringLiteral("backgroundFit"), d.backgroundFit},
        {QStringLiteral("backgroundPrint"), d.backgroundPrint},
        {QStringLiteral("printerSettingsInLabel"), d.printerSettings.inLabel},
        {QStringLiteral("printerSettingsPrinter"), d.printerSettings.printer},
        {QStringLiteral("repeatsOnSheet"), repeats},
    };
}

QVariantMap printProperties(const EtkDocument& d)
{
    // A document without stored print settings reports the default values.
    const EtkPrintSettings print = d.printSettings.value_or(EtkPrintSettings());
    return {
        {QStringLiteral("firstRecord"), print.firstRecord},
        {QStringLiteral("recordCount"), print.recordCount},
        {QStringLiteral("linkedLabels"), print.linkedLabels},
        {QStringLiteral("databasePrintMode"), print.databasePrintMode},
        {QStringLiteral("quantityField"), print.quantityField},
        {QStringLiteral("automaticDatabasePrint"), print.automaticDatabasePrint},
        {QStringLiteral("printerName"), d.printerName},
    };
}

void rotatePageLayout(EtkDocument& d, int rotation, const QTransform& pageTurn)
{
    // The first label's new top-left is the top-left of its turned rectangle. pageTurn must
    // therefore be built on the page size from before the swap below.
    const int turn = turnBetween(d.rotation, rotation);
    const QPointF first = pageTurn.mapRect(QRectF(d.firstX, d.firstY, d.labelWidth, d.labelHeight)).topLeft();
    d.firstX = first.x();
    d.firstY = first.y();
    // A quarter turn exchanges the sheet's axes, so each width/height pair is swapped along with
    // columns and rows; a half turn keeps them.
    if (turn == 90 || turn == 270) {
        std::swap(d.labelWidth, d.labelHeight);
        std::swap(d.pageWidth, d.pageHeight);
        std::swap(d.spacingX, d.spacingY);
        std::swap(d.marginRight, d.marginBottom);
        std::swap(d.columns, d.rows);
    }
    d.rotation = rotation;
}

QString pagePrinterName(const EtkDocument& document, const QVariantMap& map)
{
    const auto it = map.constFind(QStringLiteral("printerName"));
    // A present key wins even when its text is empty, which clears the printer name.
    return it == map.constEnd() ? document.printerName : it->toString();
}

bool updatePageSettings(EtkDocument& d, const QVariantMap& map, const PagePrinter& printer,
                        const BackgroundReader& readBackground, QString& error)
{
    // The grid is read into a copy and written to the document only after the other settings have
    // been read.
    Grid g = gridOf(d);
    if (!readGrid(map, g)) {
        error = tx("Die Etikettenaufteilung muss vollständig auf die Seite passen.");
        return false;
    }
    readFlag(map, QStringLiteral("autoPageSize"), d.autoPageSize);
    if (!readNumber(map, QStringLiteral("sheetCorner"), d.sheetCorner, 0, 3)
        || !readNumber(map, QStringLiteral("sheetDirection"), d.sheetDirection, 0, 1)
        || !readNumber(map, QStringLiteral("backgroundFit"), d.backgroundFit, 0, 2)) {
        error = tx("Startecke, Richtung oder Hintergrundbild ist ungültig.");
        return false;
    }
    readFlag(map, QStringLiteral("backgroundPrint"), d.backgroundPrint);

    // Without the key, the background stays. An empty URL clears it. Any other URL replaces it
    // only when a reader exists and succeeds.
    if (map.contains(QStringLiteral("background"))) {
        const QUrl source = map.value(QStringLiteral("background")).toUrl();
        if (source.isEmpty()) {
            d.background.clear();
        } else {
            QByteArray image;
            if (!readBackground || !readBackground(source, image, error))
                return false;
            d.background = image;
        }
    }

    // An explicit paperId is taken as given. Otherwise the id drops to 0 once either page side
    // changes by more than 0.0005: 210 to 210.001 resets it, while 210 to 210.0004 keeps it.
    if (map.contains(QStringLiteral("paperId"))) {
        if (!readNumber(map, QStringLiteral("paperId"), d.paperId, 0, 2147483647)) {
            error = tx("Das Papierformat ist ungültig.");
            return false;
        }
    } else if (std::abs(g.pageWidth - d.pageWidth) > kPaperTolerance
               || std::abs(g.pageHeight - d.pageHeight) > kPaperTolerance) {
        d.paperId = 0;
    }
    // An automatic page size never keeps a paper id.
    if (d.autoPageSize)
        d.paperId = 0;

    if (map.contains(QStringLiteral("formatName")))
        d.formatName = map.value(QStringLiteral("formatName")).toString().left(kFormatNameLimit);
    if (map.contains(QStringLiteral("formatNotes")))
        d.formatNotes = map.value(QStringLiteral("formatNotes")).toString().left(kFormatNotesLimit);
    const QString printerName = pagePrinterName(d, map);
    // A change of printer clears both printerDetail fields.
    if (printerName != d.printerName) {
        d.printerName = printerName;
        d.printerDetail1.clear();
        d.printerDetail2.clear();
    }

    readFlag(map, QStringLiteral("customPaper"), d.customPaper);
    // Custom paper stays on only when it is asked for, the page is not automatic, no paper id is
    // set, and the printer offers a paper of the newly read page size.
    d.customPaper = d.customPaper && !d.autoPageSize && d.paperId == 0
        && matchesPaper(printer.papers, g.pageWidth, g.pageHeight);

    // When the key is present, the whole carried struct is replaced. False leaves a default
    // struct; true copies the printer's name and splits its driver settings.
    if (map.contains(QStringLiteral("printerSettingsInLabel"))) {
        EtkLabelPrinterSettings carried;
        if (map.value(QStringLiteral("printerSettingsInLabel")).toBool()) {
            carried.inLabel = true;
            carried.printer = printer.name;
            splitPrinterSettings(printer.settings, carried.devmode, carried.cups);
        }
        d.printerSettings = carried;
    }

    // The print settings are read only when the map names a print mode.
    if (map.contains(QStringLiteral("databasePrintMode")) && !readPrintSettings(d, map, error))
        return false;
    if (map.contains(QStringLiteral("linkedLabels"))) {
        // Linked labels alone are enough to create stored print settings.
        if (!d.printSettings)
            d.printSettings = EtkPrintSettings();
        d.printSettings->linkedLabels = map.value(QStringLiteral("linkedLabels")).toString().trimmed();
    }

    // The grid is fitted in the current orientation, before the turn below. It is fitted only when
    // this map sets the automatic page size, not merely when the document already has it.
    if (d.autoPageSize && map.contains(QStringLiteral("autoPageSize")) && !fitPageToGrid(g, d.rotation, error))
        return false;

    // The offset must be taken before writeGrid overwrites the old first position. Every object
    // then follows the first label: moving firstX from 10 to 12 shifts each object 2 to the right.
    const QPointF offset(g.firstX - d.firstX, g.firstY - d.firstY);
    writeGrid(d, g);
    d.columns = g.columns;
    d.rows = g.rows;
    // The new grid is checked in the current orientation, before any turn.
    if (!gridFitsPage(d)) {
        error = tx("Die Etikettenaufteilung muss vollständig auf die Seite passen.");
        return false;
    }

    const int turn = turnBetween(d.rotation, g.rotation);
    // Both transforms are built before rotatePageLayout swaps the page sides, so they map the
    // unturned page and the unit square.
    const QTransform pageTurn = rotationTransform(QRectF(0, 0, d.pageWidth, d.pageHeight), turn);
    const QTransform placementTurn = rotationTransform(QRectF(0, 0, 1, 1), turn);
    // Objects outside the label are moved and turned in the same way as those on it.
    for (QList<EtkObject>* list : {&d.objects, &d.outsideObjects}) {
        for (EtkObject& object : *list) {
            // The move comes first because the offset is measured in the unturned coordinates.
            moveObject(object, offset);
            rotateObjectGeometry(object, turn, pageTurn, placementTurn);
        }
    }
    // rotatePageLayout runs last: it needs d.rotation still at its old value to find the same
    // turn, and pageTurn built on the unswapped page.
    rotatePageLayout(d, g.rotation, pageTurn);
    return true;
}

} // namespace marvolect
