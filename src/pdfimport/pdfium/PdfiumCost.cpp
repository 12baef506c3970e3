// Content streams read once for their cost: a tokenizer that follows PDF's
// lexical rules closely enough to count what Poppler's parser will meet, and
// the costs of streams with what they paint, cached per document.

#include "PdfiumCost_p.h"
#include "PdfiumXRef_p.h"

#include <Annot.h>
#include <Dict.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace marvolect::pdfium {

namespace {

// Above any budget, with room to add without overflow.
constexpr long long kCostCap = kMaxOperations + 1;
// Names a stream paints or shows, each kept once: a real page uses a handful.
constexpr std::size_t kMaxNames = 4096;
// Words and names longer than this keep only their first bytes, so two names that agree in their
// first 127 bytes are counted as one.
constexpr std::size_t kMaxNameLength = 127;
// Poppler stops nesting forms and glyph procedures far before this.
constexpr int kMaxNesting = 128;

// Both arguments are at most kCostCap and never negative, so their sum fits before the clamp:
// add(10'000'000, 5) gives kCostCap, 10'000'001.
long long add(long long a, long long b)
{
    return std::min(a + b, kCostCap);
}

// Compares against kCostCap / b before multiplying, so the product is never formed when it could
// overflow: times(3, 4'000'000) sees 3 > 2 and returns kCostCap.
long long times(long long a, long long b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > kCostCap / b ? kCostCap : std::min(a * b, kCostCap);
}

// Each byte's class in PDF's lexical rules, looked up once per byte: a
// content stream of tens of megabytes is scanned before it may run.
enum CharClass : unsigned char { Regular, White, Delimiter };

constexpr std::array<CharClass, 256> kCharClasses = [] {
    std::array<CharClass, 256> classes{};
    // The explicit length 6 keeps the leading NUL in the view; without it the view would end at
    // that first byte and NUL would stay Regular.
    for (const unsigned char c : std::string_view("\0\t\n\f\r ", 6))
        classes[c] = White;
    // Any byte in neither list keeps the zero value, Regular.
    for (const unsigned char c : std::string_view("()<>[]{}/%"))
        classes[c] = Delimiter;
    return classes;
}();

bool isWhite(unsigned char c)
{
    return kCharClasses[c] == White;
}

bool isDelimiter(unsigned char c)
{
    return kCharClasses[c] == Delimiter;
}

// Byte by byte, so a token may span the decoder's chunks.
class Tokenizer
{
public:
    // The tokenizer writes its token count straight into `scan`, and finish() adds the names; the
    // scan must outlive it.
    explicit Tokenizer(StreamScan& scan) : m_scan(scan) { }

    void feed(const unsigned char* data, int count)
    {
        // White space, words and names are taken here a run at a time, as
        // step() would take them byte by byte; every other byte goes through
        // step().
        const CharClass* classes = kCharClasses.data();
        int i = 0;
        while (i < count) {
            // A Regular byte opens a Word with length 0, and the run loop below appends it, as
            // step()'s default case would.
            if (m_state == State::Between) {
                while (i < count && classes[data[i]] == White)
                    ++i;
                if (i == count)
                    return;
                if (classes[data[i]] == Regular) {
                    m_state = State::Word;
                    m_wordLength = 0;
                }
            }
            if (m_state == State::Word || m_state == State::Name) {
                const int start = i;
                while (i < count && classes[data[i]] == Regular)
                    ++i;
                append(data + start, i - start);
                if (i == count)
                    return;
                // Numbers, the most common token, are counted here without word(). Other words and
                // names go through endToken(), which finds operators and decodes names. A token
                // ended by a delimiter falls through to step(), which ends it and then handles the
                // delimiter.
                if (classes[data[i]] == White) { // ends the token and is skipped
                    if (m_state == State::Word && isNumberStart(m_word[0])) {
                        operand(); // as endToken() counts it
                        m_state = State::Between;
                    } else {
                        endToken();
                    }
                    ++i;
                    continue;
                }
            }
            step(data[i++]);
        }
    }

    void finish()
    {
        // Ends a token left open by the stream's last bytes, such as a final "Q" with no newline
        // after it. An unclosed string, comment or inline image adds nothing.
        endToken();
        // The maps become the scan's vectors, in no particular order.
        for (auto& [name, count] : m_painted)
            m_scan.painted.emplace_back(name, count);
        for (auto& [name, count] : m_shown)
            m_scan.shown.emplace_back(name, count);
    }

private:
    enum class State { Between, Comment, Literal, Hex, Name, Word, AfterLess, InlineData };

    void step(unsigned char c)
    {
        switch (m_state) {
        case State::Comment:
            if (c == '\r' || c == '\n')
                m_state = State::Between;
            return;
        // A backslash makes the next byte plain, and nested parentheses are balanced with m_depth.
        // Every byte but the closing one is counted: "(a\)b)" traces a, \, ), b and counts 4.
        case State::Literal:
            if (m_escape) {
                m_escape = false;
            } else if (c == '\\') {
                m_escape = true;
            } else if (c == '(') {
                ++m_depth;
            } else if (c == ')' && --m_depth == 0) {
                operand();
                m_state = State::Between;
                return;
            }
            ++m_stringBytes;
            return;
        // Bytes that are not hex digits, such as white space, are skipped. An odd digit count
        // rounds up: "<ABC>" counts 2 bytes.
        case State::Hex:
            if (c == '>') {
                m_stringBytes += (m_hexDigits + 1) / 2;
                operand();
                m_state = State::Between;
            } else if (hexValue(c) >= 0) {
                ++m_hexDigits;
            }
            return;
        case State::AfterLess:
            // "<<" opens a dictionary, which is no token itself; its keys and values are counted
            // as operands. Any other byte is replayed in the Hex state.
            if (c == '<') { // a dictionary opens
                m_state = State::Between;
                return;
            }
            m_state = State::Hex;
            m_hexDigits = 0;
            step(c);
            return;
        case State::InlineData:
            inlineData(c);
            return;
        case State::Name:
        case State::Word:
            // A Regular byte extends the token. Any other byte ends it and is then handled below
            // as a byte between tokens.
            if (kCharClasses[c] == Regular) {
                append(&c, 1);
                return;
            }
            endToken();
            break;
        case State::Between:
            break;
        }
        // Between tokens.
        if (isWhite(c))
            return;
        switch (c) {
        case '%':
            m_state = State::Comment;
            return;
        case '(':
            m_state = State::Literal;
            m_depth = 1;
            return;
        case '<':
            m_state = State::AfterLess;
            return;
        case '/':
            m_state = State::Name;
            m_wordLength = 0;
            return;
        // Closing delimiters and array brackets count as nothing; only the values between them do.
        case ')': case '>': case '[': case ']': case '{': case '}':
            return;
        default:
            m_state = State::Word;
            m_word[0] = char(c);
            m_wordLength = 1;
        }
    }

    void operand() { ++m_scan.tokens; }

    // Keeps the first kMaxNameLength bytes of a word or name.
    void append(const unsigned char* data, int count)
    {
        // m_wordLength never exceeds kMaxNameLength, so room never goes below zero; a 200-byte
        // name keeps 127 bytes.
        const std::size_t room = kMaxNameLength - m_wordLength;
        const std::size_t kept = std::size_t(count) < room ? std::size_t(count) : room;
        std::memcpy(m_word + m_wordLength, data, kept);
        m_wordLength += kept;
    }

    std::string_view currentWord() const { return std::string_view(m_word, m_wordLength); }
    bool is(std::string_view keyword) const { return currentWord() == keyword; }

    // Only the first byte is looked at, so "1.2.3" or "-" counts as a number.
    static bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

    void endToken()
    {
        if (m_state == State::Name) {
            // The decoded name waits for the next operator. In "/F1 12 Tf" the 12 is a number and
            // does not clear it, so Tf sees F1.
            m_name = decodedName(currentWord());
            operand();
        } else if (m_state == State::Word) {
            word();
        }
        if (m_state == State::Name || m_state == State::Word)
            m_state = State::Between;
    }

    static std::string decodedName(std::string_view raw)
    {
        std::string name;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // "#" followed by two hex digits becomes one byte: "A#42" decodes to "AB". A "#" with
            // fewer digits after it is kept as it is.
            if (raw[i] == '#' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
                name += char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
                i += 2;
            } else {
                name += raw[i];
            }
        }
        return name;
    }

    void word()
    {
        // The first byte rules out most comparisons: a stream is mostly
        // numbers and operators looked for by nothing here.
        const char first = m_word[0];
        // Every other word, known to PDF or not, counts as an operator, just as Poppler's parser
        // would meet it.
        if (isNumberStart(first) ||
            (first == 't' && is("true")) || (first == 'f' && is("false")) || (first == 'n' && is("null"))) {
            operand();
            return;
        }
        ++m_scan.tokens;
        // Do counts one paint of the last name. Tf sets the font for later text. Each text
        // operator charges the string bytes gathered since the previous operator to that font; for
        // "[(ab) -50 (c)] TJ" that is 3.
        if (first == 'D' && is("Do")) {
            count(m_painted, m_name, 1);
        } else if (first == 'T' && is("Tf")) {
            m_font = m_name;
        } else if ((first == 'T' && (is("Tj") || is("TJ"))) || ((first == '\'' || first == '"') && m_wordLength == 1)) {
            count(m_shown, m_font, m_stringBytes);
        } else if (first == 'I' && is("ID")) {
            m_state = State::InlineData;
            m_inlineStart = true;
            m_match = 0;
        }
        // Clearing after each operator makes an operator see only its own operands; m_font is kept
        // until the next Tf.
        m_name.clear();
        m_stringBytes = 0;
    }

    void count(std::unordered_map<std::string, long long>& names, const std::string& name, long long amount)
    {
        // Text before any Tf, a Do with no name and empty strings add nothing. Once kMaxNames
        // distinct names are held, new names are dropped, but names already held still add up.
        if (name.empty() || amount == 0)
            return;
        auto found = names.find(name);
        if (found != names.end())
            found->second = add(found->second, amount);
        else if (names.size() < kMaxNames)
            names.emplace(name, amount);
    }

    // Image data up to "EI" between white space, as Poppler's parser finds
    // the end of an inline image it cannot measure.
    void inlineData(unsigned char c)
    {
        // Treats the first byte after ID as if white space came before it. A white byte is
        // skipped; any other byte is checked at once in state 1.
        if (m_inlineStart) { // the one white-space byte after ID
            m_inlineStart = false;
            m_match = 1;
            if (isWhite(c))
                return;
        }
        // m_match counts progress: 0 nothing, 1 after white space, 2 after white space and E, 3
        // after white space and EI. "\nEI Q" ends the data at the space, and the space is replayed
        // between tokens.
        switch (m_match) {
        case 0:
            m_match = isWhite(c) ? 1 : 0;
            return;
        case 1:
            m_match = c == 'E' ? 2 : isWhite(c) ? 1 : 0;
            return;
        case 2:
            m_match = c == 'I' ? 3 : isWhite(c) ? 1 : 0;
            return;
        default:
            if (isWhite(c) || isDelimiter(c)) {
                ++m_scan.tokens; // EI
                m_state = State::Between;
                m_match = 0;
                step(c);
            } else {
                // "EIx" is image data, so the search starts over.
                m_match = 0;
            }
        }
    }

    StreamScan& m_scan;
    State m_state = State::Between;
    // Holds a word without a terminator; m_wordLength gives its length.
    char m_word[kMaxNameLength] = {};
    std::size_t m_wordLength = 0;
    // Parenthesis nesting inside a literal string; the string ends when this returns to 0.
    int m_depth = 0;
    bool m_escape = false;
    // Hex digits of the open hex string, halved and rounded up when it closes.
    long long m_hexDigits = 0;
    bool m_inlineStart = false;
    int m_match = 0;

    std::string m_name; // the last name operand since the last operator
    std::string m_font;
    long long m_stringBytes = 0; // shown by the next text operator
    std::unordered_map<std::string, long long> m_painted;
    std::unordered_map<std::string, long long> m_shown;
};

// A direct object yields Ref::INVALID(), which cost() treats as costing nothing.
Ref refOf(const Object& item)
{
    return item.isRef() ? item.getRef() : Ref::INVALID();
}

} // namespace

// A null stream, or one that cannot be reset, gives an empty scan of zero tokens.
StreamScan scanContent(Stream* stream)
{
    StreamScan scan;
    if (stream == nullptr || !stream->reset())
        return scan;
    Tokenizer tokenizer(scan);
    unsigned char buffer[65536];
    int read = 0;
    // The byte limit is checked before each read, so a long stream is read at most one 64 KiB
    // chunk past kMaxStreamBytes. The part after that is never counted.
    while (scan.bytes <= kMaxStreamBytes && (read = stream->doGetChars(int(sizeof buffer), buffer)) > 0) {
        scan.bytes += read;
        tokenizer.feed(buffer, read);
    }
    stream->close();
    tokenizer.finish();
    return scan;
}

// Walks outwards from the innermost scope and skips scopes without a dictionary or without the
// category. It returns the entry unfetched, so a reference stays a Ref that callers can use as a
// cache key. It returns null when no scope has the name.
Object ResourceScope::lookupNF(const char* category, const std::string& name) const
{
    for (const ResourceScope* scope = this; scope != nullptr; scope = scope->outer) {
        if (!scope->dict.isDict())
            continue;
        const Object entries = scope->dict.dictLookup(category);
        if (!entries.isDict())
            continue;
        Object found = entries.dictLookupNF(name.c_str()).copy();
        if (!found.isNull())
            return found;
    }
    return Object(objNull);
}

// Each Ref is scanned once, and anything not a stream is cached as an empty scan. The returned
// reference stays valid after later inserts because std::map never moves its nodes.
const StreamScan& StreamCosts::scan(Ref stream)
{
    auto found = m_scans.find(stream);
    if (found != m_scans.end())
        return found->second;
    Object object = m_xref->fetch(stream);
    StreamScan scan = object.isStream() ? scanContent(object.getStream()) : StreamScan();
    return m_scans.emplace(stream, std::move(scan)).first->second;
}

long long StreamCosts::cost(Ref stream, const ResourceScope* scope)
{
    return cost(stream, scope, 0);
}

long long StreamCosts::glyphCost(const Object& font, const ResourceScope* scope)
{
    return glyphCost(font, scope, 0);
}

long long StreamCosts::cost(Ref stream, const ResourceScope* scope, int depth)
{
    // An invalid Ref, too deep a nesting or a stream already being costed further up costs 0, so a
    // form that paints itself ends the recursion.
    if (stream == Ref::INVALID() || depth > kMaxNesting || m_active.count(stream) != 0)
        return 0;
    const Object object = m_xref->fetch(stream);
    if (!object.isStream())
        return 0;
    // A stream with resources of its own looks names up there first.
    ResourceScope own;
    const Object& resources = object.streamGetDict()->lookupNF("Resources");
    if (!resources.isNull()) {
        own.dict = resources.fetch(m_xref);
        // A direct Resources dictionary is keyed by the stream that holds it.
        own.key = resources.isRef() ? resources.getRef() : stream;
        own.outer = scope;
        scope = &own;
    }
    // The key includes the scope because the same form may resolve its names to different forms
    // and fonts under different resources.
    const std::pair<Ref, Ref> key(stream, scope != nullptr ? scope->key : Ref::INVALID());
    if (auto found = m_costs.find(key); found != m_costs.end())
        return found->second;

    // Marked before recursing and unmarked after, so only a cycle through this stream is cut
    // short.
    m_active.insert(stream);
    const StreamScan& read = this->scan(stream);
    long long total = std::min(read.tokens, kCostCap);
    if (scope != nullptr) {
        // Only references to Form XObjects add a cost; an image costs only its Do token. A form
        // costing 1000 that is painted 10 times adds 10'000.
        for (const auto& [name, count] : read.painted) {
            const Object item = scope->lookupNF("XObject", name);
            if (!item.isRef())
                continue;
            const Object xobject = item.fetch(m_xref);
            if (xobject.isStream() && xobject.streamGetDict()->lookup("Subtype").isName("Form"))
                total = add(total, times(count, cost(item.getRef(), scope, depth + 1)));
            if (total >= kCostCap)
                break;
        }
        // Each shown byte may run the font's dearest glyph procedure; fonts that are not Type 3
        // give 0. Twenty bytes in a font whose dearest procedure costs 500 add 10'000.
        for (const auto& [name, bytes] : read.shown) {
            const Object font = scope->lookupNF("Font", name);
            total = add(total, times(bytes, glyphCost(font, scope, depth + 1)));
            if (total >= kCostCap)
                break;
        }
    }
    m_active.erase(stream);
    m_costs.emplace(key, total);
    return total;
}

long long StreamCosts::glyphCost(const Object& font, const ResourceScope* scope, int depth)
{
    if (depth > kMaxNesting)
        return 0;
    // Only fonts given by reference are cached; a direct font dictionary is worked out again each
    // time.
    const std::pair<Ref, Ref> key(refOf(font), scope != nullptr ? scope->key : Ref::INVALID());
    if (font.isRef()) {
        if (auto found = m_glyphCosts.find(key); found != m_glyphCosts.end())
            return found->second;
    }
    const Object dict = font.fetch(m_xref);
    long long dearest = 0;
    if (dict.isDict() && dict.dictLookup("Subtype").isName("Type3")) {
        // Glyph procedures use the font's resources, else those in force.
        ResourceScope own;
        const Object& resources = dict.dictLookupNF("Resources");
        // The font's own scope is used only when the font is a reference, since its key is that
        // Ref.
        if (!resources.isNull() && font.isRef()) {
            own.dict = resources.fetch(m_xref);
            own.key = resources.isRef() ? resources.getRef() : font.getRef();
            own.outer = scope;
            scope = &own;
        }
        const Object procs = dict.dictLookup("CharProcs");
        if (procs.isDict()) {
            // One glyph's cost is the dearest procedure, since any code shown may run it.
            // Procedures given directly cost 0, and the loop stops once one reaches the cap.
            for (int i = 0; i < procs.dictGetLength() && dearest < kCostCap; ++i)
                dearest = std::max(dearest, cost(refOf(procs.dictGetValNF(i)), scope, depth + 1));
        }
    }
    if (font.isRef())
        m_glyphCosts.emplace(key, dearest);
    return dearest;
}

// --- the budget of one run

IFSDK_PAUSE*& threadPause()
{
    // One pointer per thread, so pauses set on different threads do not mix.
    thread_local IFSDK_PAUSE* pause = nullptr;
    return pause;
}

bool OperatorBudget::stop()
{
    // Once set, exceeded stays set, and later calls never poll the pause again.
    if (exceeded)
        return true;
    IFSDK_PAUSE* pause = threadPause();
    // A pause counts as exceeded too, but paused lets the caller tell it apart from a page over
    // budget.
    if (pause != nullptr && pause->NeedToPauseNow != nullptr && pause->NeedToPauseNow(pause))
        exceeded = paused = true;
    return exceeded;
}

bool OperatorBudget::enter(long long cost, long long own)
{
    // Every form, glyph procedure and tile enters here, so a page of a
    // million small forms is asked as often as a page of many operators.
    if (stop() || used + cost > kMaxOperations) {
        exceeded = true;
        return false;
    }
    used += own;
    return true;
}

bool abortWhenOverBudget(void* budget)
{
    // `budget` must point to an OperatorBudget.
    return static_cast<OperatorBudget*>(budget)->stop();
}

RunGuard::RunGuard(StreamCosts& costs, OperatorBudget& budget, const Object& pageResources, Ref page)
    : m_costs(costs), m_budget(budget)
{
    // The page's resources are the outermost scope, keyed by the page, with nothing outside them.
    m_page.dict = pageResources.copy();
    m_page.key = page;
}

bool RunGuard::stream(const Object& item)
{
    const Ref ref = refOf(item);
    // A stream given directly, not by reference, is not scanned and costs one operation.
    if (ref == Ref::INVALID())
        return m_budget.enter(1, 1);
    return m_budget.enter(m_costs.cost(ref, &m_page), m_costs.scan(ref).tokens);
}

bool RunGuard::contents(const Object& contents)
{
    if (!contents.isArray())
        return stream(contents);
    // All of the page's streams must fit before the first runs.
    long long cost = 0, own = 0;
    for (int i = 0; i < contents.arrayGetLength(); ++i) {
        const Ref ref = refOf(contents.arrayGetNF(i));
        cost = add(cost, m_costs.cost(ref, &m_page));
        own = add(own, ref == Ref::INVALID() ? 0 : m_costs.scan(ref).tokens);
    }
    return m_budget.enter(cost, own);
}

bool RunGuard::form(Ref form)
{
    return stream(form == Ref::INVALID() ? Object(objNull) : Object(form));
}

bool RunGuard::glyph(GfxState* state, int code)
{
    const std::shared_ptr<GfxFont>& font = state->getFont();
    // Fonts other than Type 3, codes outside 0..255 and procedures given directly each cost one
    // operation.
    if (!font || font->getType() != fontType3 || code < 0 || code > 255)
        return m_budget.enter(1, 1);
    const Ref ref = refOf(static_cast<Gfx8BitFont*>(font.get())->getCharProcNF(code));
    if (ref == Ref::INVALID())
        return m_budget.enter(1, 1);
    // The procedure runs with the font's resources, else the page's.
    ResourceScope scope;
    // When the font has no Resources, the fetch yields no dictionary and the page scope is used.
    const Object dict = m_costs.xref()->fetch(*font->getID());
    if (dict.isDict()) {
        const Object& resources = dict.dictLookupNF("Resources");
        scope.dict = resources.fetch(m_costs.xref());
        scope.key = resources.isRef() ? resources.getRef() : *font->getID();
    }
    scope.outer = &m_page;
    return m_budget.enter(m_costs.cost(ref, scope.dict.isDict() ? &scope : &m_page), m_costs.scan(ref).tokens);
}

bool RunGuard::tiles(GfxTilingPattern* pattern, long long cells)
{
    const int number = pattern->getPatternRefNum();
    XRefEntry* entry = number >= 0 ? m_costs.xref()->getEntry(number, false) : nullptr;
    if (entry == nullptr)
        return m_budget.enter(times(cells, 1), times(cells, 1));
    const Ref ref{number, entry->gen};
    // Each cell runs the pattern stream once: 100 cells of a pattern costing 2000 cost 200'000,
    // with times() keeping the product at the cap.
    return m_budget.enter(times(cells, m_costs.cost(ref, &m_page)), times(cells, m_costs.scan(ref).tokens));
}

bool RunGuard::annotation(Annot* annot)
{
    // A null annotation becomes null and goes through stream(), which charges one operation.
    const Object appearance = annot != nullptr ? annot->getAppearance() : Object(objNull);
    return stream(appearance);
}

} // namespace marvolect::pdfium
