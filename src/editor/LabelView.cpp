// The item itself: construction, the status channel and the simple readers.

#include "editor/LabelView.h"

#include "editor/DataSources.h"
#include "editor/ObjectClipboard.h"
#include "language/Translation.h"

#include <QLocale>

namespace marvolect {

// Takes the configured variable folder and the stored view options before any document is open;
// selection, enablement and visibility each can change the wanted cursor, so each re-runs
// updatePointerCursor.
LabelView::LabelView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    m_variableDirectory = configuredVariableDirectory();
    readViewOptions();
    connect(objectClipboard(), &LabelObjectClipboard::changed, this, &LabelView::clipboardChanged);
    connect(this, &LabelView::selectionChanged, this, &LabelView::updatePointerCursor);
    connect(this, &QQuickItem::enabledChanged, this, &LabelView::updatePointerCursor);
    connect(this, &QQuickItem::visibleChanged, this, &LabelView::updatePointerCursor);
}

LabelView::~LabelView()
{
    // Puts back any cursor the view set, and tells a running PDF import to end and forgets it,
    // before the view goes.
    restoreDragCursor();
    restoreHoverCursor();
    dropPdfImport();
}

void LabelView::setStatus(const QString& text, bool error)
{
    // Unchanged text and flag emit nothing.
    if (text == m_status && error == m_error)
        return;
    m_status = text;
    m_error = error;
    emit statusChanged();
}

QString LabelView::documentName() const
{
    if (m_sourceUrl.isEmpty())
        return QStringLiteral("Unbenannt.etk");
    return m_sourceUrl.fileName(QUrl::FullyDecoded);
}

QString LabelView::details() const
{
    // No renderer means no open document, so there are no details.
    if (!m_renderer)
        return {};
    const QLocale locale;
    // 'g' with 8 significant digits keeps whole sizes short: a width of 100.5 shows as "100,5" in
    // a German locale.
    return tx("%1 × %2 mm · %3 Objekte")
        .arg(locale.toString(m_currentState.document.pageWidth, 'g', 8),
             locale.toString(m_currentState.document.pageHeight, 'g', 8),
             QString::number(m_renderer->objectCount()));
}

void LabelView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The page is centred in the item, so a resize moves it under the pointer and the cursor is
    // chosen again.
    updatePointerCursor();
}

} // namespace marvolect
