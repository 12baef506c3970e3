// The inputs a print asks for: the field models of the label and of its
// linked labels, checking one typed value, the typed values of a print
// option map, and the values files that fill the print dialog.

#include "editor/PrintInputs.h"

#include "editor/LabelView.h"

#include "document/RegularFile.h"
#include "language/Translation.h"
#include "values/LabelValueRules.h"

#include <QStringView>

namespace marvolect {

namespace {

// The scan looks for these exact tags; case differences are not matched.
constexpr QStringView kOpenTag = u"<variable";
constexpr QStringView kCloseTag = u"</variable>";

// The white space a regular expression's \s stands for (ASCII only).
bool asciiSpace(QChar c)
{
    // Only these six ASCII characters count as space; other Unicode spaces are not skipped.
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

qsizetype skipSpaces(QStringView text, qsizetype i)
{
    while (i < text.size() && asciiSpace(text[i]))
        ++i;
    return i;
}

// The end of the element header <variable name = "NAME" > that starts at
// `at`, with its name; -1 when the text there is no such header.
qsizetype elementHeader(QStringView text, qsizetype at, QStringView& name)
{
    // At least one space must follow the tag, so "<variables" is rejected.
    qsizetype i = at + kOpenTag.size();
    const qsizetype afterTag = i;
    i = skipSpaces(text, i);
    // A word such as "named" passes this test but then fails the '=' check below.
    if (i == afterTag || !text.sliced(i).startsWith(u"name"))
        return -1;
    i = skipSpaces(text, i + 4);
    if (i >= text.size() || text[i] != u'=')
        return -1;
    i = skipSpaces(text, i + 1);
    if (i >= text.size() || text[i] != u'"')
        return -1;
    // The name runs to the next quote with no escape handling, so it may be empty.
    const qsizetype quote = text.indexOf(u'"', i + 1);
    if (quote < 0)
        return -1;
    name = text.sliced(i + 1, quote - i - 1);
    i = skipSpaces(text, quote + 1);
    if (i >= text.size() || text[i] != u'>')
        return -1;
    // For <variable name="a">, the result points just past the '>', where the body starts.
    return i + 1;
}

// &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
QString decodeEntities(QStringView value)
{
    QString text = value.toString();
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Each element as the shortest text up to the next closing tag. The scan
// only moves forward: a header without a closing tag ends it, since no
// later header can have one either.
void readTaggedValues(QStringView text, QVariantMap& values)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(kOpenTag, from);
        if (at < 0)
            return;
        QStringView name;
        const qsizetype body = elementHeader(text, at, name);
        if (body < 0) {
            // After a bad header, the search resumes one character past its '<'.
            from = at + 1;
            continue;
        }
        // The first closing tag ends the body, so a body cannot itself contain a closing tag.
        const qsizetype close = text.indexOf(kCloseTag, body);
        if (close < 0)
            return;
        // The name is trimmed but the body is not. A repeated name keeps the later value.
        values.insert(name.trimmed().toString(), decodeEntities(text.sliced(body, close - body)));
        from = close + kCloseTag.size();
    }
}

void readLineValues(QStringView text, QVariantMap& values)
{
    // Trimming also strips the '\r' of CRLF lines. A line without '=' or starting with '=' is
    // skipped, and the value keeps any further '=': "a = b=c" gives a -> "b=c".
    for (QStringView line : text.tokenize(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        values.insert(line.first(equals).trimmed().toString(), line.sliced(equals + 1).trimmed().toString());
    }
}

} // namespace

QVariantMap valuesFromText(const QString& text)
{
    QVariantMap values;
    qsizetype first = 0;
    // The first non-space character decides the format for the whole text.
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    if (first < text.size() && text.at(first) == u'<')
        readTaggedValues(text, values);
    else
        readLineValues(text, values);
    return values;
}

QVariantMap readValuesFile(const QUrl& file)
{
    QByteArray bytes;
    // Only local files are read; any other URL, an empty path or a read result other than Ok
    // yields the error map.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    if (path.isEmpty() || readRegularFile(path, kValuesFileLimit, bytes) != RegularFileRead::Ok)
        return {{QStringLiteral("error"), tx("Die Wertedatei konnte nicht gelesen werden.")}};
    // The bytes are decoded as UTF-8.
    return {{QStringLiteral("values"), valuesFromText(QString::fromUtf8(bytes))}};
}

QVariantList printInputModel(const QList<LabelInputField>& fields)
{
    QVariantList model;
    model.reserve(fields.size());
    for (const LabelInputField& field : fields) {
        model.append(QVariantMap{{QStringLiteral("index"), field.index},
                                 {QStringLiteral("label"), field.label},
                                 {QStringLiteral("value"), field.value},
                                 {QStringLiteral("barcodeType"), field.barcodeType},
                                 {QStringLiteral("barcodeCheckDigit"), field.barcodeCheckDigit},
                                 {QStringLiteral("choices"), field.choices},
                                 {QStringLiteral("maxLength"), field.maxLength},
                                 {QStringLiteral("digitsOnly"), field.digitsOnly}});
    }
    return model;
}

bool readPrintInputValues(const QVariantMap& values, QHash<qint64, QString>& inputs)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        bool ok = false;
        // Keys are parsed as base-10 ints, so "007" gives 7, while "-1", "x" or values beyond int
        // range stop the read. The map yields keys in sorted order, and the read stops at the
        // first bad one in that order.
        const int index = it.key().toInt(&ok, 10);
        if (!ok || index < 0)
            return false;
        inputs.insert(index, it.value().toString());
    }
    return true;
}

QVariantList LabelView::variableInputs() const
{
    // Without a renderer, the dialog gets no fields.
    if (!m_renderer)
        return {};
    return printInputModel(labelInputFields(m_currentState.document, m_variableDirectory.toLocalFile()));
}

QVariantMap LabelView::linkedVariableInputs() const
{
    QList<LinkedLabelInputSection> sections;
    QString error;
    // Without a renderer, both the sections and the error stay empty; otherwise the error is
    // returned alongside whatever sections were found.
    if (m_renderer) {
        linkedLabelInputSections(m_currentState.document, m_sourceUrl.toLocalFile(),
                                 m_variableDirectory.toLocalFile(), sections, error);
    }
    QVariantList list;
    for (const LinkedLabelInputSection& section : sections) {
        list.append(QVariantMap{{QStringLiteral("index"), section.index},
                                {QStringLiteral("label"), section.label},
                                {QStringLiteral("fields"), printInputModel(section.fields)},
                                {QStringLiteral("requiresQuantity"), section.requiresQuantity}});
    }
    return {{QStringLiteral("sections"), list}, {QStringLiteral("error"), error}};
}

QVariantMap LabelView::validateInput(int objectIndex, const QString& value) const
{
    const QList<EtkObject>& objects = m_currentState.document.objects;
    // An out-of-range index is reported as valid with no "formatted" value.
    if (objectIndex < 0 || objectIndex >= objects.size())
        return {{QStringLiteral("valid"), true}};
    const std::optional<EtkInputRules>& rules = objects.at(objectIndex).inputRules;
    if (!rules)
        return {{QStringLiteral("valid"), true}, {QStringLiteral("formatted"), value}};
    QString error;
    const bool valid = validateLabelInput(*rules, value, error);
    // The error and the formatted value are returned whether or not the value is valid.
    return {{QStringLiteral("valid"), valid},
            {QStringLiteral("error"), error},
            {QStringLiteral("formatted"), formatLabelInput(*rules, value)}};
}

QVariantMap LabelView::readValuesFile(const QUrl& file) const
{
    // The qualified name calls the free function, not this member.
    return marvolect::readValuesFile(file);
}

} // namespace marvolect
