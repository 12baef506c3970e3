#pragma once
// Views with a label installed, and the objects the editor tests put on it.

#include "../render/render_fixtures.h"

#include "editor/EditorSettings.h"
#include "editor/LabelView.h"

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

// Settings of earlier cases must not leak into the next one.
inline void clearSettings()
{
    QSettings settings = applicationSettings();
    settings.clear();
    settings.sync();
}

} // namespace marvolect::testing
