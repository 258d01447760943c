#ifndef TEMPLATES_COMPILEDTEMPLATE_H
#define TEMPLATES_COMPILEDTEMPLATE_H

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <vector>

namespace tarnvik {

// A template text cut into pieces: tags and the literal text between them,
// so that filling a variable, a condition or a loop touches only the pieces
// of its own tags instead of passing over the whole page.
//
// The cut is canonical: every "{...}" with no brace inside is one tag
// piece, and every other character belongs to a literal piece. Then the
// places where a pass would find "{name}" (name without braces) are exactly
// the tag pieces named name, so replacing, dropping or repeating pieces
// gives the text the passes give. Values and names without braces keep the
// cut canonical except in one case: removing pieces can join a "{" on their
// left and a "}" on their right into a new tag, as in "{a {v} b}" once v is
// set. The junction of every removal is checked; such an operation leaves
// the compiled form marked stale (its text is right, its tags are not) and
// the caller goes on with the passes (Template does).
//
// Used by one thread at a time; copies are independent.
class CompiledTemplate
{
public:
    // How a block operation ended.
    enum class Outcome {
        Completed,  // every block resolved
        MissingEnd, // a start tag without an end tag: the passes' stop
        Handover,   // the passes must go on from handoverAt() (see below)
    };

    explicit CompiledTemplate(const QString& text);

    // The text the pieces make up.
    QString text() const;

    // False once an operation has joined text into a tag that no piece
    // represents; the text is still right, the pieces may no longer be used.
    bool isCanonical() const { return m_canonical; }

    // True when a name or value may be filled through the pieces.
    static bool isBraceFree(const QString& text);

    // Replaces every "{name}" by value, for a name and value without braces.
    int setVariable(const QString& name, const QString& value);

    // Resolves the {if name} and then the {ifnot name} blocks like the passes,
    // for a name without braces, counting them in *count.
    Outcome setCondition(const QString& name, bool value, int* count);

    // Expands the {loop name} blocks like the passes, for a name without
    // braces, counting them in *count. A loop body with a brace outside its
    // tags is handed over before it is touched.
    Outcome loop(const QString& name, int repetitions, int* count);

    // After a handover: the text position where the passes search on, and
    // whether a condition was in its {ifnot name} pass.
    int handoverAt() const { return m_handoverAt; }
    bool handoverInIfNotPass() const { return m_handoverInIfNot; }

private:
    enum Kind : quint8 { Literal, Tag, Removed };
    struct Piece
    {
        int store;  // index into m_stores
        int from;   // where its characters (a tag: its name) start there
        int length; // a tag: the length of its name
        Kind kind;
        char firstBrace; // the first and last brace of a literal, or 0
        char lastBrace;
    };
    // The tag pieces of one name, in text order, linked through m_nextSame.
    struct Chain
    {
        QStringView name;
        uint hash;
        int first;
        int last;
    };
    class Cursor;
    struct Block
    {
        int start;
        int otherwise; // -1 without an else part
        int end;
    };
    enum class BlockSearch { Found, None, MissingEnd };

    void cut(const QString& text);
    void addLiteral(int store, int from, int to, char firstBrace, char lastBrace);
    void reindex();
    int chainOf(QStringView name) const;
    int headOf(const QString& name) const;
    QStringView nameOf(const Piece& piece) const;
    int pieceLength(const Piece& piece) const;
    const QChar* pieceData(const Piece& piece) const;

    BlockSearch findBlock(Cursor& starts, Cursor& elses, Cursor& ends, int from,
                          Block* block) const;
    bool resolvePass(const QString& startName, const QString& name, bool keepFirst, int* count);
    bool hasLiteralBrace(const Block& block) const;
    bool expandBlock(const Block& block, const QString& name, int repetitions, int* next);
    void appendCopies(std::vector<Piece>& out, int from, int to, const QString& name,
                      int repetitions);
    void removeRange(int first, int last);
    void loseBraces(int index);
    bool joinsAround(int first, int last);
    int nearestBracedLeft(int index);
    int nearestBracedRight(int index);
    int textOffsetOf(int index) const;
    void handOver(int index, bool inIfNotPass);

    // Store 0 is the compiled text; then inserted values and renumbered tags.
    QVector<QString> m_stores;
    std::vector<Piece> m_pieces;
    std::vector<int> m_nextSame;
    // Open-addressing index from tag name to its chain; -1 marks a free slot.
    std::vector<Chain> m_chains;
    std::vector<int> m_slots;
    // Nearest piece holding a brace, to the left and to the right: union-find
    // over pieces that lost theirs (pieces only ever lose braces).
    std::vector<int> m_leftLink;
    std::vector<int> m_rightLink;
    bool m_canonical = true;
    int m_handoverAt = 0;
    bool m_handoverInIfNot = false;
};

} // namespace tarnvik

#endif // TEMPLATES_COMPILEDTEMPLATE_H
