#pragma once
// Views with a label installed, and the objects the editor tests put on it.

#include "../render/render_fixtures.h"
#include "testmain.h"

#include "editor/EditorSettings.h"
#include "editor/LabelView.h"

#include <cups/cups.h>

#include <memory>

namespace marvolect::testing {

inline EtkObject barcode(int type, const QString& content, double x, double y, double w, double h)
{
    EtkObject object = box(ObjectKind::Barcode, x, y, w, h);
    object.barcodeType = type;
    object.text = content;
    object.fontFamily = testFontFamily();
    return object;
}

// A text or barcode with its per-kind number.
inline EtkObject numbered(EtkObject object, int number)
{
    object.number = number;
    return object;
}

// The object inserted last.
inline const EtkObject& last(const LabelView& view)
{
    return view.document().objects.last();
}

// A page of the given size holding the objects.
inline EtkDocument withObjects(QList<EtkObject> objects, double width = 100, double height = 60)
{
    EtkDocument document = page(width, height);
    document.objects = std::move(objects);
    return document;
}

// A view of the given size with the document installed.
inline std::unique_ptr<LabelView> viewWith(const EtkDocument& document, QSizeF size = QSizeF(532, 332))
{
    auto view = std::make_unique<LabelView>();
    view->setSize(size);
    if (!view->setDocument(document, QUrl()))
        qWarning("setDocument failed: %s", qPrintable(view->status()));
    return view;
}

// The document after one step of `edit`, committed with the given selection.
template <typename Edit>
bool commitEdit(LabelView& view, Edit edit, QList<int> selection = {})
{
    EtkDocument document = view.document();
    edit(document);
    return view.commit(std::move(document), std::move(selection));
}

// The item painted onto white, as the scene graph would show it.
inline QImage painted(LabelView& view)
{
    QImage image(qRound(view.width()), qRound(view.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.paint(&painter);
    return image;
}

// Keeps a picture for a person to look at when MARVOLECT_EDITOR_SHOTS names a folder.
inline void saveForLooking(const QImage& image, const char* name)
{
    const QString folder = qEnvironmentVariable("MARVOLECT_EDITOR_SHOTS");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + QLatin1String(name));
}

// No printer of the host reaches the canvas: CUPS answers from a socket
// that does not exist.
inline void withoutPrinters()
{
    const QByteArray socket = QFile::encodeName(isolatedHome().path() + QStringLiteral("/runtime/no-cups.sock"));
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(socket.constData());
}

// Settings of earlier cases must not leak into the next one.
inline void clearSettings()
{
    QSettings settings = applicationSettings();
    settings.clear();
    settings.sync();
}

} // namespace marvolect::testing
