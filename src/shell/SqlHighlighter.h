#pragma once
// SQL colouring for a QML text area: bind `document` to the area's
// `textDocument`, and keywords turn bold, string literals blue and comments
// green, line by line as the user types.

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>

namespace marvolect {

class SqlSyntax;

class SqlHighlighter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)

public:
    explicit SqlHighlighter(QObject* parent = nullptr);
    ~SqlHighlighter() override;

    QQuickTextDocument* document() const { return m_document.data(); }
    void setDocument(QQuickTextDocument* document);

signals:
    void documentChanged();

private:
    QPointer<QQuickTextDocument> m_document;
    // Owned by its text document, which may delete it first.
    QPointer<SqlSyntax> m_syntax;
};

} // namespace marvolect
