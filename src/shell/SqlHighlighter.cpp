// SQL colouring of one text document: keywords, string literals, block and
// line comments, with an open block comment carried from line to line.

#include "shell/SqlHighlighter.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextDocument>

namespace marvolect {

namespace {

enum BlockState { OutsideComment = 0, InsideComment = 1 };

const char* const keywords[] = {
    "SELECT", "FROM",   "WHERE", "AND",   "OR",     "NOT",     "ORDER",    "BY",     "GROUP",   "HAVING", "INSERT",
    "INTO",   "VALUES", "UPDATE", "SET",  "DELETE", "CREATE",  "TABLE",    "DROP",   "ALTER",   "JOIN",   "LEFT",
    "RIGHT",  "INNER",  "OUTER", "ON",    "AS",     "DISTINCT", "LIKE",    "IN",     "IS",      "NULL",   "BETWEEN",
    "UNION",  "ALL",    "LIMIT", "OFFSET", "ASC",   "DESC",    "WITH",     "CASE",   "WHEN",    "THEN",   "ELSE",
    "END",    "EXISTS", "TOP",   "PRAGMA", "SHOW",  "INDEX",   "VIEW",     "PRIMARY", "KEY",    "REPLACE"};

// The end of a string literal starting at `start` (a quote): after the next
// quote that is not doubled, or the end of the line. Scanned by hand, since a
// regular expression for it gives up on literals of some ten thousand
// characters (the matcher's stack), and the literal would lose its colour.
qsizetype literalEnd(const QString& text, qsizetype start)
{
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text.at(i) == u'\'') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

} // namespace

class SqlSyntax : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit SqlSyntax(QTextDocument* document)
        : QSyntaxHighlighter(document)
    {
        QStringList words;
        for (const char* word : keywords)
            words.append(QLatin1String(word));
        keyword = QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(words.join(u'|')),
                                     QRegularExpression::CaseInsensitiveOption);
        keywordFormat.setFontWeight(700);
        commentFormat.setForeground(QColor(0, 128, 0));
        stringFormat.setForeground(QColor(0, 0, 192));
    }
    ~SqlSyntax() override = default;

protected:
    void highlightBlock(const QString& text) override
    {
        for (auto it = keyword.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), keywordFormat);
        }
        for (qsizetype i = text.indexOf(u'\''); i >= 0; i = text.indexOf(u'\'', i)) {
            const qsizetype end = literalEnd(text, i);
            setFormat(int(i), int(end - i), stringFormat);
            i = end;
        }
        setCurrentBlockState(OutsideComment);

        qsizetype start = 0;
        qsizetype searchFrom = 0;
        if (previousBlockState() != InsideComment) {
            start = text.indexOf(QLatin1String("/*"));
            searchFrom = start + 2;
        }
        while (start >= 0) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), searchFrom);
            if (end < 0) {
                setCurrentBlockState(InsideComment);
                setFormat(int(start), int(text.size() - start), commentFormat);
                break;
            }
            setFormat(int(start), int(end + 2 - start), commentFormat);
            start = text.indexOf(QLatin1String("/*"), end + 2);
            searchFrom = start + 2;
        }

        const qsizetype dashes = text.indexOf(QLatin1String("--"));
        if (dashes < 0 || format(int(dashes)).foreground() == stringFormat.foreground())
            return;
        setFormat(int(dashes), int(text.size() - dashes), commentFormat);
    }

private:
    QRegularExpression keyword;
    QTextCharFormat keywordFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat stringFormat;
};

SqlHighlighter::SqlHighlighter(QObject* parent)
    : QObject(parent)
{
}

// The installed colouring stays with its text document.
SqlHighlighter::~SqlHighlighter() = default;

void SqlHighlighter::setDocument(QQuickTextDocument* document)
{
    if (m_document) {
        if (document == m_document)
            return;
        delete m_syntax.data();
        m_syntax = nullptr;
        if (!document) {
            m_document = nullptr;
            emit documentChanged();
            return;
        }
    } else {
        if (!document)
            return;
        delete m_syntax.data();
        m_syntax = nullptr;
    }
    m_document = document;
    if (QTextDocument* text = document->textDocument())
        m_syntax = new SqlSyntax(text);
    emit documentChanged();
}

} // namespace marvolect

#include "SqlHighlighter.moc"
