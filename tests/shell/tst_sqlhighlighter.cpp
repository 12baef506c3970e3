// SQL colouring of a QML text area's document: each line's formats read
// back from its layout as one letter per character (k keyword, s string,
// c comment, . plain), open block comments across lines, very long string
// literals, and the document property's signal rules.

#include "shell/QmlStart.h"
#include "shell/SqlHighlighter.h"
#include "testmain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace marvolect;

namespace {

// One letter per character of a block, from the formats the highlighter set.
QString kinds(const QTextBlock& block)
{
    // A block's length counts its trailing separator, hence the minus one: "select" has length 7
    // and yields six letters, with '.' wherever no format range reaches.
    QString letters(block.length() - 1, u'.');
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        QChar letter = u'.';
        // The first matching test decides the letter, so colour wins over weight; the bound on i
        // keeps a range that reaches into the separator from writing past the end.
        if (range.format.foreground().color() == QColor(0, 128, 0))
            letter = u'c';
        else if (range.format.foreground().color() == QColor(0, 0, 192))
            letter = u's';
        else if (range.format.fontWeight() == 700)
            letter = u'k';
        for (int i = range.start; i < range.start + range.length && i < letters.size(); ++i)
            letters[i] = letter;
    }
    return letters;
}

} // namespace

class TestSqlHighlighter : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    // Recreated by init before every test; held by pointer so documentSignals can destroy the text
    // area partway through.
    std::unique_ptr<QObject> m_edit;

    QQuickTextDocument* textDocument() const
    {
        // The QML TextEdit exposes a QQuickTextDocument, and document() unwraps the QTextDocument
        // whose layouts carry the formats.
        return m_edit->property("textDocument").value<QQuickTextDocument*>();
    }
    QTextDocument* document() const { return textDocument()->textDocument(); }
    QStringList lineKinds() const
    {
        QStringList lines;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines.append(kinds(block));
        return lines;
    }

private slots:
    void initTestCase() { prepareQmlEngine(m_engine); }

    void init()
    {
        QQmlComponent component(&m_engine);
        // An empty URL is enough for a component built from inline data; this text area has no
        // highlighter of its own.
        component.setData("import QtQuick\nTextEdit {}", QUrl());
        m_edit.reset(component.create());
        QVERIFY2(m_edit, qPrintable(component.errorString()));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Traced: "select" kkkkkk, " * " dots, "from" kkkk, " t " dots, "where" kkkkk, " a = "
        // dots, then "'it''s'" is seven s because the doubled quote stays inside the literal, a
        // space, and "-- note" is seven c.
        QTest::newRow("keywords, literal, comment") << "select * from t where a = 'it''s' -- note"
                                                    << "kkkkkk...kkkk...kkkkk.....sssssss.ccccccc";
        QTest::newRow("dashes inside a literal") << "'a -- b' -- c" << "ssssssss.....";
        // Keywords inside longer words stay plain, while "Select" matches in mixed case.
        QTest::newRow("word boundaries") << "selection fromage Select" << "..................kkkkkk";
        QTest::newRow("unterminated literal") << "WHERE x = 'ab" << "kkkkk.....sss";
        QTest::newRow("block comment inside the line") << "a /* b */ and c" << "..ccccccc.kkk..";
        QTest::newRow("block comment from a literal") << "SELECT 'x /* y' t" << "kkkkkk.sssccccccc";
        QTest::newRow("dashes in a block comment") << "/* -- */ or" << "ccccccccccc";
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        SqlHighlighter highlighter;
        // Attached before the text is set, so colouring runs on the new text.
        highlighter.setDocument(textDocument());
        m_edit->setProperty("text", line);
        QCOMPARE(kinds(document()->firstBlock()), expected);
    }

    void openBlockCommentGreysFollowingLines()
    {
        SqlHighlighter highlighter;
        highlighter.setDocument(textDocument());
        m_edit->setProperty("text", QStringLiteral("a /* b\nselect c\nd */ select"));
        QCOMPARE(lineKinds(), (QStringList{"..cccc", "cccccccc", "cccc.kkkkkk"}));
        // Closing the comment earlier colours the following lines anew.
        QTextCursor cursor(document()->firstBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" */"));
        QCOMPARE(lineKinds(), (QStringList{"..ccccccc", "kkkkkk..", ".....kkkkkk"}));
    }

    void longLiteralsKeepTheirColour()
    {
        SqlHighlighter highlighter;
        highlighter.setDocument(textDocument());
        const QString literal = QLatin1Char('\'') + QString(20000, u'x') + QLatin1Char('\'');
        m_edit->setProperty("text", literal + QStringLiteral(" -- z"));
        QCOMPARE(kinds(document()->firstBlock()), QString(literal.size(), u's') + QLatin1Char('.') + QString(4, u'c'));
        // Only the first dashes of a line count: inside the literal, no comment follows.
        const QString dashed = QLatin1Char('\'') + QString(20000, u'x') + QStringLiteral(" -- y'");
        m_edit->setProperty("text", dashed + QStringLiteral(" -- z"));
        // The literal is 20007 characters, all s, and the trailing " -- z" stays five plain dots.
        QCOMPARE(kinds(document()->firstBlock()), QString(dashed.size(), u's') + QString(5, u'.'));
    }

    void documentSignals()
    {
        SqlHighlighter highlighter;
        QSignalSpy changed(&highlighter, &SqlHighlighter::documentChanged);
        // Setting the value it already holds, null or the same document, emits nothing; each real
        // change emits once.
        highlighter.setDocument(nullptr);
        QCOMPARE(changed.count(), 0);
        highlighter.setDocument(textDocument());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(highlighter.document(), textDocument());
        highlighter.setDocument(textDocument());
        QCOMPARE(changed.count(), 1);
        highlighter.setDocument(nullptr);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(highlighter.document(), nullptr);
        // Dropped, the document keeps no colouring of it.
        m_edit->setProperty("text", QStringLiteral("select"));
        QCOMPARE(kinds(document()->firstBlock()), QStringLiteral("......"));

        // A destroyed text area leaves no dangling document behind.
        highlighter.setDocument(textDocument());
        // Destroying the text area clears the highlighter's document without emitting, and setting
        // null afterwards emits nothing either, so the count stays at three.
        m_edit.reset();
        QCOMPARE(highlighter.document(), nullptr);
        highlighter.setDocument(nullptr);
        QCOMPARE(changed.count(), 3);
    }

    void registeredForQml()
    {
        QQmlComponent component(&m_engine);
        // Binds document to the text area's textDocument from QML; "select 1" reading "kkkkkk.."
        // shows the type is usable there and colours the initial text.
        component.setData("import QtQuick\nimport MarvolectVyx\nTextEdit { text: 'select 1'\n"
                          "property SqlHighlighter h: SqlHighlighter { document: textDocument } }",
                          QUrl());
        std::unique_ptr<QObject> edit(component.create());
        QVERIFY2(edit, qPrintable(component.errorString()));
        QTextDocument* text = edit->property("textDocument").value<QQuickTextDocument*>()->textDocument();
        QCOMPARE(kinds(text->firstBlock()), QStringLiteral("kkkkkk.."));
    }
};

MARVOLECT_TEST_MAIN(TestSqlHighlighter)
#include "tst_sqlhighlighter.moc"
