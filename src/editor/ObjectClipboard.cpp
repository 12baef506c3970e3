#include "editor/ObjectClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace marvolect {

LabelObjectClipboard::LabelObjectClipboard(QObject* parent)
    : QObject(parent)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &LabelObjectClipboard::systemClipboardChanged);
}

void LabelObjectClipboard::publish(QMimeData* data)
{
    fresh = true;
    emit changed();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || data->formats().isEmpty()) {
        delete data;
        m_published = nullptr;
        return;
    }
    m_published = data;
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // The platform may report this very change before or after setMimeData returns.
    fresh = true;
    emit changed();
}

void LabelObjectClipboard::systemClipboardChanged()
{
    // Our own copy, reported late, leaves the copy fresh; anything else replaced it.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    fresh = m_published && clipboard && clipboard->mimeData(QClipboard::Clipboard) == m_published.data();
    emit changed();
}

LabelObjectClipboard* objectClipboard()
{
    static QPointer<LabelObjectClipboard> instance;
    if (!instance)
        instance = new LabelObjectClipboard(QCoreApplication::instance());
    return instance;
}

} // namespace marvolect
