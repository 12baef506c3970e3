// Joining the PDF files of a job's page runs: each file's objects get
// numbers in one numbering, its page tree's kids go into one tree, and what
// no page needs (the other files' catalogs, metadata and document
// information) is left out. Stream data is copied as it stands. Every run
// embeds the pictures it draws anew, so an image equal to one written
// before (its bytes and those of all it refers to) is written once and
// referred to from then on.

#include "PdfPageJoin_p.h"
#include "Sha256_p.h"

#include "language/Translation.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>

namespace marvolect {
namespace {

// Numbers the joined file gives its own objects; copied ones follow.
constexpr qint64 kPageTree = 1;
constexpr qint64 kCatalog = 2;
constexpr qint64 kInformation = 3;
constexpr qint64 kFirstCopied = 4;
// Every cross-reference entry is this long.
constexpr qsizetype kXrefEntry = 20;
// "startxref" stands within this many bytes of the end.
constexpr qsizetype kTailSearch = 1024;
// More objects than a file this size can hold mean a broken table.
constexpr qint64 kMinObjectBytes = 8;
// The joined file is written in parts of about this size: a run of large
// pictures makes a file of hundreds of megabytes.
constexpr qsizetype kWriteBytes = 4 * 1024 * 1024;

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

bool isRegular(char c)
{
    return !isWhite(c) && !isDelimiter(c);
}

bool isInteger(QByteArrayView token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A font subset's name starts with six capitals and a plus sign.
bool isSubsetName(QByteArrayView name)
{
    return name.size() > 8 && name.at(7) == '+'
        && std::all_of(name.begin() + 1, name.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Each file numbers its subsets from the same start; the joined file needs
// one tag per subset, or a reader may take one file's glyphs for another's.
QByteArray subsetTag(QByteArrayView tag, int file)
{
    quint64 v = quint64(file) + 1;
    for (const char c : tag)
        v = v * 131 + quint8(c);
    v ^= v >> 31;
    v *= 0xbf58476d1ce4e5b9ULL;
    v ^= v >> 29;
    QByteArray out(6, 'A');
    for (char& c : out) {
        c = char('A' + v % 26);
        v /= 26;
    }
    return out;
}

// A place in an object to write differently: a reference (to `target`)
// or a subset tag (target -1).
struct Edit
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qint64 target = -1;
    QByteArrayView key; // the last name before it
};

struct ObjectSpan
{
    qsizetype body = 0; // just after "obj"
    qsizetype end = 0;  // just after "endobj"
    QList<Edit> edits;
    qint64 count = -1; // the value of a "/Count" entry
    bool image = false; // an image XObject ("/Subtype /Image")
};

// One input file.
class InputFile
{
public:
    explicit InputFile(QByteArrayView bytes) : m_bytes(bytes) {}

    bool readTable()
    {
        const qsizetype tail = std::max<qsizetype>(0, m_bytes.size() - kTailSearch);
        const qsizetype start = m_bytes.sliced(tail).lastIndexOf(QByteArrayView("startxref"));
        if (start < 0)
            return false;
        qsizetype pos = tail + start + 9;
        qint64 table = 0;
        if (!readInteger(pos, table) || table < 0 || table >= m_bytes.size())
            return false;
        pos = table;
        if (!keywordAt(pos, "xref"))
            return false;
        pos += 4;
        const qint64 most = m_bytes.size() / kMinObjectBytes;
        for (;;) {
            skipWhite(pos);
            if (keywordAt(pos, "trailer"))
                break;
            qint64 first = 0;
            qint64 count = 0;
            if (!readInteger(pos, first) || !readInteger(pos, count) || first < 0 || count < 0
                || first + count > most)
                return false;
            skipWhite(pos);
            if (count > (m_bytes.size() - pos) / kXrefEntry)
                return false;
            if (qsizetype(first + count) > qsizetype(offsets.size()))
                offsets.resize(first + count, -1);
            for (qint64 i = 0; i < count; ++i, pos += kXrefEntry) {
                const QByteArrayView entry = m_bytes.sliced(pos, kXrefEntry);
                if (entry.at(17) != 'n')
                    continue;
                const QByteArrayView digits = entry.first(10);
                if (!isInteger(digits))
                    return false;
                const qint64 offset = digits.toLongLong();
                if (offset <= 0 || offset >= m_bytes.size())
                    return false;
                offsets[first + i] = offset;
            }
        }
        ObjectSpan trailer;
        if (!scan(pos + 7, "startxref", trailer))
            return false;
        for (const Edit& edit : std::as_const(trailer.edits)) {
            if (edit.key == "/Root")
                root = edit.target;
            else if (edit.key == "/Info")
                info = edit.target;
        }
        return exists(root) && (info < 0 || exists(info));
    }

    bool exists(qint64 number) const
    {
        return number > 0 && number < qint64(offsets.size()) && offsets[number] > 0;
    }

    // The object `number` from "obj" to "endobj".
    bool scanObject(qint64 number, ObjectSpan& span) const
    {
        qsizetype pos = 0;
        return objectBody(number, pos) && scan(pos, "endobj", span);
    }

    QByteArrayView bytes() const { return m_bytes; }

    std::vector<qint64> offsets; // by object number; -1 = free
    qint64 root = -1;
    qint64 info = -1;

private:
    void skipWhite(qsizetype& pos) const
    {
        while (pos < m_bytes.size()) {
            if (isWhite(m_bytes.at(pos))) {
                ++pos;
            } else if (m_bytes.at(pos) == '%') {
                while (pos < m_bytes.size() && m_bytes.at(pos) != '\n' && m_bytes.at(pos) != '\r')
                    ++pos;
            } else {
                break;
            }
        }
    }

    qsizetype tokenEnd(qsizetype pos) const
    {
        while (pos < m_bytes.size() && isRegular(m_bytes.at(pos)))
            ++pos;
        return pos;
    }

    bool keywordAt(qsizetype pos, QByteArrayView keyword) const
    {
        return tokenEnd(pos) == pos + keyword.size() && m_bytes.sliced(pos).startsWith(keyword);
    }

    bool readInteger(qsizetype& pos, qint64& value) const
    {
        skipWhite(pos);
        const qsizetype end = tokenEnd(pos);
        const QByteArrayView token = m_bytes.sliced(pos, end - pos);
        if (!isInteger(token) || token.size() > 15)
            return false;
        value = token.toLongLong();
        pos = end;
        return true;
    }

    // "n g R" at `pos`: its end and target.
    bool referenceAt(qsizetype pos, qsizetype& end, qint64& target) const
    {
        qint64 generation = 0;
        if (!readInteger(pos, target) || !readInteger(pos, generation))
            return false;
        skipWhite(pos);
        if (pos >= m_bytes.size() || m_bytes.at(pos) != 'R' || (pos + 1 < m_bytes.size() && isRegular(m_bytes.at(pos + 1))))
            return false;
        end = pos + 1;
        return true;
    }

    // Where the object `number` starts, just after "n g obj".
    bool objectBody(qint64 number, qsizetype& pos) const
    {
        if (!exists(number))
            return false;
        pos = offsets[number];
        qint64 found = 0;
        qint64 generation = 0;
        if (!readInteger(pos, found) || found != number || !readInteger(pos, generation))
            return false;
        skipWhite(pos);
        if (!keywordAt(pos, "obj"))
            return false;
        pos += 3;
        return true;
    }

    // A stream's length given as the number in another object.
    bool streamLength(qint64 number, qint64& length) const
    {
        qsizetype pos = 0;
        return objectBody(number, pos) && readInteger(pos, length);
    }

    bool skipString(qsizetype& pos) const
    {
        int depth = 0;
        for (; pos < m_bytes.size(); ++pos) {
            const char c = m_bytes.at(pos);
            if (c == '\\') {
                ++pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++pos;
                return true;
            }
        }
        return false;
    }

    // The tokens from `pos` to the keyword `last`, streams skipped.
    bool scan(qsizetype pos, QByteArrayView last, ObjectSpan& span) const
    {
        span = ObjectSpan();
        span.body = pos;
        QByteArrayView key;
        bool lengthNext = false;
        qint64 length = -1;
        for (;;) {
            skipWhite(pos);
            if (pos >= m_bytes.size())
                return false;
            const char c = m_bytes.at(pos);
            const bool lengthValue = std::exchange(lengthNext, false);
            if (c == '(') {
                if (!skipString(pos))
                    return false;
            } else if (c == '<' || c == '>') {
                if (pos + 1 < m_bytes.size() && m_bytes.at(pos + 1) == c) {
                    pos += 2;
                } else if (c == '<') {
                    const qsizetype close = m_bytes.indexOf('>', pos);
                    if (close < 0)
                        return false;
                    pos = close + 1;
                } else {
                    return false;
                }
            } else if (c == '[' || c == ']' || c == '{' || c == '}') {
                ++pos;
            } else if (c == '/') {
                const qsizetype end = tokenEnd(pos + 1);
                const QByteArrayView before = key;
                key = m_bytes.sliced(pos, end - pos);
                if (before == "/Subtype" && key == "/Image")
                    span.image = true;
                if (isSubsetName(key))
                    span.edits.append({pos + 1, pos + 7, -1, key});
                lengthNext = key == "/Length";
                pos = end;
            } else if (c == ')') {
                return false;
            } else {
                const qsizetype end = tokenEnd(pos);
                const QByteArrayView token = m_bytes.sliced(pos, end - pos);
                qsizetype referenceEnd = 0;
                qint64 target = 0;
                if (isInteger(token) && referenceAt(pos, referenceEnd, target)) {
                    span.edits.append({pos, referenceEnd, target, key});
                    if (lengthValue && !streamLength(target, length))
                        return false;
                    pos = referenceEnd;
                    continue;
                }
                if (lengthValue && isInteger(token) && token.size() <= 15)
                    length = token.toLongLong();
                if (key == "/Count" && isInteger(token) && token.size() <= 15)
                    span.count = token.toLongLong();
                pos = end;
                if (token == last) {
                    span.end = end;
                    return true;
                }
                if (token == "stream") {
                    if (pos < m_bytes.size() && m_bytes.at(pos) == '\r')
                        ++pos;
                    if (pos >= m_bytes.size() || m_bytes.at(pos) != '\n' || length < 0
                        || length > m_bytes.size() - pos - 1)
                        return false;
                    pos += 1 + length;
                    length = -1;
                }
            }
        }
    }

    QByteArrayView m_bytes;
};

// The page tree the catalog names.
bool readPageTree(const InputFile& file, ObjectSpan& tree, qint64& number)
{
    ObjectSpan catalog;
    if (!file.scanObject(file.root, catalog))
        return false;
    number = -1;
    for (const Edit& edit : std::as_const(catalog.edits)) {
        if (edit.key == "/Pages")
            number = edit.target;
    }
    return file.exists(number) && number != file.root && file.scanObject(number, tree);
}

} // namespace

qint64 pdfPageCount(QByteArrayView pdf)
{
    InputFile file(pdf);
    ObjectSpan tree;
    qint64 number = -1;
    if (!pdf.startsWith("%PDF-") || !file.readTable() || !readPageTree(file, tree, number))
        return -1;
    // Only a flat tree, as Qt writes it: every kid a page.
    const qint64 kids = std::count_if(tree.edits.cbegin(), tree.edits.cend(),
                                      [](const Edit& edit) { return edit.key == "/Kids" && edit.target >= 0; });
    return kids == tree.count ? kids : -1;
}

// Fingerprints of a file's objects: SHA-256 over an object's bytes with
// every reference replaced by the fingerprint of what it refers to, so that
// two objects have one fingerprint only where they and all they refer to
// are the same byte for byte, whatever their numbers.
class Fingerprints
{
public:
    Fingerprints(QByteArrayView bytes, const std::vector<ObjectSpan>& spans)
        : m_bytes(bytes), m_spans(spans), m_done(spans.size()), m_state(spans.size(), 0)
    {
    }

    // Empty where it cannot be told: references in a cycle or deeper than
    // an image's (its length, its mask and the mask's length), or a font
    // subset tag, which the join writes differently for each file.
    QByteArray of(qint64 number, int depth = 0)
    {
        if (m_state[number] == kDone)
            return m_done[number];
        if (m_state[number] == kVisiting || depth > kMaxDepth)
            return {};
        m_state[number] = kVisiting;
        const ObjectSpan& span = m_spans[number];
        Sha256 digest;
        bool ok = true;
        qsizetype pos = span.body;
        for (const Edit& edit : span.edits) {
            const QByteArray target = edit.target >= 0 ? of(edit.target, depth + 1) : QByteArray();
            ok = ok && !target.isEmpty();
            digest.add(m_bytes.sliced(pos, edit.begin - pos));
            digest.add(QByteArrayView("\0R", 2));
            digest.add(target);
            pos = edit.end;
        }
        digest.add(m_bytes.sliced(pos, span.end - pos));
        m_state[number] = kDone;
        m_done[number] = ok ? digest.result() : QByteArray();
        return m_done[number];
    }

private:
    static constexpr char kVisiting = 1;
    static constexpr char kDone = 2;
    static constexpr int kMaxDepth = 4;

    QByteArrayView m_bytes;
    const std::vector<ObjectSpan>& m_spans;
    std::vector<QByteArray> m_done;
    std::vector<char> m_state;
};

// One run's file, read on the thread that painted it.
struct PdfJoinPiece::Data
{
    qsizetype size = 0;
    bool first = false;
    QByteArray version;              // the first file's header line
    std::vector<ObjectSpan> spans;   // by object number; filled where needed
    std::vector<qint64> fixed;       // by object number: the joined file's own number for it, else 0
    QList<qint64> order;             // needed objects in file order
    QList<qint64> kids;              // the pages, in order
    QHash<qint64, QByteArray> images; // image objects' fingerprints, where they can be told
};

PdfJoinPiece::PdfJoinPiece() = default;
PdfJoinPiece::~PdfJoinPiece() = default;
PdfJoinPiece::PdfJoinPiece(PdfJoinPiece&&) noexcept = default;
PdfJoinPiece& PdfJoinPiece::operator=(PdfJoinPiece&&) noexcept = default;

bool PdfJoinPiece::read(QByteArrayView pdf, bool first, QString& error, const std::function<void(qsizetype)>& passed)
{
    const QString broken = tx("Die Seiten des Druck-PDFs konnten nicht zusammengefügt werden.");
    d = std::make_unique<Data>();
    Data& data = *d;
    InputFile file(pdf);
    if (!pdf.startsWith("%PDF-") || !file.readTable()) {
        error = broken;
        return false;
    }
    data.size = pdf.size();
    data.first = first;

    // Every object the pages need, and for the first file the catalog's
    // and the document information's too.
    const qint64 count = qint64(file.offsets.size());
    data.spans.resize(count);
    std::vector<char> needed(count, 0);
    ObjectSpan tree;
    qint64 pageTree = -1;
    if (!readPageTree(file, tree, pageTree)) {
        error = broken;
        return false;
    }
    QList<qint64> open{pageTree};
    if (first) {
        open.append(file.root);
        if (file.info > 0)
            open.append(file.info);
    }
    while (!open.isEmpty()) {
        const qint64 number = open.takeLast();
        if (needed[number])
            continue;
        needed[number] = 1;
        if (!file.scanObject(number, data.spans[number])) {
            error = broken;
            return false;
        }
        for (const Edit& edit : std::as_const(data.spans[number].edits)) {
            if (edit.target < 0)
                continue;
            // Only the first file's catalog is kept; no page points at it.
            if (!file.exists(edit.target) || (edit.target == file.root && !first)) {
                error = broken;
                return false;
            }
            if (!needed[edit.target])
                open.append(edit.target);
        }
    }

    // Looking at every object brought the file in nearly whole.
    if (passed)
        passed(pdf.size());
    data.fixed.assign(count, 0);
    for (qint64 n = 1; n < count; ++n) {
        if (!needed[n])
            continue;
        if (n == pageTree)
            data.fixed[n] = kPageTree;
        else if (first && n == file.root)
            data.fixed[n] = kCatalog;
        else if (first && n == file.info)
            data.fixed[n] = kInformation;
        data.order.append(n);
    }
    Fingerprints fingerprints(pdf, data.spans);
    for (const qint64 n : std::as_const(data.order)) {
        if (data.spans[n].image) {
            if (const QByteArray fingerprint = fingerprints.of(n); !fingerprint.isEmpty())
                data.images.insert(n, fingerprint);
            if (passed)
                passed(data.spans[n].end);
        }
    }
    std::sort(data.order.begin(), data.order.end(),
              [&](qint64 a, qint64 b) { return file.offsets[a] < file.offsets[b]; });
    for (const Edit& edit : std::as_const(data.spans[pageTree].edits)) {
        if (edit.key == "/Kids" && edit.target >= 0)
            data.kids.append(edit.target);
    }
    if (first) {
        const qsizetype line = pdf.indexOf('\n');
        data.version = pdf.first(line > 0 ? line : 8).trimmed().toByteArray();
    }
    return true;
}

PdfPageJoin::PdfPageJoin(QIODevice& output) : m_output(output)
{
    m_offsets.resize(kFirstCopied, 0);
}

bool PdfPageJoin::write(QByteArrayView bytes)
{
    if (m_output.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    m_written += bytes.size();
    return true;
}

namespace {

void appendNumber(QByteArray& out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, end - digits);
}

} // namespace

bool PdfPageJoin::append(const PdfJoinPiece& piece, QByteArrayView bytes, QString& error,
                         const std::function<void(qsizetype)>& passed)
{
    if (!piece.d || piece.d->first != (m_files == 0) || piece.d->size != bytes.size()) {
        error = tx("Die Seiten des Druck-PDFs konnten nicht zusammengefügt werden.");
        return false;
    }
    const PdfJoinPiece::Data& data = *piece.d;
    const qint64 count = qint64(data.spans.size());

    // An image equal to one written before, or to one earlier in this file,
    // is dropped in favour of that one.
    std::vector<qint64> joined(count, 0); // by object number: its number in the joined file
    std::vector<qint64> same(count, -1);  // a dropped image's equal in this file
    std::vector<char> dropped(count, 0);
    QHash<QByteArray, qint64> firstHere;
    for (const qint64 n : data.order) {
        const auto image = data.images.constFind(n);
        if (image == data.images.cend())
            continue;
        if (const auto written = m_images.constFind(*image); written != m_images.cend()) {
            joined[n] = *written;
            dropped[n] = 1;
        } else if (const auto earlier = firstHere.constFind(*image); earlier != firstHere.cend()) {
            same[n] = *earlier;
            dropped[n] = 1;
        } else {
            firstHere.insert(*image, n);
        }
    }
    // What the pages still need, without what only dropped images needed.
    std::vector<char> kept(count, 0);
    QList<qint64> open;
    for (const qint64 n : data.order) {
        if (data.fixed[n] > 0)
            open.append(n);
    }
    while (!open.isEmpty()) {
        qint64 n = open.takeLast();
        if (dropped[n])
            n = same[n];
        if (n < 0 || kept[n])
            continue;
        kept[n] = 1;
        for (const Edit& edit : data.spans[n].edits) {
            if (edit.target >= 0)
                open.append(edit.target);
        }
    }
    qint64 next = qint64(m_offsets.size());
    for (const qint64 n : data.order) {
        if (kept[n])
            joined[n] = data.fixed[n] > 0 ? data.fixed[n] : next++;
    }
    for (const qint64 n : data.order) {
        if (same[n] >= 0)
            joined[n] = joined[same[n]];
        else if (kept[n] && data.images.contains(n))
            m_images.insert(data.images.value(n), joined[n]);
    }
    m_offsets.resize(next, 0);

    QByteArray out;
    out.reserve(kWriteBytes + 1024);
    if (data.first)
        out += data.version + "\n%\xE2\xE3\xCF\xD3\n";
    for (const qint64 n : std::as_const(data.order)) {
        if (!kept[n])
            continue;
        const ObjectSpan& span = data.spans[n];
        if (out.size() >= kWriteBytes) {
            if (!write(out)) {
                error = m_output.errorString();
                return false;
            }
            out.resize(0);
            if (passed)
                passed(span.body);
        }
        m_offsets[joined[n]] = m_written + out.size();
        appendNumber(out, joined[n]);
        out += " 0 obj";
        qsizetype pos = span.body;
        for (const Edit& edit : span.edits) {
            out += bytes.sliced(pos, edit.begin - pos);
            if (edit.target < 0) {
                out += data.first ? bytes.sliced(edit.begin, 6) : subsetTag(bytes.sliced(edit.begin, 6), m_files);
            } else {
                appendNumber(out, joined[edit.target]);
                out += " 0 R";
            }
            pos = edit.end;
        }
        // A picture's stream goes out as it stands, without a copy.
        const QByteArrayView rest = bytes.sliced(pos, span.end - pos);
        if (rest.size() >= kWriteBytes) {
            if (!write(out) || !write(rest)) {
                error = m_output.errorString();
                return false;
            }
            out.resize(0);
        } else {
            out += rest;
        }
        out += '\n';
    }
    if (!write(out)) {
        error = m_output.errorString();
        return false;
    }
    for (const qint64 kid : std::as_const(data.kids))
        m_kids.append(joined[kid]);
    ++m_files;
    return true;
}

bool PdfPageJoin::finish(QString& error)
{
    if (m_files == 0 || m_offsets[kCatalog] == 0) {
        error = tx("Die Seiten des Druck-PDFs konnten nicht zusammengefügt werden.");
        return false;
    }
    QByteArray tail;
    // Written number by number: a long job has tens of thousands.
    tail.reserve(qsizetype(m_kids.size()) * 12 + qsizetype(m_offsets.size()) * kXrefEntry + 512);
    m_offsets[kPageTree] = m_written;
    appendNumber(tail, kPageTree);
    tail += " 0 obj\n<<\n/Type /Pages\n/Kids [\n";
    for (const qint64 kid : std::as_const(m_kids)) {
        appendNumber(tail, kid);
        tail += " 0 R\n";
    }
    tail += "]\n/Count ";
    appendNumber(tail, m_kids.size());
    tail += "\n>>\nendobj\n";
    if (m_offsets[kInformation] == 0) {
        m_offsets[kInformation] = m_written + tail.size();
        appendNumber(tail, kInformation);
        tail += " 0 obj\n<<\n>>\nendobj\n";
    }
    const qint64 table = m_written + tail.size();
    tail += "xref\n0 ";
    appendNumber(tail, qint64(m_offsets.size()));
    tail += "\n0000000000 65535 f \n";
    for (size_t n = 1; n < m_offsets.size(); ++n) {
        // Ten digits, zero-padded: every entry has the same length.
        char entry[] = "0000000000 00000 n \n";
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof(digits), m_offsets[n]).ptr;
        if (end - digits > 10) {
            error = tx("Die Seiten des Druck-PDFs konnten nicht zusammengefügt werden.");
            return false;
        }
        std::copy(digits, end, entry + 10 - (end - digits));
        tail.append(entry, kXrefEntry);
    }
    tail += "trailer\n<<\n/Size ";
    appendNumber(tail, qint64(m_offsets.size()));
    tail += "\n/Info ";
    appendNumber(tail, kInformation);
    tail += " 0 R\n/Root ";
    appendNumber(tail, kCatalog);
    tail += " 0 R\n>>\nstartxref\n";
    appendNumber(tail, table);
    tail += "\n%%EOF\n";
    if (!write(tail)) {
        error = m_output.errorString();
        return false;
    }
    return true;
}

} // namespace marvolect
