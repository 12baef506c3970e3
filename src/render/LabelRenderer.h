#pragma once
// Prepares one resolved label document and paints it in millimetres on any
// painter: labels of a printed page, the whole turned page and the editor
// canvas.

#include "document/EtkDocument.h"
#include "render/LabelText.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace marvolect {

class LabelRenderer
{
public:
    // One human-readable text line of a barcode.
    struct Caption
    {
        QString text;
        double x = 0;          // mm: centre, or right end when rightAligned
        double y = 0;          // mm: top of the line
        double width = 0;      // mm available to the line
        bool rightAligned = false;
        double cellWidth = 0;  // mm: > 0 sets the characters one by one in cells
        // Measured when prepared, in 1/64 mm, so that painting shapes the
        // text only once: the font's ascent and height, the line's advance
        // (in cells that of a "0") and in cells each character's.
        double ascent = 0;
        double height = 0;
        double advance = 0;
        QList<double> advances;
    };

    // Per-object prepared data, same index as the document's object list.
    struct Artwork
    {
        QImage image;            // graphics: the decoded picture
        bool lossless = false;   // graphics: into a PDF without loss (LabelPicture)
        QPainterPath bars;       // barcodes with other shapes: modules in mm in the object's own box
        QList<QRectF> barRects;  // barcodes made only of rectangles: the modules one by one, no path
        // Every module of a barcode as one path.
        QPainterPath modules() const;
        QRectF symbolArea;       // barcodes: the symbol's area, painted white first
        QList<Caption> captions; // barcodes: human-readable lines
        double captionSizeMm = 0;
        double moduleMm = 0;
        // texts: the font and lines fitted to the box; painting draws these
        // and never fits again (a long text takes long to lay out)
        FittedText text;
        bool textFitted = false;
    };

    enum Preparation : int {
        Print = 0,       // printing, exports, validation: the first error fails
        Editor = 1,      // editor display: unplayable metafiles only warn
        EditorRetry = 2, // as Editor, and barcodes that fail to encode only warn
        // As Print, but keeps no artwork: a print job holds thousands of
        // labels and builds each one's artwork only for the page it paints.
        Check = 3,
    };

    enum PrintObjects : int {
        AllObjects = 0,
        RepeatedObjects = 1, // only objects with repeatOnSheet
        OtherObjects = 2,    // only objects without repeatOnSheet
    };

    // The editor's preview of a drag.
    struct EditorDrag
    {
        QList<QPointF> offsets; // mm per object index
        QSet<qint64> hidden;    // object indices left out
    };

    explicit LabelRenderer(EtkDocument document);
    ~LabelRenderer();
    LabelRenderer(const LabelRenderer&) = delete;
    LabelRenderer& operator=(const LabelRenderer&) = delete;

    bool prepare(QString& error, Preparation mode);
    // The pictures a preparation of `document` in `mode` decodes, decoded at
    // once on the free cores: a preparation while they are held finds them.
    static QList<QImage> decodePictures(const EtkDocument& document, Preparation mode);
    // Whether a preparation in `mode` draws the object's picture (decoding
    // it into the shared store); one it leaves out (a print leaves out
    // hidden objects) counts as drawn. With `decodeNow` false only a picture
    // decoded by now is judged, and one still to decode counts as drawn.
    static bool pictureDrawable(const EtkObject& object, Preparation mode, bool decodeNow = true);
    // Takes another resolved document in place of the constructor's; it
    // paints nothing until prepared.
    void setDocument(EtkDocument document)
    {
        m_document = std::move(document);
        m_texts.clear();
        m_pictures.clear();
        m_artwork.clear();
        m_painted = false;
    }
    // Prepared with its artwork, so that it paints (not by a Check).
    bool paintable() const { return m_painted; }
    // For the window: an editor preparation takes only pictures decoded by
    // now and leaves the others out, pending, rather than decode them (a
    // label of photos shows at once, its pictures once decoded).
    void setPicturesLater(bool later) { m_picturesLater = later; }
    // The last preparation left a picture out that is not decoded yet.
    bool picturesPending() const { return m_picturesPending; }
    // After preparing: when the objects differ from `source` only in their
    // texts and pictures, takes `source` in place of its own copy and keeps
    // the texts and the pictures of its own aside. A print holds thousands
    // of prepared labels, each of which would otherwise keep a copy of
    // every object.
    void shareObjects(const QList<EtkObject>& source);
    // The document as prepared, texts included.
    EtkDocument preparedDocument() const;
    // The pictures it holds of its own (a record's) where `source`, the
    // objects it was built from, has others, by object index. Taken out,
    // preparedDocument() shows `source`'s picture there until they are put
    // back: a print job keeps thousands of labels' pictures apart.
    QList<std::pair<qsizetype, QByteArray>> takeOwnPictures(const QList<EtkObject>& source);
    void putOwnPictures(const QList<std::pair<qsizetype, QByteArray>>& pictures);

    QSizeF sizeMm() const;
    int objectCount() const;
    QString objectText(qint64 index) const;
    QStringList warnings() const;

    void paintBackground(QPainter& painter) const;
    void paint(QPainter& painter, bool snapToDevice) const;
    QImage previewImage(double longestSidePx) const;
    void paintEditor(QPainter& painter, bool showFrames, const EditorDrag* drag) const;
    void paintEditorRepeated(QPainter& painter, const QPointF& offset) const;
    void paintLabel(QPainter& painter, const QPointF& origin, PrintObjects objects) const;

    // The first error an editor preparation let pass; exports refuse while set.
    const QString& firstError() const { return m_firstError; }
    // Printer raster (dpi) the editor imitates; 0 = none.
    void setRasterDpi(double dpi) { m_rasterDpi = dpi; }
    double rasterDpi() const { return m_rasterDpi; }

    // Exports (LabelExport.cpp): a vector PDF and a PNG preview of the page,
    // and a 300-dpi raster of the chosen objects in memory or as a graphic file.
    bool writePdf(const QString& path, QString& error) const;
    bool writePreview(const QString& path, QString& error) const;
    QImage graphicImage(const QList<int>& selection, bool selectionOnly, QString& error, QSizeF* sizeMm) const;
    bool writeGraphic(const QString& path, const QList<int>& selection, bool selectionOnly, QString& error) const;
    static QStringList graphicNameFilters();

    const EtkDocument& document() const { return m_document; }
    const QList<Artwork>& artwork() const { return m_artwork; }

private:
    void paintObjects(QPainter& painter, bool showFrames, bool editor, PrintObjects objects,
                      double rasterDpi, const EditorDrag* drag) const;
    // Barcode encoding and painting (LabelBarcode.cpp).
    bool prepareBarcode(const EtkObject& object, Artwork& artwork, QString& error);
    void paintBarcode(QPainter& painter, const EtkObject& object, const Artwork& artwork,
                      double rasterDpi) const;

    // clip: the text is to be clipped to its box, which the caller has not done.
    void paintText(QPainter& painter, const EtkObject& object, const Artwork& artwork, double w, double h,
                   bool clip) const;
    void paintGraphic(QPainter& painter, const EtkObject& object, const Artwork& artwork, double w,
                      double h) const;
    void addWarning(const QString& message);

    EtkDocument m_document;
    QStringList m_texts; // by object, while the objects are shared
    QList<std::pair<qsizetype, QByteArray>> m_pictures; // by object index, those not shared
    double m_rasterDpi = 0;
    QList<Artwork> m_artwork;
    QImage m_background;
    QString m_firstError;
    bool m_painted = false;
    bool m_picturesLater = false;
    bool m_picturesPending = false;
};

} // namespace marvolect
