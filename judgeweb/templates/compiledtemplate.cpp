#include "compiledtemplate.h"

#include <QHashFunctions>
#include <QStringList>

#include <cstring>
#include <utility>

namespace tarnvik {

namespace {

bool isBrace(QChar c)
{
    return c == QLatin1Char('{') || c == QLatin1Char('}');
}

// Index of the first brace at or after from, or end.
int nextBrace(const QChar* text, int from, int end)
{
    while (from < end && !isBrace(text[from]))
        ++from;
    return from;
}

QString tagName(const char* kind, const QString& name)
{
    return QLatin1String(kind) + name;
}

// The tag beginnings that a loop renumbers, in the order of its passes.
const char* const itemPrefixes[] = {"", "if ", "ifnot ", "else ", "end ", "loop "};

} // namespace

// Walks the chain of one tag name forward, skipping pieces that are no
// longer live tags. A pass searches forward only, so one walk per name and
// pass visits each tag of that name once, however many blocks there are.
class CompiledTemplate::Cursor
{
public:
    Cursor(const CompiledTemplate& owner, int first)
        : m_owner(owner),
          m_at(first)
    {
    }

    // The first live tag of the chain at or after index, or -1.
    int firstFrom(int index)
    {
        while (m_at >= 0 && (m_at < index || m_owner.m_pieces[size_t(m_at)].kind != Tag))
            m_at = m_owner.m_nextSame[size_t(m_at)];
        return m_at;
    }

private:
    const CompiledTemplate& m_owner;
    int m_at;
};

CompiledTemplate::CompiledTemplate(const QString& text)
{
    m_stores.append(text);
    cut(m_stores.first());
}

bool CompiledTemplate::isBraceFree(const QString& text)
{
    return nextBrace(text.constData(), 0, text.size()) == text.size();
}

// The canonical cut: a "{" whose next brace is a "}" opens a tag that ends
// there; any other brace is literal text.
void CompiledTemplate::cut(const QString& text)
{
    const QChar* d = text.constData();
    const int size = text.size();
    m_pieces.reserve(size_t(size / 8 + 4));
    int literalFrom = 0;
    char firstBrace = 0;
    char lastBrace = 0;
    const auto noteLiteralBrace = [&](QChar c) {
        const char brace = char(c.unicode());
        if (!firstBrace)
            firstBrace = brace;
        lastBrace = brace;
    };
    int at = nextBrace(d, 0, size);
    while (at < size) {
        if (d[at] == QLatin1Char('}')) {
            noteLiteralBrace(d[at]);
            at = nextBrace(d, at + 1, size);
            continue;
        }
        const int close = nextBrace(d, at + 1, size);
        if (close == size || d[close] == QLatin1Char('{')) {
            noteLiteralBrace(d[at]);
            at = close;
            continue;
        }
        addLiteral(0, literalFrom, at, firstBrace, lastBrace);
        m_pieces.push_back(Piece{0, at + 1, close - at - 1, Tag, 0, 0});
        literalFrom = close + 1;
        firstBrace = lastBrace = 0;
        at = nextBrace(d, close + 1, size);
    }
    addLiteral(0, literalFrom, size, firstBrace, lastBrace);
    reindex();
}

void CompiledTemplate::addLiteral(int store, int from, int to, char firstBrace, char lastBrace)
{
    if (to > from)
        m_pieces.push_back(Piece{store, from, to - from, Literal, firstBrace, lastBrace});
}

// Builds the chains of tag names and the brace links from the pieces.
void CompiledTemplate::reindex()
{
    const int count = int(m_pieces.size());
    m_nextSame.assign(size_t(count), -1);
    m_leftLink.resize(size_t(count));
    m_rightLink.resize(size_t(count));
    int tags = 0;
    for (int i = 0; i < count; ++i) {
        const Piece& piece = m_pieces[size_t(i)];
        const bool braced = piece.kind == Tag || (piece.kind == Literal && piece.firstBrace);
        m_leftLink[size_t(i)] = braced ? i : i - 1;
        m_rightLink[size_t(i)] = braced ? i : i + 1;
        tags += piece.kind == Tag ? 1 : 0;
    }

    size_t slots = 16;
    while (slots < size_t(tags) * 2)
        slots *= 2;
    m_slots.assign(slots, -1);
    m_chains.clear();
    m_chains.reserve(size_t(tags));
    const size_t mask = slots - 1;
    for (int i = 0; i < count; ++i) {
        if (m_pieces[size_t(i)].kind != Tag)
            continue;
        const QStringView name = nameOf(m_pieces[size_t(i)]);
        const uint hash = qHash(name);
        size_t slot = hash & mask;
        while (m_slots[slot] >= 0) {
            Chain& chain = m_chains[size_t(m_slots[slot])];
            if (chain.hash == hash && chain.name == name)
                break;
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] < 0) {
            m_slots[slot] = int(m_chains.size());
            m_chains.push_back(Chain{name, hash, i, i});
        } else {
            Chain& chain = m_chains[size_t(m_slots[slot])];
            m_nextSame[size_t(chain.last)] = i;
            chain.last = i;
        }
    }
}

int CompiledTemplate::chainOf(QStringView name) const
{
    const uint hash = qHash(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
        const Chain& chain = m_chains[size_t(m_slots[slot])];
        if (chain.hash == hash && chain.name == name)
            return m_slots[slot];
    }
    return -1;
}

int CompiledTemplate::headOf(const QString& name) const
{
    const int chain = chainOf(QStringView(name));
    return chain < 0 ? -1 : m_chains[size_t(chain)].first;
}

QStringView CompiledTemplate::nameOf(const Piece& piece) const
{
    return QStringView(m_stores.at(piece.store).constData() + piece.from, piece.length);
}

int CompiledTemplate::pieceLength(const Piece& piece) const
{
    switch (piece.kind) {
    case Tag:
        return piece.length + 2;
    case Literal:
        return piece.length;
    case Removed:
        break;
    }
    return 0;
}

const QChar* CompiledTemplate::pieceData(const Piece& piece) const
{
    // A tag's braces surround its name in its store.
    return m_stores.at(piece.store).constData() + piece.from - (piece.kind == Tag ? 1 : 0);
}

QString CompiledTemplate::text() const
{
    int size = 0;
    for (const Piece& piece : m_pieces)
        size += pieceLength(piece);
    QString result(size, Qt::Uninitialized);
    QChar* out = result.data();
    for (const Piece& piece : m_pieces) {
        const int length = pieceLength(piece);
        if (length > 0) {
            std::memcpy(out, pieceData(piece), sizeof(QChar) * size_t(length));
            out += length;
        }
    }
    return result;
}

int CompiledTemplate::setVariable(const QString& name, const QString& value)
{
    const int chain = chainOf(QStringView(name));
    if (chain < 0)
        return 0;
    const int first = m_chains[size_t(chain)].first;
    // Every tag of this name is replaced now, and a value without braces
    // can never form one again: the chain is done with.
    m_chains[size_t(chain)].first = -1;

    const int store = m_stores.size();
    m_stores.append(value);
    int count = 0;
    for (int at = first; at >= 0; at = m_nextSame[size_t(at)]) {
        Piece& piece = m_pieces[size_t(at)];
        if (piece.kind != Tag)
            continue;
        piece = Piece{store, 0, value.size(), Literal, 0, 0};
        loseBraces(at);
        ++count;
    }
    for (int at = first; at >= 0 && m_canonical; at = m_nextSame[size_t(at)]) {
        if (m_pieces[size_t(at)].store == store && joinsAround(at, at))
            m_canonical = false;
    }
    if (count == 0)
        m_stores.removeLast();
    return count;
}

// The first block from a piece on, found the way the passes find it: the
// first start tag, the first end tag behind it, and an else tag between.
CompiledTemplate::BlockSearch CompiledTemplate::findBlock(Cursor& starts, Cursor& elses,
                                                          Cursor& ends, int from,
                                                          Block* block) const
{
    const int start = starts.firstFrom(from);
    if (start < 0)
        return BlockSearch::None;
    const int end = ends.firstFrom(start + 1);
    if (end < 0)
        return BlockSearch::MissingEnd;
    const int otherwise = elses.firstFrom(start + 1);
    *block = Block{start, otherwise >= 0 && otherwise < end ? otherwise : -1, end};
    return BlockSearch::Found;
}

CompiledTemplate::Outcome CompiledTemplate::setCondition(const QString& name, bool value,
                                                         int* count)
{
    if (!resolvePass(tagName("if ", name), name, value, count))
        return m_canonical ? Outcome::MissingEnd : Outcome::Handover;
    if (!m_canonical)
        return Outcome::Handover;
    if (!resolvePass(tagName("ifnot ", name), name, !value, count))
        return m_canonical ? Outcome::MissingEnd : Outcome::Handover;
    return m_canonical ? Outcome::Completed : Outcome::Handover;
}

// One pass of a condition: keep one part of each block and search on from
// where the block began. Returns false at a start tag without an end tag,
// and stops (handing over) when a removal joined text into a new tag.
bool CompiledTemplate::resolvePass(const QString& startName, const QString& name, bool keepFirst,
                                   int* count)
{
    const bool ifNotPass = startName.startsWith(QLatin1String("ifnot "));
    Cursor starts(*this, headOf(startName));
    Cursor elses(*this, headOf(tagName("else ", name)));
    Cursor ends(*this, headOf(tagName("end ", name)));
    Block block{};
    for (int from = 0;; from = block.start) {
        const BlockSearch found = findBlock(starts, elses, ends, from, &block);
        if (found != BlockSearch::Found)
            return found == BlockSearch::None;
        ++*count;
        // The parts that go; each leaves a junction that may join text.
        int firstGone[2] = {block.start, block.end};
        int lastGone[2] = {block.start, block.end};
        if (block.otherwise >= 0 && keepFirst) {
            firstGone[1] = block.otherwise;
        } else if (block.otherwise >= 0) {
            lastGone[0] = block.otherwise;
        } else if (!keepFirst) {
            lastGone[0] = block.end;
            firstGone[1] = -1;
        }
        for (int part = 0; part < 2; ++part) {
            if (firstGone[part] >= 0)
                removeRange(firstGone[part], lastGone[part]);
        }
        for (int part = 0; part < 2; ++part) {
            if (firstGone[part] >= 0 && joinsAround(firstGone[part], lastGone[part])) {
                handOver(block.start, ifNotPass);
                return true;
            }
        }
    }
}

CompiledTemplate::Outcome CompiledTemplate::loop(const QString& name, int repetitions, int* count)
{
    const QString startName = tagName("loop ", name);
    const QString elseName = tagName("else ", name);
    const QString endName = tagName("end ", name);
    // Expanding a block renumbers the pieces: the walks start over each time.
    for (int from = 0;;) {
        Cursor starts(*this, headOf(startName));
        Cursor elses(*this, headOf(elseName));
        Cursor ends(*this, headOf(endName));
        Block block{};
        const BlockSearch found = findBlock(starts, elses, ends, from, &block);
        if (found == BlockSearch::None)
            return Outcome::Completed;
        if (found == BlockSearch::MissingEnd)
            return Outcome::MissingEnd;
        if (repetitions > 0 && hasLiteralBrace(block)) {
            // Renumbering acts on the body's text: a brace outside a tag
            // could begin a pattern that the pieces do not show. The passes
            // take this block as it is.
            handOver(block.start, false);
            return Outcome::Handover;
        }
        ++*count;
        if (!expandBlock(block, name, repetitions, &from))
            return Outcome::Handover;
    }
}

bool CompiledTemplate::hasLiteralBrace(const Block& block) const
{
    const int bodyEnd = block.otherwise >= 0 ? block.otherwise : block.end;
    for (int i = block.start + 1; i < bodyEnd; ++i) {
        const Piece& piece = m_pieces[size_t(i)];
        if (piece.kind == Literal && piece.firstBrace)
            return true;
    }
    return false;
}

// Replaces a loop block by its repeated body (or its else part) and
// renumbers the pieces. The next search starts where the block began.
bool CompiledTemplate::expandBlock(const Block& block, const QString& name, int repetitions,
                                   int* next)
{
    const int bodyEnd = block.otherwise >= 0 ? block.otherwise : block.end;
    std::vector<Piece> pieces;
    pieces.reserve(m_pieces.size() + size_t(qMax(repetitions, 0) * (bodyEnd - block.start)));
    const auto copyLive = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (m_pieces[size_t(i)].kind != Removed)
                pieces.push_back(m_pieces[size_t(i)]);
        }
    };
    copyLive(0, block.start);
    const int first = int(pieces.size());
    if (repetitions > 0)
        appendCopies(pieces, block.start + 1, bodyEnd, name, repetitions);
    else if (block.otherwise >= 0)
        copyLive(block.otherwise + 1, block.end);
    const int last = int(pieces.size()) - 1;
    copyLive(block.end + 1, int(m_pieces.size()));
    m_pieces.swap(pieces);
    reindex();

    const bool joined = last < first ? joinsAround(first, last)
                                     : joinsAround(first, first - 1) || joinsAround(last + 1, last);
    if (joined) {
        handOver(first, false);
        return false;
    }
    *next = first;
    return true;
}

namespace {

// A body tag that a loop renumbers: for item D it becomes head + D + "."
// + rest, where head is the prefix of the first pass whose pattern begins
// the tag, and the loop name.
struct Renumbered
{
    size_t piece;
    QString head;
    QStringView rest;
};

} // namespace

// Appends the body pieces [from, to) once per item, with the tags that
// continue with "name." renumbered for the item as the loop's passes do it
// on the text ({row.v} of item 2 becomes {row2.v}). One pass renumbers a
// tag at most: a later pattern begins with another prefix, and no prefix
// begins another one; with the empty prefix first, the name would have to
// begin the next prefix plus itself, which the digits of the item number
// never continue (prefixes hold no digits).
void CompiledTemplate::appendCopies(std::vector<Piece>& out, int from, int to, const QString& name,
                                    int repetitions)
{
    QStringList patterns;
    for (const char* prefix : itemPrefixes)
        patterns << QLatin1String(prefix) + name + QLatin1Char('.');

    std::vector<Piece> body;
    std::vector<Renumbered> renumbered;
    int renumberedLength = 0;
    for (int i = from; i < to; ++i) {
        const Piece& piece = m_pieces[size_t(i)];
        if (piece.kind == Removed)
            continue;
        body.push_back(piece);
        if (piece.kind != Tag)
            continue;
        const QStringView tag = nameOf(piece);
        for (int pass = 0; pass < patterns.size(); ++pass) {
            if (tag.startsWith(patterns.at(pass))) {
                const QStringView rest = tag.mid(patterns.at(pass).size());
                renumbered.push_back(
                    Renumbered{body.size() - 1, QLatin1String(itemPrefixes[pass]) + name, rest});
                renumberedLength += renumbered.back().head.size() + int(rest.size()) + 3;
                break;
            }
        }
    }

    // The renumbered tags of every copy go into one new store, "{" name "}";
    // an item number adds at most ten digits.
    QString names;
    names.reserve(repetitions * (renumberedLength + int(renumbered.size()) * 10));
    std::vector<std::pair<int, int>> spans; // where each renumbered name sits in names
    spans.reserve(size_t(repetitions) * renumbered.size());
    for (int item = 0; item < repetitions && !renumbered.empty(); ++item) {
        const QString digits = QString::number(item);
        for (const Renumbered& tag : renumbered) {
            const int start = names.size() + 1;
            names.append(QLatin1Char('{')).append(tag.head).append(digits).append(QLatin1Char('.'));
            names.append(tag.rest.data(), int(tag.rest.size())).append(QLatin1Char('}'));
            spans.emplace_back(start, names.size() - 1 - start);
        }
    }
    const int store = m_stores.size();
    m_stores.append(names);

    size_t span = 0;
    for (int item = 0; item < repetitions; ++item) {
        auto next = renumbered.cbegin();
        for (size_t i = 0; i < body.size(); ++i) {
            if (next != renumbered.cend() && next->piece == i) {
                out.push_back(Piece{store, spans[span].first, spans[span].second, Tag, 0, 0});
                ++span;
                ++next;
            } else {
                out.push_back(body[i]);
            }
        }
    }
}

void CompiledTemplate::removeRange(int first, int last)
{
    for (int at = first; at <= last; ++at) {
        Piece& piece = m_pieces[size_t(at)];
        if (piece.kind == Removed)
            continue;
        piece.kind = Removed;
        loseBraces(at);
    }
}

void CompiledTemplate::loseBraces(int index)
{
    m_leftLink[size_t(index)] = index - 1;
    m_rightLink[size_t(index)] = index + 1;
}

// Whether the text left of piece first and right of piece last, now that
// the pieces between lost their braces, forms a new "{...}": the nearest
// brace on the left opens and the nearest on the right closes.
bool CompiledTemplate::joinsAround(int first, int last)
{
    const int left = nearestBracedLeft(first - 1);
    if (left < 0)
        return false;
    const Piece& leftPiece = m_pieces[size_t(left)];
    if (leftPiece.kind == Tag || leftPiece.lastBrace != '{')
        return false;
    const int right = nearestBracedRight(last + 1);
    if (right >= int(m_pieces.size()))
        return false;
    const Piece& rightPiece = m_pieces[size_t(right)];
    return rightPiece.kind != Tag && rightPiece.firstBrace == '}';
}

int CompiledTemplate::nearestBracedLeft(int index)
{
    int root = index;
    while (root >= 0 && m_leftLink[size_t(root)] != root)
        root = m_leftLink[size_t(root)];
    while (index >= 0 && m_leftLink[size_t(index)] != index) {
        const int next = m_leftLink[size_t(index)];
        m_leftLink[size_t(index)] = root;
        index = next;
    }
    return root;
}

int CompiledTemplate::nearestBracedRight(int index)
{
    const int end = int(m_pieces.size());
    int root = index;
    while (root < end && m_rightLink[size_t(root)] != root)
        root = m_rightLink[size_t(root)];
    while (index < end && m_rightLink[size_t(index)] != index) {
        const int next = m_rightLink[size_t(index)];
        m_rightLink[size_t(index)] = root;
        index = next;
    }
    return root;
}

int CompiledTemplate::textOffsetOf(int index) const
{
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += pieceLength(m_pieces[size_t(i)]);
    return offset;
}

// The pieces stop here; the passes search on from the text position of
// piece index (where the last block began).
void CompiledTemplate::handOver(int index, bool inIfNotPass)
{
    m_canonical = false;
    m_handoverAt = textOffsetOf(index);
    m_handoverInIfNot = inIfNotPass;
}

} // namespace tarnvik
