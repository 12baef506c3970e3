// The English dictionary is well formed and has an entry for every German
// text the code passes to tx() or the QML files to qsTr(): a missing entry
// is a German text in the English program.

#include "testmain.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// Checks the English dictionary i18n/en.json under kSource, the source tree, against itself and
// against the program's sources. initTestCase parses the file once into the dictionary member and
// confirms that the compiled-in resource holds the same bytes; the later slots rely on that
// member. oneSortedUniqueMemberPerLine reads the raw text line by line, and placeholdersMatch
// compares the %n markers of each key and value. everyMessageHasAnEnglishText uses messageUses to
// scan src and qml with regular expressions for literal tx()/qsTr() calls, and looks up each text
// with or without its disambiguation.
const QString kSource = QStringLiteral(MARVOLECT_SOURCE_DIR);

// German texts deliberately shown unchanged in both languages.
const QSet<QString> kGermanOnly = {QStringLiteral("Navigation"), QStringLiteral("Index")};

QString unescapeCString(const QString& literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        if (c == QLatin1Char('\\') && i + 1 < literal.size()) {
            const QChar n = literal.at(++i);
            if (n == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
            else out += n;
        } else {
            out += c;
        }
    }
    return out;
}

// One matched call: the path of the file it came from, the joined message text, and the joined
// disambiguation, which is empty when the call has only one argument.
struct Use
{
    QString file;
    QString text;
    QString disambiguation;
};

// Every literal first argument (and literal disambiguation) of tx()/qsTr(),
// with adjacent string literals joined as the compiler joins them.
QList<Use> messageUses()
{
    // A C string literal: "…" with backslash escapes.
    const QString literal = QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"");
    // One or more literals separated only by whitespace, captured as a whole so that joined can
    // merge them; tx("ab" "cd") captures both pieces and yields abcd.
    const QString literals = QStringLiteral("((?:%1\\s*)+)").arg(literal);
    // Only calls whose arguments are all literals match, so a call with a variable or a third
    // argument is not collected. The \b keeps names such as ctx( from matching, and captured(2) is
    // empty without a second argument.
    static const QRegularExpression call(
        QStringLiteral("\\b(?:tx|qsTr)\\(\\s*%1(?:,\\s*%1)?\\s*\\)").arg(literals));
    // Captures the inside of each literal, without its quotes, so it can be unescaped.
    static const QRegularExpression piece(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    const auto joined = [](const QString& literals) {
        QString text;
        auto it = piece.globalMatch(literals);
        while (it.hasNext())
            text += unescapeCString(it.next().captured(1));
        return text;
    };
    QList<Use> uses;
    // Only /src and /qml are searched, recursively, for C++, header, QML and JS files; a file that
    // cannot be opened is skipped without a report.
    for (const QString& dir : {QStringLiteral("/src"), QStringLiteral("/qml")}) {
        QDirIterator files(kSource + dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"),
                                           QStringLiteral("*.js")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString content = QString::fromUtf8(file.readAll());
            auto it = call.globalMatch(content);
            while (it.hasNext()) {
                const auto m = it.next();
                // fileName() is the full path returned by the iterator; the failure report
                // shortens it to the bare name.
                uses.append({file.fileName(), joined(m.captured(1)), joined(m.captured(2))});
            }
        }
    }
    return uses;
}

// Collects the %1 to %99 markers of a text as a sorted set. "%2 von %1, %1" gives [%1, %2], so
// order and repetition do not matter, but a dropped or extra marker does. %0 is no marker, and
// "%100" counts as %10.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%([1-9][0-9]?)"));
    QStringList found;
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(0));
    found.sort();
    found.removeDuplicates();
    return found;
}

} // namespace

// Holds the parsed dictionary, which initTestCase fills before the other slots run.
class MessagesTest : public QObject
{
    Q_OBJECT

    QJsonObject dictionary;

private slots:
    // Fails the whole test when the dictionary cannot be opened, starts with a UTF-8 byte-order
    // mark, is not valid JSON or is not an object.
    void initTestCase()
    {
        QFile file(kSource + QStringLiteral("/i18n/en.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "the dictionary has no byte-order mark");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(doc.isObject());
        dictionary = doc.object();

        // The compiled-in dictionary is this file.
        QFile resource(QStringLiteral(":/i18n/en.json"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // A byte comparison, so a changed file that has not been rebuilt into the resource fails
        // here.
        QCOMPARE(resource.readAll(), bytes);
    }

    // Checks the layout of the raw text: braces alone on the first and last lines, exactly one
    // member with a non-empty string value on each line between, and keys in strictly ascending
    // order.
    void oneSortedUniqueMemberPerLine()
    {
        QFile file(kSource + QStringLiteral("/i18n/en.json"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Text mode turns CRLF into LF, and SkipEmptyParts drops blank lines and the empty piece
        // after a final newline.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.takeFirst(), QStringLiteral("{"));
        QCOMPARE(lines.takeLast(), QStringLiteral("}"));
        QString previous;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i).trimmed();
            if (line.endsWith(QLatin1Char(',')))
                line.chop(1);
            // Each line is wrapped in braces and parsed on its own; a line with two members, or a
            // broken one, parses to an object whose size is not one.
            const QJsonObject member = QJsonDocument::fromJson(QStringLiteral("{%1}").arg(line).toUtf8()).object();
            QVERIFY2(member.size() == 1, qPrintable(QStringLiteral("not one member: ") + lines.at(i)));
            const QString key = member.begin().key();
            // Duplicates would sort next to each other; code-point order is
            // the order of UTF-16 units for these texts.
            QVERIFY2(previous.isNull() || previous < key,
                     qPrintable(QStringLiteral("out of order or duplicate: ") + key));
            QVERIFY2(member.begin().value().isString() && !member.begin().value().toString().isEmpty(),
                     qPrintable(QStringLiteral("no English text: ") + key));
            previous = key;
        }
        // Equal counts tie this line check to the dictionary object that the other slots use.
        QCOMPARE(lines.size(), dictionary.size());
    }

    void placeholdersMatch()
    {
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            // Only the part of a key before '|' is compared, because a disambiguation follows the
            // bar. "%1 Seiten|Druck" would be checked as "%1 Seiten".
            const QString key = it.key().section(QLatin1Char('|'), 0, 0);
            QVERIFY2(placeholders(key) == placeholders(it.value().toString()),
                     qPrintable(QStringLiteral("placeholders differ: ") + it.key()));
        }
    }

    void everyMessageHasAnEnglishText()
    {
        const QList<Use> uses = messageUses();
        // Guards against the expressions or the source path finding nothing, which would let the
        // check pass with no uses at all.
        QVERIFY(!uses.isEmpty());
        QStringList missing;
        for (const Use& use : uses) {
            if (kGermanOnly.contains(use.text))
                continue;
            // A use counts as translated when its text is a key, or when text|disambiguation is.
            // Every missing use is reported as "file name: text", with repeats removed, so one
            // failure names all the gaps.
            const bool found = dictionary.contains(use.text)
                || (!use.disambiguation.isEmpty()
                    && dictionary.contains(use.text + QLatin1Char('|') + use.disambiguation));
            if (!found)
                missing.append(QStringLiteral("%1: %2").arg(QFileInfo(use.file).fileName(), use.text));
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no English text for:\n") + missing.join(QLatin1Char('\n'))));
    }
};

MARVOLECT_TEST_MAIN(MessagesTest)
#include "tst_messages.moc"
