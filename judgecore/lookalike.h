#ifndef JUDGECORE_LOOKALIKE_H
#define JUDGECORE_LOOKALIKE_H

#include <QMultiHash>
#include <QString>
#include <QStringList>

// Names that a reader cannot tell apart. Two names look alike when their
// confusable skeletons are equal: ICU's spoof checker (uspoof_getSkeleton,
// Unicode's confusables data) maps every character to the one it is
// mistaken for - a Cyrillic "і" to "i", "rn" to "m", "0" to "O" - so
// "admin" written with a Cyrillic "і" has the skeleton of "admin".
namespace Lookalike {

// The confusable skeleton of the text's compatibility form (NFKC, so
// full-width letters count as the letters they show); empty only for an
// empty text.
QString skeleton(const QString& text);

// Characters that show nothing, or nothing a reader would notice, even
// where Unicode counts them as letters or symbols: default-ignorable code
// points (zero-width characters, the combining grapheme joiner U+034F,
// variation selectors such as U+FE0F, the Hangul fillers U+115F, U+1160,
// U+3164 and U+FFA0), white space of every kind (no-break spaces
// included) and the blank Braille pattern U+2800.
bool isBlank(uint codePoint);

// Characters that are neither letters, digits nor marks: pictographs and
// emoji with their modifiers and keycaps, other symbols, the replacement
// character U+FFFD (what undecodable bytes became), private-use,
// unassigned and surrogate code points.
bool isSymbolOrUnassigned(uint codePoint);

} // namespace Lookalike

// The names of the accounts there are, by skeleton, to find the one a new
// name would be taken for.
class LookalikeNames
{
public:
    LookalikeNames() = default;
    explicit LookalikeNames(const QStringList& names);

    void add(const QString& name);
    // An existing name the new one looks like but is not (the same name
    // is a duplicate, not a look-alike); empty when there is none.
    QString lookalikeOf(const QString& name) const;

private:
    QMultiHash<QString, QString> m_bySkeleton;
};

#endif // JUDGECORE_LOOKALIKE_H
