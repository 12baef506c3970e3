#pragma once
// Internals of the help window: the help resources, the pages' headings and
// search sections, and the browser that serves nothing outside ":/Help/".

#include <QList>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

namespace marvolect::help {

struct Heading
{
    QString title;          // plain text, whitespace simplified
    QString id;             // empty when the tag has no id
    int level = 1;          // 1 to 6
    qsizetype position = 0; // of the tag's first character in the page text
};

struct SearchTopic
{
    QUrl url;     // page URL, with the section's anchor as fragment when it has one
    QString title;
    QString text; // plain text, whitespace simplified
};

// "qrc:/Help/…" start page of the program language.
QUrl startPage();

// ":/Help/…" for a qrc URL without authority whose cleaned path lies below
// "/Help/", else empty: no link or page can reach another resource.
QString resourcePath(const QUrl& url);

// The page as UTF-8 text; empty when it is no help resource or unreadable.
QString readHelpPage(const QUrl& url);

QList<Heading> headings(const QString& html);

// The search sections of the start page followed by those of the
// predecessor pages `vclPages`, each in page order.
QList<SearchTopic> searchTopics(const QList<QUrl>& vclPages);

class HelpBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    ~HelpBrowser() override;

    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace marvolect::help
