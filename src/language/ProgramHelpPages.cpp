/*
 * Serves the help window's pages from the resources below ":/Help/" and builds their search
 * sections. Every page read and every image load passes through resourcePath, which accepts only
 * qrc URLs whose cleaned path stays under "/Help/". headings() finds each page's heading tags by
 * pattern, and searchTopics slices the page text into sections that run from one heading with an
 * id to the next. HelpBrowser resolves each requested name against its current page, scales
 * pictures to its viewport, and puts name anchors into pages so that fragment links land on tagged
 * elements.
 */
#include "language/ProgramHelp_p.h"

#include "language/Translation.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace marvolect::help {

namespace {

// The largest help page is a few hundred kilobytes; anything far larger is
// not a page of ours.
constexpr qint64 kPageLimit = 8 * 1024 * 1024;

// Pictures are fitted into the article: its viewport less this margin, never
// wider than the widest screenshot looks good, never narrower than readable.
constexpr int kImageMargin = 28;
constexpr int kImageMaxWidth = 850;
constexpr int kImageMinWidth = 220;

const QRegularExpression& headingPattern()
{
    // Group 1 is the level digit, group 2 the tag's attributes and group 3 the inner HTML; the
    // backreference closes an h2 only at its own end tag, and the dot matches newlines so titles
    // may span lines.
    static const QRegularExpression pattern(QStringLiteral("<h([1-6])\\b([^>]*)>(.*?)</h\\1\\s*>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& idPattern()
{
    // Matches only a lowercase id attribute, quoted with either quote mark.
    static const QRegularExpression pattern(QStringLiteral("\\bid\\s*=\\s*[\"']([^\"']+)[\"']"));
    return pattern;
}

const QRegularExpression& idAnchorPattern()
{
    // Group 1 is the whole opening tag and group 2 its id value; loadResource refers to them as \1
    // and \2.
    static const QRegularExpression pattern(
        QStringLiteral("(<[a-zA-Z][^\\s>]*\\b[^>]*\\bid\\s*=\\s*[\"']([^\"']+)[\"'][^>]*>)"));
    return pattern;
}

QString plainText(const QString& html)
{
    // Parsing as HTML drops the tags and turns entities into characters; simplified() then
    // collapses runs of whitespace into single spaces.
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

} // namespace

QUrl startPage()
{
    // The start page follows programLanguage(), so it changes once another language is applied.
    return QUrl(QStringLiteral("qrc:") + helpPagePath(programLanguage()));
}

QString resourcePath(const QUrl& url)
{
    if (url.scheme() != QLatin1String("qrc") || !url.authority().isEmpty())
        return {};
    // The path is decoded before it is cleaned, so "/Help/../x" or its percent-encoded form
    // becomes "/x" and fails the prefix test.
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (!path.startsWith(QLatin1String("/Help/")))
        return {};
    return QLatin1Char(':') + path;
}

QString readHelpPage(const QUrl& url)
{
    const QString path = resourcePath(url);
    if (path.isEmpty())
        return {};
    QFile file(path);
    // read() is capped at the same limit, so a file that grows after the size check still yields
    // at most kPageLimit bytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kPageLimit)
        return {};
    return QString::fromUtf8(file.read(kPageLimit));
}

QList<Heading> headings(const QString& html)
{
    QList<Heading> result;
    auto it = headingPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        Heading heading;
        heading.title = plainText(match.captured(3));
        // When the attributes hold no id, the failed match captures nothing and the id stays
        // empty.
        heading.id = idPattern().match(match.captured(2)).captured(1);
        heading.level = match.captured(1).toInt();
        // This is the offset of the heading's '<' in `html`; searchTopics slices the sections from
        // these offsets.
        heading.position = match.capturedStart(0);
        result.append(heading);
    }
    return result;
}

QList<SearchTopic> searchTopics(const QList<QUrl>& vclPages)
{
    QList<SearchTopic> topics;
    // The start page sits at index 0, which is why p == 0 marks it below. A page that cannot be
    // read gives empty text, no headings and no topics.
    const QList<QUrl> pages = QList<QUrl>{startPage()} + vclPages;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QUrl& page = pages.at(p);
        const QString html = readHelpPage(page);
        const QList<Heading> list = headings(html);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Heading& heading = list.at(i);
            // A heading without id belongs to the section before it, except
            // the page's first, which always opens one.
            if (i > 0 && heading.id.isEmpty())
                continue;
            // Worked case: headings A (id, at 0), B (no id, at 100) and C (id, at 300). A spans 0
            // to 300 and includes B, B is skipped, and C runs to the end of the page.
            qsizetype end = html.size();
            for (qsizetype j = i + 1; j < list.size(); ++j) {
                if (!list.at(j).id.isEmpty()) {
                    end = list.at(j).position;
                    break;
                }
            }
            SearchTopic topic;
            topic.url = page;
            if (!heading.id.isEmpty())
                topic.url.setFragment(heading.id);
            topic.title = p == 0 ? heading.title : QStringLiteral("VCL · ") + heading.title;
            topic.text = plainText(html.mid(heading.position, end - heading.position));
            topics.append(topic);
        }
    }
    return topics;
}

HelpBrowser::~HelpBrowser() = default;

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Relative names such as image files resolve against the page that is shown; the result must
    // still pass the ":/Help/" check.
    const QUrl url = source().resolved(name);
    const QString path = resourcePath(url);
    if (path.isEmpty())
        return {};
    switch (type) {
    case QTextDocument::ImageResource: {
        const QImage image(path);
        if (image.isNull())
            return {};
        // For a 600-pixel viewport the target is min(572, 850) = 572. For a 200-pixel viewport it
        // is 172, raised to 220. Images that are already narrower are never enlarged.
        const int target = qMax(qMin(viewport()->width() - kImageMargin, kImageMaxWidth), kImageMinWidth);
        if (target < image.width())
            return image.scaledToWidth(target, Qt::SmoothTransformation);
        return image;
    }
    case QTextDocument::HtmlResource:
        // An empty anchor before every tag with an id lets the browser scroll
        // to sections and paragraphs as well as to headings.
        return readHelpPage(url).replace(idAnchorPattern(), QStringLiteral("<a name=\"\\2\"></a>\\1"));
    default:
        // Other resource types reach QTextBrowser only with a URL that has already passed the
        // ":/Help/" check.
        return QTextBrowser::loadResource(type, url);
    }
}

} // namespace marvolect::help
