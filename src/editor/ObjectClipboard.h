#pragma once
// The process-wide object clipboard: the objects of this process's last
// copy, kept beside the system clipboard so that a paste in any view of the
// process takes them whole while the system clipboard still holds that copy.
// Internal to the editor.

#include "document/EtkDocument.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>

namespace marvolect {

class LabelView;

inline constexpr char kEtkObjectsFormat[] = "application/x-marvolectvyx-etk-objects";
inline constexpr char kClipboardTokenFormat[] = "application/x-marvolectvyx-clipboard-token";

class LabelObjectClipboard : public QObject
{
    Q_OBJECT

public:
    explicit LabelObjectClipboard(QObject* parent);

    QList<EtkObject> objects; // ascending index order
    QByteArray token;
    QPointer<LabelView> sourceView;
    qint64 sourceGeneration = 0;
    // The system clipboard still holds this process's last copy.
    bool fresh = false;

    // Hands the copy to the system clipboard (when it holds any format) and
    // marks it fresh, whenever the platform reports the change.
    void publish(QMimeData* data);

signals:
    void changed();

private:
    void systemClipboardChanged();

    QPointer<const QMimeData> m_published;
};

// The instance, created on first use as a child of the application.
LabelObjectClipboard* objectClipboard();

} // namespace marvolect
