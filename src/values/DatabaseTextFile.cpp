/*
 * Reads the text files that feed label databases and parses semicolon-separated CSV into a
 * CsvTable. readDatabaseTextFile loads the bytes under a size limit and picks UTF-8 or UTF-16 from
 * a byte-order mark; unmarked bytes that are not valid UTF-8 become Windows-1252. readCsvTable
 * stores that text in the table and runs CsvParser over the same string, so data fields can stay
 * spans of it without copies. The parser is a state machine that feeds appendSpan, finishField and
 * finishRecord. The first non-blank record becomes the header, and every later record must have
 * exactly its width.
 */
#include "values/DatabaseTextFile_p.h"
#include "document/RegularFile.h"

#include "language/Translation.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {

namespace {

// Only regular files qualify: the path comes from label and database files,
// and a FIFO or device could block forever.
enum class ReadResult { Ok, OpenFailed, TooLargeOrUnreadable };

// Reduces readRegularFile's outcomes to three. Only an open failure keeps its errno text; every
// other outcome shares one result.
ReadResult readLimited(const QString& path, QByteArray& data, QString& openError)
{
    int openErrno = 0;
    switch (readRegularFile(path, kDatabaseTextFileLimit, data, &openErrno)) {
    case RegularFileRead::Ok:
        return ReadResult::Ok;
    case RegularFileRead::OpenFailed:
        openError = qt_error_string(openErrno);
        return ReadResult::OpenFailed;
    default:
        return ReadResult::TooLargeOrUnreadable;
    }
}

// Windows-1252 for 0x80..0x9F; the five undefined bytes keep their C1 code.
constexpr char16_t windows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte becomes one UTF-16 unit, so the output is as long as the input. Bytes outside
// 0x80..0x9F keep their Latin-1 value.
QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(windows1252[b - 0x80]) : QChar(b);
    }
    return text;
}

// A high surrogate followed by a low one is a pair, and the low one is skipped. Any other
// surrogate fails, including a high surrogate in the last position.
bool wellFormedUtf16(const QString& text)
{
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate())
            ++i;
        else if (p[i].isSurrogate())
            return false;
    }
    return true;
}

enum class CsvState { FieldStart, Unquoted, Quoted, AfterQuote };

// Field values of data records are spans of the decoded text wherever they
// stand in one piece (QString::fromRawData, no copy); CsvTable keeps that
// text alive. Header names are always copies, since they leave the module.
class CsvParser
{
public:
    CsvParser(CsvTable& table, QString& error, bool headerOnly)
        : m_table(table), m_error(error), m_headerOnly(headerOnly)
    {
    }

    // Returns false on error.
    bool parse(const QString& text)
    {
        // m_text points into `text`, which the caller keeps alive. appendSpan and
        // QString::fromRawData rely on that pointer until parsing ends.
        m_text = text.constData();
        const char16_t* u = reinterpret_cast<const char16_t*>(m_text);
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            if (m_state == CsvState::Quoted) {
                // Inside quotes only a quote matters, so one search skips the whole field content,
                // including ';' and line ends.
                const qsizetype quote = QStringView(u + i, n - i).indexOf(u'"');
                // Without a closing quote the rest is kept, and the check after the loop reports
                // the unclosed field.
                if (quote < 0) {
                    appendSpan(i, n - i);
                    i = n;
                    break;
                }
                // For example, `a""b` inside quotes appends the span `a"` and continues at `b`.
                // The second quote is skipped, so the pieces are no longer contiguous.
                if (i + quote + 1 < n && u[i + quote + 1] == u'"') {
                    appendSpan(i, quote + 1); // the doubled quote as one
                    i += quote + 2;
                } else {
                    appendSpan(i, quote);
                    i += quote + 1;
                    m_state = CsvState::AfterQuote;
                }
                continue;
            }
            const char16_t c = u[i];
            // A ';' ends the field in any state, including right after a closing quote.
            if (c == u';') {
                ++i;
                if (!finishField())
                    return false;
                continue;
            }
            // CR LF counts as one line end, and a lone CR also ends a record.
            if (c == u'\n' || c == u'\r') {
                ++i;
                if (c == u'\r' && i < n && u[i] == u'\n')
                    ++i;
                if (!finishRecord())
                    return false;
                // Only set in header-only mode once the header is stored, so the rest of the file
                // is never parsed.
                if (m_done)
                    return true;
                continue;
            }
            if (c == u'"') {
                // A quote may only open a field, so `ab"c` fails.
                if (m_state != CsvState::FieldStart)
                    return fail(tx("Ungültige Anführungszeichen in der CSV-Datei."));
                m_state = CsvState::Quoted;
                ++i;
                continue;
            }
            // After a closing quote only ';' or a line end may follow, so `"a"b` fails.
            if (m_state == CsvState::AfterQuote)
                return fail(tx("Ungültige Anführungszeichen in der CSV-Datei."));
            // An unquoted run up to the next ';', line end or quote.
            qsizetype end = i + 1;
            // Every stop character is at or below ';', so most characters pass on the first
            // comparison.
            while (end < n
                   && (u[end] > u';'
                       || (u[end] != u';' && u[end] != u'\n' && u[end] != u'\r' && u[end] != u'"')))
                ++end;
            appendSpan(i, end - i);
            m_state = CsvState::Unquoted;
            i = end;
        }
        if (m_state == CsvState::Quoted)
            return fail(tx("Ein CSV-Feld wurde nicht mit einem Anführungszeichen geschlossen."));
        // Handles a last line without a line end. Fields already finished on it, or a field still
        // open, complete the record. For example, a trailing ";" leaves FieldStart, but m_record
        // or m_filled is non-empty, so an empty last field is added.
        const bool started = m_table.header.isEmpty() ? !m_record.isEmpty() : m_filled > 0;
        if (started || m_state != CsvState::FieldStart) {
            if (!finishRecord())
                return false;
            if (m_done)
                return true;
        }
        // Reached for empty text or text of blank lines only.
        if (m_table.header.isEmpty())
            return fail(tx("Die CSV-Datei enthält keine Kopfzeile."));
        return true;
    }

private:
    bool fail(const QString& message)
    {
        m_error = message;
        return false;
    }

    // records.size() + 1 is the 1-based number of the data record being parsed, not counting the
    // header.
    QString countMismatch() const
    {
        return tx("CSV-Datensatz %1 hat eine andere Spaltenzahl als die Kopfzeile.")
            .arg(m_table.records.size() + 1);
    }

    // Contiguous pieces only lengthen one span. The first gap (a skipped doubled quote) moves the
    // span into m_copy, and later pieces are appended there.
    void appendSpan(qsizetype start, qsizetype length)
    {
        if (length == 0)
            return;
        if (m_copy.isNull() && m_spanLength == 0) {
            m_spanStart = start;
            m_spanLength = length;
        } else if (m_copy.isNull() && m_spanStart + m_spanLength == start) {
            m_spanLength += length;
        } else {
            if (m_copy.isNull())
                m_copy = QString(m_text + m_spanStart, m_spanLength);
            m_copy.append(m_text + start, length);
        }
    }

    bool finishField()
    {
        m_state = CsvState::FieldStart;
        // Header names are copied into new strings, so they do not depend on the decoded text.
        if (m_table.header.isEmpty()) {
            // Checked before appending, so 2000 names pass and the 2001st fails.
            if (m_record.size() == kCsvColumnLimit)
                return fail(tx("Die CSV-Kopfzeile enthält mehr als %1 Feldnamen.").arg(kCsvColumnLimit));
            if (!m_copy.isNull())
                m_record.append(std::exchange(m_copy, QString()));
            else
                m_record.append(QString(m_text + m_spanStart, m_spanLength));
            m_spanLength = 0;
            return true;
        }
        // Data records fill a list of the header's size in place.
        const qsizetype columns = m_table.header.size();
        // The first field of each data record sizes the list to the header once. Later fields are
        // written through m_slots.
        if (m_filled == 0 && m_record.isEmpty()) {
            m_record.reserve(columns); // resize() alone would allocate for growth
            m_record.resize(columns);
            m_slots = m_record.data();
        }
        // A data record only grows: once it has more fields than the
        // header it fails anyway, so stop before a long line costs memory.
        if (m_filled == columns)
            return fail(countMismatch());
        QString& slot = m_slots[m_filled++];
        // An empty field leaves its slot as the null QString that resize() put there.
        if (!m_copy.isNull())
            slot = std::exchange(m_copy, QString());
        else if (m_spanLength > 0)
            slot = QString::fromRawData(m_text + m_spanStart, m_spanLength);
        m_spanLength = 0;
        return true;
    }

    bool finishRecord()
    {
        if (!finishField())
            return false;
        if (m_table.header.isEmpty()) {
            // A blank line before the header gives one empty name. It is dropped, so leading blank
            // lines are skipped.
            if (m_record.size() == 1 && m_record.constFirst().isEmpty()) {
                m_record.clear();
                return true;
            }
            QSet<QString> seen;
            seen.reserve(m_record.size());
            for (const QString& name : std::as_const(m_record)) {
                // Names are compared case-folded, so "Name" and "NAME" are duplicates. Names that
                // are blank after trimming also fail.
                const QString folded = name.toCaseFolded();
                if (name.trimmed().isEmpty() || seen.contains(folded))
                    return fail(tx("Die CSV-Kopfzeile enthält leere oder doppelte Feldnamen."));
                seen.insert(folded);
            }
            m_table.header = std::move(m_record);
            m_record = QStringList();
            if (m_headerOnly)
                m_done = true;
            return true;
        }
        // A blank data line is skipped. A line holding only ";" has two fields and is checked like
        // any record.
        if (m_filled == 1 && m_slots[0].isEmpty()) {
            m_filled = 0;
            return true;
        }
        if (m_filled != m_table.header.size())
            return fail(countMismatch());
        if (m_table.records.size() >= kCsvRecordLimit)
            return fail(tx("Die CSV-Datei enthält mehr als %1 Datensätze.").arg(kCsvRecordLimit));
        // For example, with 2000 columns the 8000th record reaches exactly 16000000 fields and
        // passes; the 8001st fails.
        if ((m_table.records.size() + 1) * m_filled > kCsvFieldLimit)
            return fail(tx("Die CSV-Datei enthält mehr als %1 Felder.").arg(kCsvFieldLimit));
        // After the move m_slots points into the stored record. The next record's first field
        // finds m_record empty and sets it anew.
        m_table.records.append(std::move(m_record));
        m_record = QStringList();
        m_filled = 0;
        return true;
    }

    CsvTable& m_table;
    QString& m_error;
    const bool m_headerOnly;
    const QChar* m_text = nullptr;
    CsvState m_state = CsvState::FieldStart;
    // The current field: one span of the text, or a copy once it is split
    // by a doubled quote.
    qsizetype m_spanStart = 0;
    qsizetype m_spanLength = 0;
    QString m_copy;
    QStringList m_record;
    QString* m_slots = nullptr;
    qsizetype m_filled = 0; // fields of the current data record
    bool m_done = false;
};

} // namespace

// Leaves `text` unchanged on failure and clears `error` on success.
bool readDatabaseTextFile(const QString& path, QString& text, QString& error)
{
    QByteArray bytes;
    QString openError;
    switch (readLimited(path, bytes, openError)) {
    case ReadResult::OpenFailed:
        error = tx("Datei konnte nicht gelesen werden. %1").arg(openError);
        return false;
    case ReadResult::TooLargeOrUnreadable:
        error = tx("Die Textdatei ist zu groß oder nicht lesbar.");
        return false;
    case ReadResult::Ok:
        break;
    }

    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype bomSize = 0;
    // A UTF-8 mark only sets its size, since UTF-8 is already the default.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bomSize = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        bomSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        bomSize = 2;
    }

    // Stateless, so a sequence cut off at the end counts as invalid; a second
    // mark after the removed one stays text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless
                                          | QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(QByteArrayView(bytes).sliced(bomSize));
    // Qt's UTF-16 decoder passes a dangling byte and lone surrogates.
    const bool invalid = decoder.hasError()
                         || (encoding != QStringConverter::Utf8
                             && ((bytes.size() - bomSize) % 2 != 0 || !wellFormedUtf16(decoded)));
    // A marked file that fails its encoding is an error. Unmarked text has only been tried as
    // UTF-8, and the Windows-1252 decode cannot fail.
    if (invalid) {
        if (bomSize > 0) {
            error = tx("Die Textdatei entspricht nicht ihrer angegebenen Zeichenkodierung.");
            return false;
        }
        decoded = decodeWindows1252(bytes);
    }
    // Frees the raw bytes now that only the decoded text is needed.
    bytes = QByteArray();
    // This also rejects unmarked UTF-16. Its zero bytes are valid UTF-8 and decode to U+0000.
    if (decoded.contains(QChar(u'\0'))) {
        error = tx("Die Textdatei enthält ein ungültiges Nullzeichen.");
        return false;
    }
    text = std::move(decoded);
    error.clear();
    return true;
}

bool readCsvTable(const QString& path, CsvTable& table, QString& error, bool headerOnly)
{
    // The parsed string must be table.text itself, because record spans point into it.
    if (!readDatabaseTextFile(path, table.text, error))
        return false;
    CsvParser parser(table, error, headerOnly);
    if (!parser.parse(table.text))
        return false;
    error.clear();
    return true;
}

bool csvFieldNames(const QString& csvPath, QStringList& names, QString& error)
{
    CsvTable table;
    if (!readCsvTable(csvPath, table, error, true))
        return false;
    // Header names are copies, so they remain valid after the local table is destroyed.
    names = table.header;
    return true;
}

} // namespace marvolect
