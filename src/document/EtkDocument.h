#pragma once
// The label model: one label (EtkDocument) with its objects (EtkObject) and
// their companion records. Plain values; copies share only the read-only
// source records an object was read from.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

namespace marvolect {

enum class ObjectKind : qint32 {
    Text = 0,     // T
    Barcode = 1,  // B
    Graphic = 2,  // G
    Shape = 3,    // O
    Frame = 4,    // F (formatting frame)
};

// A link to (part of) another text or barcode: 'T' or 'B' and its per-kind
// number; letter 0 = empty slot. `from` counts from 1.
struct EtkCopyField
{
    char letter = 0;
    qint32 number = 0;
    qint32 from = 0;
    qint32 count = 0;

    bool operator==(const EtkCopyField&) const = default;
};

// Another text or barcode (letter 'T' or 'B' with its number) or, with
// letter 0 and a field name, a column of the current database record.
struct EtkValueReference
{
    char letter = 0;
    qint32 number = 0;
    QString field;

    bool operator==(const EtkValueReference&) const = default;
};

struct EtkCondition
{
    EtkValueReference source;
    QString op; // "equals", "notEquals", "contains", "empty", "notEmpty"
    QString value;

    bool operator==(const EtkCondition&) const = default;
};

struct EtkDateFormat
{
    QString mask;
    qint32 days = 0;
    qint32 months = 0;
    qint32 years = 0;

    bool operator==(const EtkDateFormat&) const = default;
};

struct EtkInputRules
{
    QString prompt;
    QString chars = QStringLiteral("any"); // "any", "digits", "letters", "alnum", "custom"
    QString custom;
    qint32 minLength = 0;
    qint32 maxLength = 0;
    bool fixedLength = false;
    QString minimum;
    QString maximum;
    QStringList choices;
    QString prefix;
    QString suffix;
    QString pad;
    bool padLeft = true;

    bool operator==(const EtkInputRules&) const = default;
};

// The serial counter of data mode 1.
struct EtkCounter
{
    qint32 counterLength = 0; // counted digits, 0 = the whole text
    qint32 counterStart = 1;  // first counted character, from 1
    qint32 counterStep = 1;
    qint32 counterRepeat = 1; // labels per increment
    bool counterGlobal = false;

    bool operator==(const EtkCounter&) const = default;
};

// Character height limits of a text fitted into its box or frame.
struct EtkFitLimits
{
    double minMm = 0;
    double maxMm = 0; // 0 = no limit
    bool overflowError = false;

    bool operator==(const EtkFitLimits&) const = default;
};

// The variable image of a graphic.
struct EtkImageSource
{
    EtkValueReference source;
    bool base64 = false; // the value is Base64 image data, else a file path

    bool operator==(const EtkImageSource&) const = default;
};

struct EtkSourceRecord;

// The file record an object was read from, shared between copies and
// compared by value: two objects read separately from the same bytes are
// equal, as the print write-back needs.
struct EtkSourceRef : std::shared_ptr<const EtkSourceRecord>
{
    using std::shared_ptr<const EtkSourceRecord>::shared_ptr;
    EtkSourceRef(std::shared_ptr<const EtkSourceRecord> record)
        : std::shared_ptr<const EtkSourceRecord>(std::move(record))
    {
    }
    friend bool operator==(const EtkSourceRef& a, const EtkSourceRef& b);
};

// One label object. Lengths in mm, page coordinates (x right, y down).
// (x, y, width, height) is the box after the quarter turn `rotation`
// (counterclockwise as seen), before the free angle `angleDeg` (clockwise).
struct EtkObject
{
    ObjectKind kind = ObjectKind::Text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double storedWidth = -1;  // own extent before the quarter turn; -1 = unknown
    double storedHeight = -1;
    QString label;
    QString text;
    QString fontFamily;
    QColor foreground = QColor(Qt::black);
    QColor background = QColor(Qt::white);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool filled = false;
    bool printVisible = true;
    bool repeatOnSheet = false;
    qint32 rotation = 0; // 0, 90, 180, 270
    qint32 alignment = 0;
    qint32 shapeType = 0;        // 0 rectangle, 1 line, 2 oval
    qint32 shapeFillPattern = 0; // 0..6
    double strokeMm = 0;
    double textHeightMm = 0;
    double textWidthPercent = 100;
    qint32 textLineSpacingPercent = 0;
    qint32 textFontWeight = 0;
    bool textHeightFit = false;
    qint32 textFitMode = -1; // -1 free text, 0..4 fitted like the frame modes
    double textOffsetMm = 0;
    QByteArray imageData;
    qint32 imageScaling = 0; // 0 stretch, 1 fit, 2 crop
    qint32 imageOptions = 0; // bit 0 mirror x, bit 1 mirror y, bit 2 white background
    qint32 barcodeType = 0;
    qint32 barcodeDisplay = 0; // 0 none, 1 above, 2 below
    qint32 barcodeTextAlign = 0;
    qint32 barcodeTextWidthMode = 0;
    qint32 barcodeTextSpacing = 0; // 1/100 mm
    qint32 barcodeRenderingMode = 1;
    bool barcodeCheckDigit = false;
    double barcodeTextHeightMm = 0;
    qint32 dataMode = 0; // 0 fixed .. 7 global variable
    QString databaseField;
    QString name;
    bool global = false;
    qint32 dateMode = 0;
    qint32 dateOffset = 0;
    qint32 numberFormat = 0;
    QString numberMask;
    // Slot 0 kept from the file, 1..10 data takeover rows, 11 "other field".
    std::array<EtkCopyField, 12> copyFields{};
    std::optional<EtkCounter> counter;
    qint32 frameIndex = 0;     // number of the frame bound to, 0 = none
    qint32 frameAlignment = 0; // 0 centred, 1 left, 2 right, 3 full width, 4 filled
    QRectF framePlacement;     // fractions of the inner area; used when w, h > 0
    double frameOffsetMm = 0;
    qint32 frameNumber = 0; // a formatting frame's own number
    qint32 number = 0;      // per-kind number of a text or barcode
    qint32 layoutRotation = 0; // the quarter turn savedBounds refers to
    std::optional<QRectF> savedBounds;
    EtkSourceRef source;
    std::optional<EtkInputRules> inputRules;
    std::optional<EtkDateFormat> dateFormat;
    std::optional<EtkFitLimits> fit;
    std::optional<EtkCondition> condition;
    std::optional<EtkImageSource> imageSource;
    qint32 ecc = 0;
    qint32 eci = 0;
    bool mod43 = false;
    bool bearer = false;
    qint32 strokeStyle = 0; // 0 solid, 1 dashed, 2 dotted, 3 none
    double cornerRadiusMm = 0;
    qint32 fillOpacity = 100;
    qint32 lineDirection = 0;
    double angleDeg = 0;
    bool inverse = false;
    bool locked = false;
    qint32 group = 0;
    qint32 inputOrder = 0;
    QJsonObject extraKeys;
    bool conditionHidden = false; // run time only, never stored
    // Run time only: record binding wrote a number into `text` (its digits
    // group no thousands).
    bool boundNumber = false;

    bool operator==(const EtkObject&) const = default;
};

// The file record an object was read from; made once by the reader and
// never changed, shared by every copy of the object.
struct EtkSourceRecord
{
    EtkObject object;          // the object exactly as read
    QByteArray fontBlock;      // 96 bytes
    QByteArray copyBlock;      // 192 bytes
    QByteArray assignmentBlock; // 32 bytes
    QByteArray bodyBlock;      // 176 (texts, shapes), 200 (barcodes), 96 (graphics)
    QString keptText;
    quint32 keptWord = 0;

    bool operator==(const EtkSourceRecord&) const = default;
};

struct EtkDatabaseSettings
{
    bool active = false;
    QString driver;
    QString fileName;
    QString query;
    QString visibleFields; // names each followed by CR LF
    QString keptText;
    QString server;
    qint32 port = 0;
    QString user;
    QString password; // never written to a label file
    QString charset;
    bool sqliteReadOnly = true;
    bool sqliteWal = false;
    bool foreignKeys = true;
    qint32 busyTimeout = 5000; // ms
    qint32 loginTimeout = 5;   // s

    bool operator==(const EtkDatabaseSettings&) const = default;
};

struct EtkPrintSettings
{
    qint32 databasePrintMode = 0;
    bool automaticDatabasePrint = false;
    QString quantityField;
    QString firstRecord;
    QString recordCount;
    QString linkedLabels;

    bool operator==(const EtkPrintSettings&) const = default;
};

struct EtkLabelPrinterSettings
{
    bool inLabel = false;
    QString printer;
    QByteArray devmode;
    QHash<QString, QString> cups;

    bool operator==(const EtkLabelPrinterSettings&) const = default;
};

// One label. A default-constructed document is what a reader starts from
// (sizes and gaps -1 until the file sets them); newEtkDocument() is a new label.
struct EtkDocument
{
    qint32 version = 0;
    bool legacy = false;
    double labelWidth = -1;
    double labelHeight = -1;
    double pageWidth = -1;
    double pageHeight = -1;
    qint32 rotation = 0; // page rotation 0, 90, 180, 270
    qint32 columns = 1;
    qint32 rows = 1;
    double firstX = 0;
    double firstY = 0;
    double spacingX = -1;
    double spacingY = -1;
    double marginRight = 0;
    double marginBottom = 0;
    double cornerRadius = 0;
    bool autoPageSize = false;
    qint32 paperId = 0;
    QString formatName;
    QString formatNotes;
    QString printerName;
    QString printerDetail1;
    QString printerDetail2;
    EtkDatabaseSettings database;
    std::optional<EtkPrintSettings> printSettings;
    QList<EtkObject> objects; // drawing order, first entry on top
    QStringList warnings;     // distinct texts, in order of appearance
    EtkLabelPrinterSettings printerSettings;
    QByteArray background;
    qint32 backgroundFit = 1; // 0 own size, 1 fitted, 2 stretched
    bool backgroundPrint = false;
    qint32 sheetCorner = 0;
    qint32 sheetDirection = 1; // 0 row by row, 1 column by column
    bool customPaper = false;
    QJsonObject extension;
    QJsonObject labelExtension;
    qint32 resolution = 96;
    QByteArray rawFormat;
    QByteArray rawOrderExtra;
    QByteArray rawDatabaseRecord;
    QList<EtkObject> outsideObjects; // in the file but not in its drawing order
    qint32 lastTextNumber = 0;
    qint32 lastBarcodeNumber = 0;

    bool operator==(const EtkDocument&) const = default;
};

// Objects in the drawing order, and of one kind across both lists.
constexpr int etkMaxObjects = 199;
constexpr int etkMaxObjectsPerKind = 99;

// A new label: version 16, 100 x 60 mm, no gaps, empty print settings.
EtkDocument newEtkDocument();

// Adds a warning unless the same text (case-sensitive) is already there.
void addEtkWarning(EtkDocument& document, const QString& warning);

// The text ('T') or barcode ('B') a copy link points to, searched in the
// drawing order and then outside it; null when there is none.
const EtkObject* etkCopySource(const EtkDocument& document, const EtkCopyField& link);

// Clears the copy links of slots 1..11 whose source is gone; true when the
// object's data mode had to fall back to fixed input.
bool detachMissingEtkCopySources(const EtkDocument& document, EtkObject& object);

} // namespace marvolect
