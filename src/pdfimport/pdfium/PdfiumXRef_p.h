#pragma once
// The cross-reference table Poppler keeps has one entry (about 40 bytes) for
// every object number up to the largest the file names, however few objects
// the file really holds: a 2 KB file naming object 30,000,000 makes Poppler
// allocate and fill 1.3 GB, again on every rebuild of a damaged table. These
// checks find that number before Poppler does.

#include <Stream.h>

#include <cstddef>

namespace marvolect::pdfium {

// Object numbers a document may use: a busy real file has well under a
// million objects; the table for this many is about 80 MB.
inline constexpr long long kMaxObjectNumber = 1LL << 21;
// A classic cross-reference table spends 20 bytes on every object number;
// compressed files need fewer, so only numbers far beyond that are refused:
// above what the file could list and above this floor, whose table Poppler
// fills in a few milliseconds.
inline constexpr long long kBytesPerObjectNumber = 20;
inline constexpr long long kMinObjectNumberLimit = 1LL << 16;

// The largest object number a file of `size` bytes may use.
inline long long objectNumberLimit(std::size_t size)
{
    const long long held = static_cast<long long>(size / kBytesPerObjectNumber);
    return held > kMaxObjectNumber ? kMaxObjectNumber : held > kMinObjectNumberLimit ? held : kMinObjectNumberLimit;
}

// The value of a hexadecimal digit, or -1.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The largest table size the file declares where Poppler reads one: /Size and
// /Index of trailers and cross-reference streams (the /Size of an embedded
// file's /Params aside) and the sections of cross-reference tables.
long long declaredTableSize(const char* data, std::size_t size);

// The largest object number Poppler's rebuild of a damaged table finds: it
// reads the file line by line (at most 255 bytes a line) and takes every
// "num gen obj" at a line start or after "endobj", as this does.
long long rebuiltTableSize(const char* data, std::size_t size);

// The document's file: a rebuild that would exceed the limit finds no data.
class GuardedStream : public MemStream
{
public:
    GuardedStream(const char* data, std::size_t size)
        : MemStream(data, 0, static_cast<Goffset>(size), Object(objNull)), m_data(data), m_size(size) { }

    // Called by Poppler before each rebuild of the table.
    void rebuildStarts();
    bool refused() const { return m_refused; }

    [[nodiscard]] bool reset() override { return !m_refused && MemStream::reset(); }

private:
    const char* m_data;
    std::size_t m_size;
    bool m_scanned = false;
    bool m_refused = false;
};

} // namespace marvolect::pdfium
