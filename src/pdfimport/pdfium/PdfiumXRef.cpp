// Finds the table size a PDF makes Poppler allocate before Poppler does. The
// numbers are read by Poppler's token rules and the rebuild scan follows its
// line reading, so what is counted here is what Poppler would count (or more).

#include "PdfiumXRef_p.h"

#include <Lexer.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace marvolect::pdfium {

namespace {

// PDF whitespace and delimiters end a name or a keyword.
bool isSpecial(unsigned char c)
{
    return Lexer::isSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The name starting after a '/' at `pos`, decoded as Poppler's lexer does
// (#hh escapes); `pos` ends after it.
std::string readName(const char* data, std::size_t size, std::size_t& pos)
{
    std::string name;
    while (pos < size && !isSpecial(static_cast<unsigned char>(data[pos]))) {
        char c = data[pos++];
        if (c == '#' && pos < size && hexValue(data[pos]) >= 0) {
            int value = hexValue(data[pos++]) << 4;
            if (pos < size) {
                const int low = hexValue(data[pos++]);
                if (low >= 0)
                    value += low;
            }
            c = static_cast<char>(value);
        }
        if (name.size() < 8) // only short names are looked for
            name += c;
    }
    return name;
}

// Numbers and keywords as Poppler's lexer reads them; whitespace and
// comments between them are skipped. Anything else ends a read.
class Tokens
{
public:
    Tokens(const char* data, std::size_t size, std::size_t pos) : m_data(data), m_size(size), m_pos(pos) { }

    // Skips whitespace and comments; false when they run on for more than
    // `kMaxGap` bytes (then the caller assumes the worst).
    bool skipGap()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == '%') {
                while (m_pos < m_size && m_data[m_pos] != '\r' && m_data[m_pos] != '\n')
                    ++m_pos;
            } else if (Lexer::isSpace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else {
                break;
            }
            if (m_pos - start > kMaxGap)
                return false;
        }
        return true;
    }

    // An integer token: 32 bit (`wide` false) or 64 bit; null when the next
    // token is something else.
    std::optional<long long> integer(bool wide = false)
    {
        std::size_t pos = m_pos;
        bool negative = false;
        if (pos < m_size && (m_data[pos] == '+' || m_data[pos] == '-'))
            negative = m_data[pos++] == '-';
        else if (pos >= m_size || !isDigit(m_data[pos]))
            return std::nullopt;
        long long value = 0;
        bool overflow = false;
        for (; pos < m_size && isDigit(m_data[pos]); ++pos) {
            if (value > (LLONG_MAX - 9) / 10)
                overflow = true;
            else
                value = value * 10 + (m_data[pos] - '0');
        }
        if (pos < m_size && m_data[pos] == '.')
            return std::nullopt; // a real
        m_pos = pos;
        if (negative)
            value = -value;
        if (overflow || value > (wide ? LLONG_MAX : INT_MAX) || value < (wide ? -LLONG_MAX : INT_MIN))
            return std::nullopt;
        return value;
    }

    bool keyword(std::string_view word)
    {
        std::size_t end = m_pos;
        while (end < m_size && !isSpecial(static_cast<unsigned char>(m_data[end])))
            ++end;
        if (std::string_view(m_data + m_pos, end - m_pos) != word)
            return false;
        m_pos = end;
        return true;
    }

    bool character(char c)
    {
        if (m_pos >= m_size || m_data[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

private:
    static constexpr std::size_t kMaxGap = 1024;
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

// Sentinel for a value hidden behind too much whitespace.
constexpr long long kUnknown = LLONG_MAX;

// The /Size of an embedded file's parameters is the file's length, not a
// table size: true when the innermost dictionary around `pos` follows /Params.
bool insideParams(const char* data, std::size_t pos)
{
    static constexpr std::string_view params = "/Params";
    const std::size_t stop = pos > 4096 ? pos - 4096 : 0;
    for (std::size_t i = pos; i >= stop + 2; --i) {
        if (data[i - 1] == '>' && data[i - 2] == '>')
            return false;
        if (data[i - 1] == '<' && data[i - 2] == '<') {
            std::size_t end = i - 2;
            while (end > 0 && Lexer::isSpace(static_cast<unsigned char>(data[end - 1])))
                --end;
            return end >= params.size() && std::string_view(data + end - params.size(), params.size()) == params;
        }
    }
    return false;
}

// /Size n: the table has n entries.
long long sizeAfter(const char* data, std::size_t size, std::size_t pos)
{
    Tokens tokens(data, size, pos);
    if (!tokens.skipGap())
        return kUnknown;
    return tokens.integer().value_or(0);
}

// /Index [first n first n …]: each section reaches first + n.
long long indexAfter(const char* data, std::size_t size, std::size_t pos, long long limit)
{
    Tokens tokens(data, size, pos);
    if (!tokens.skipGap())
        return kUnknown;
    if (!tokens.character('['))
        return 0;
    long long largest = 0;
    while (true) {
        if (!tokens.skipGap())
            return kUnknown;
        const std::optional<long long> first = tokens.integer();
        if (!tokens.skipGap())
            return kUnknown;
        const std::optional<long long> count = tokens.integer();
        if (!first || !count)
            return largest;
        largest = std::max(largest, *first + *count);
        if (largest > limit)
            return largest;
    }
}

// A cross-reference table at `pos` ("xref", then sections of "first n" and n
// entries "offset generation n|f"), read as far as Poppler reads it; the
// trailer's /Size is found by name.
long long tableAt(const char* data, std::size_t size, std::size_t pos, long long limit)
{
    Tokens tokens(data, size, pos);
    if (!tokens.keyword("xref"))
        return 0;
    long long largest = 0;
    while (true) {
        if (!tokens.skipGap())
            return kUnknown;
        const std::optional<long long> first = tokens.integer();
        if (!tokens.skipGap())
            return kUnknown;
        const std::optional<long long> count = tokens.integer();
        if (!first || !count || *first < 0 || *count < 0)
            return largest;
        largest = std::max(largest, *first + *count);
        if (largest > limit)
            return largest;
        for (long long i = 0; i < *count; ++i) {
            bool entry = tokens.skipGap() && tokens.integer(true);
            entry = entry && tokens.skipGap() && tokens.integer();
            entry = entry && tokens.skipGap() && (tokens.keyword("n") || tokens.keyword("f"));
            if (!entry)
                return largest;
        }
    }
}

// --- the rebuild's line scan

bool isPopplerSpace(char c)
{
    return Lexer::isSpace(static_cast<unsigned char>(c));
}

bool isCSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Lines as the rebuild reads them into its one 256-byte buffer: at most 255
// bytes, ended by LF, CR or CR LF. At the end the buffer keeps its contents.
class LineReader
{
public:
    LineReader(const char* data, std::size_t size) : m_data(data), m_size(size) { }

    bool next(char* buffer)
    {
        if (m_pos >= m_size)
            return false;
        // memchr and memcpy, not a loop over bytes: a 128 MB file of one
        // long line is read here before Poppler reads it again.
        const char* start = m_data + m_pos;
        const std::size_t window = std::min<std::size_t>(255, m_size - m_pos);
        std::size_t length = window;
        if (const void* lf = std::memchr(start, '\n', window))
            length = std::size_t(static_cast<const char*>(lf) - start);
        if (const void* cr = std::memchr(start, '\r', length))
            length = std::size_t(static_cast<const char*>(cr) - start);
        std::memcpy(buffer, start, length);
        buffer[length] = '\0';
        m_pos += length;
        if (length < window && m_data[m_pos++] == '\r' && m_pos < m_size && m_data[m_pos] == '\n')
            ++m_pos;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// After a number: the rest of the line or, at its end, the next line.
char* afterNumber(char* p, char* buffer, LineReader& lines)
{
    while (*p && isDigit(*p))
        ++p;
    if (*p == '\0') {
        lines.next(buffer);
        p = buffer;
    } else if (isCSpace(*p)) {
        ++p;
    } else {
        return nullptr;
    }
    while (*p && isCSpace(*p))
        ++p;
    return p;
}

} // namespace

long long declaredTableSize(const char* data, std::size_t size)
{
    const long long limit = objectNumberLimit(size);
    // Only a '/' or an 'x' can start what is looked for; memchr finds the
    // next of each far faster than a loop over every byte of a large file.
    const auto next = [data, size](char c, std::size_t from) {
        const void* found = std::memchr(data + from, c, size - from);
        return found != nullptr ? std::size_t(static_cast<const char*>(found) - data) : size;
    };
    std::size_t slash = next('/', 0);
    std::size_t ex = next('x', 0);
    long long largest = 0;
    std::size_t pos = 0;
    while (largest <= limit) {
        if (slash < pos)
            slash = next('/', pos);
        if (ex < pos)
            ex = next('x', pos);
        pos = std::min(slash, ex);
        if (pos >= size)
            break;
        if (data[pos] == '/') {
            const std::size_t start = pos;
            ++pos;
            const std::string name = readName(data, size, pos);
            if (name == "Size") {
                const long long value = sizeAfter(data, size, pos);
                if (value > limit && !insideParams(data, start))
                    largest = value;
            }
            else if (name == "Index")
                largest = std::max(largest, indexAfter(data, size, pos, limit));
        } else {
            if (size - pos >= 4 && std::memcmp(data + pos, "xref", 4) == 0 &&
                (size - pos == 4 || isSpecial(static_cast<unsigned char>(data[pos + 4]))))
                largest = std::max(largest, tableAt(data, size, pos, limit));
            ++pos;
        }
    }
    return largest;
}

long long rebuiltTableSize(const char* data, std::size_t size)
{
    const long long limit = objectNumberLimit(size);
    char buffer[256] = {};
    LineReader lines(data, size);
    long long largest = 0;
    while (lines.next(buffer)) {
        char* p = buffer;
        while (*p && isPopplerSpace(*p))
            ++p;
        // Each piece of the line before and after "endobj" is scanned on its own.
        bool once = true;
        char* token = nullptr;
        while ((token = std::strstr(p, "endobj")) != nullptr || once) {
            once = false;
            if (token) {
                once = true;
                *token = '\0';
            }
            if (std::strncmp(p, "trailer", 7) != 0 && isDigit(*p)) {
                const int number = static_cast<int>(std::strtol(p, nullptr, 10));
                char* q = number > 0 ? afterNumber(p, buffer, lines) : nullptr;
                if (q != nullptr && isDigit(*q))
                    q = afterNumber(q, buffer, lines);
                else
                    q = nullptr;
                if (q != nullptr && std::strncmp(q, "obj", 3) == 0) {
                    // Poppler gives up the whole rebuild at such a number.
                    if (number >= INT_MAX - 1 - 255)
                        return largest;
                    largest = std::max<long long>(largest, number);
                    if (largest > limit)
                        return largest;
                }
            }
            if (token) {
                p = token + 6;
                while (*p && isPopplerSpace(*p))
                    ++p;
            }
        }
    }
    return largest;
}

void GuardedStream::rebuildStarts()
{
    if (!m_scanned) {
        m_scanned = true;
        m_refused = rebuiltTableSize(m_data, m_size) > objectNumberLimit(m_size);
    }
}

} // namespace marvolect::pdfium
