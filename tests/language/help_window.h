#pragma once
// The open help window and where its article scrolls for an anchor, shared by
// the tests of the help window and of the help pages.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

namespace marvolect::testing {

inline QDialog* helpWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("programHelpWindow") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

// Where the browser scrolls for an anchor: the top of the line holding it,
// as far as the scroll range allows; -1 when the page has no such anchor.
// Like the browser, the last block carrying the name counts (an empty anchor
// before a block element also lands at the end of the block before it).
inline int anchorScroll(QTextBrowser* browser, const QString& anchor)
{
    QTextDocument* document = browser->document();
    int top = -1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorNames().contains(anchor)) {
                const QTextLine line = block.layout()->lineForTextPosition(fragment.position() - block.position());
                top = qRound(document->documentLayout()->blockBoundingRect(block).top() + (line.isValid() ? line.y() : 0));
                break;
            }
        }
    }
    return top < 0 ? -1 : qMin(top, browser->verticalScrollBar()->maximum());
}

} // namespace marvolect::testing
