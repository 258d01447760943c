/*
 * Implements both built-in comparisons over string_views into the caller's bytes. compareLines
 * walks the two texts with LineCursor, which trims trailing white space from each line. When some
 * line differs, it calls sameTokens with exact, case-sensitive options to tell a presentation
 * error from a wrong answer. compareTokens uses sameTokens directly: TokenCursor splits on white
 * space, and tokensMatch applies case folding and, when a tolerance is set, a numeric comparison
 * through parseDecimal. TokenOptions::parse turns validator flags into those options.
 */
#include "outputcomparison.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string_view>

namespace OutputComparison {

namespace {

// Only these six ASCII bytes separate; every other byte, non-ASCII ones included, belongs to a
// token.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Hands out the lines of a text, each without the white space at its end.
// The text after the last line feed is a line too (possibly empty).
class LineCursor
{
public:
    explicit LineCursor(std::string_view text)
        : m_rest(text)
    {
    }

    // Returns the text up to the next line feed, then the remainder once none is left, then false.
    // For "a\n" it yields "a", then "", then stops, so a trailing newline gives one empty last
    // line.
    bool next(std::string_view* line)
    {
        if (m_done)
            return false;
        const size_t end = m_rest.find('\n');
        std::string_view found = m_rest.substr(0, end);
        if (end == std::string_view::npos) {
            m_done = true;
            m_rest = std::string_view();
        } else {
            m_rest.remove_prefix(end + 1);
        }
        // Trimming here is what makes "x\r" equal "x" and ignores trailing spaces.
        while (!found.empty() && isSpace(found.back()))
            found.remove_suffix(1);
        *line = found;
        return true;
    }

    // True when every line still to come is empty.
    bool restIsBlank()
    {
        std::string_view line;
        // Consumes the cursor; called only once the other text has run out.
        while (next(&line)) {
            if (!line.empty())
                return false;
        }
        return true;
    }

private:
    std::string_view m_rest;
    bool m_done = false;
};

// Hands out the tokens of a text and the white space before each of them.
class TokenCursor
{
public:
    explicit TokenCursor(std::string_view text)
        : m_rest(text)
    {
    }

    // False at the end, when *space holds the trailing white space.
    bool next(std::string_view* space, std::string_view* token)
    {
        // Skips white space, then takes the following run of non-space bytes. For "  12 x" the
        // first call gives space "  " and token "12". When only white space remains, the token is
        // empty and the call returns false.
        size_t i = 0;
        while (i < m_rest.size() && isSpace(m_rest[i]))
            ++i;
        *space = m_rest.substr(0, i);
        size_t j = i;
        while (j < m_rest.size() && !isSpace(m_rest[j]))
            ++j;
        *token = m_rest.substr(i, j - i);
        m_rest.remove_prefix(j);
        return !token->empty();
    }

private:
    std::string_view m_rest;
};

char asciiLower(char c)
{
    // Only ASCII letters are folded, so the bytes of multibyte UTF-8 characters compare exactly.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// A plain decimal number: [+-] digits [. digits] [e [+-] digits], with at
// least one mantissa digit. Spellings such as inf, nan or hexadecimal are
// text, not numbers.
bool parseDecimal(std::string_view text, double* value)
{
    // For "-1.5e3": the sign, one integer digit and one fraction digit pass, the exponent needs a
    // digit, and i must reach the end. ".5" and "5." pass, since one mantissa digit in all is
    // enough; ".", "e5" and "1e" fail.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t mantissaStart = i;
    i = skipDigits(text, i);
    size_t digits = i - mantissaStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = i + 1;
        i = skipDigits(text, fractionStart);
        digits += i - fractionStart;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const size_t exponentEnd = skipDigits(text, e);
        if (exponentEnd == e)
            return false;
        i = exponentEnd;
    }
    if (i != text.size())
        return false;
    // from_chars takes no leading plus.
    const std::string_view number = text[0] == '+' ? text.substr(1) : text;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), *value);
    // A failed conversion or a non-finite result counts as not a number.
    return result.ec == std::errc() && std::isfinite(*value);
}

bool tokensMatch(std::string_view output, std::string_view answer, const TokenOptions& options)
{
    // Numbers are tried only when the answer token parses, and identical spellings match without
    // arithmetic. A numeric answer against a non-numeric output is a mismatch, never a text
    // comparison.
    if (options.comparesFloats()) {
        double expected = 0;
        if (parseDecimal(answer, &expected)) {
            if (output == answer)
                return true;
            double actual = 0;
            if (!parseDecimal(output, &actual))
                return false;
            const double difference = std::fabs(actual - expected);
            // Either tolerance may accept: relative 1e-6 against answer 1000 allows a difference
            // of 0.001. For an expected 0 the relative test accepts only an exact 0.
            return (options.absoluteTolerance >= 0 && difference <= options.absoluteTolerance)
                   || (options.relativeTolerance >= 0
                       && difference <= options.relativeTolerance * std::fabs(expected));
        }
    }
    return options.caseSensitive ? output == answer : equalIgnoringCase(output, answer);
}

// Whether the two texts hold matching tokens; with separators, whether the
// white space around them is the same byte for byte as well.
bool sameTokens(std::string_view output, std::string_view answer, const TokenOptions& options,
                bool* sameSpacing)
{
    // Spacing is compared at every step, the trailing white space included, so "1 2\n" against "1
    // 2" has equal tokens but different spacing.
    TokenCursor a(output);
    TokenCursor b(answer);
    *sameSpacing = true;
    for (;;) {
        std::string_view spaceA, tokenA, spaceB, tokenB;
        const bool hasA = a.next(&spaceA, &tokenA);
        const bool hasB = b.next(&spaceB, &tokenB);
        if (spaceA != spaceB)
            *sameSpacing = false;
        // One text ran out of tokens first, so the counts differ.
        if (hasA != hasB)
            return false;
        if (!hasA)
            return true;
        if (!tokensMatch(tokenA, tokenB, options))
            return false;
    }
}

// Advances *index past the value it consumes, so the caller's loop skips it. A missing,
// non-numeric, infinite or negative value is an error naming the flag.
bool readTolerance(const QStringList& words, int* index, double* value, QString* error)
{
    const QString flag = words.at(*index);
    if (*index + 1 >= words.size()) {
        *error = QStringLiteral("validator flag %1 needs a value").arg(flag);
        return false;
    }
    bool ok = false;
    *value = words.at(++*index).toDouble(&ok);
    if (!ok || !std::isfinite(*value) || *value < 0) {
        *error =
            QStringLiteral("validator flag %1 has a bad value \"%2\"").arg(flag, words.at(*index));
        return false;
    }
    return true;
}

} // namespace

// Lines are matched in pairs, and the first difference hands the decision to the token check. If
// one text ends first, the other may go on with empty lines only: "1\n" against "1\n\n\n" is
// accepted, "1\n" against "1\n2" is not.
Outcome compareLines(const QByteArray& output, const QByteArray& answer)
{
    LineCursor a(viewOf(output));
    LineCursor b(viewOf(answer));
    bool sameLines = true;
    for (;;) {
        std::string_view lineA, lineB;
        const bool hasA = a.next(&lineA);
        const bool hasB = b.next(&lineB);
        if (!hasA && !hasB)
            break;
        if (hasA && hasB) {
            if (lineA == lineB)
                continue;
            sameLines = false;
            break;
        }
        // One text has ended: the other may only go on with empty lines.
        LineCursor& rest = hasA ? a : b;
        sameLines = (hasA ? lineA : lineB).empty() && rest.restIsBlank();
        break;
    }
    if (sameLines)
        return Outcome::Accepted;
    // sameSpacing is not consulted: once the lines differ, equal tokens alone make a presentation
    // error.
    bool sameSpacing = false;
    TokenOptions exact;
    exact.caseSensitive = true;
    return sameTokens(viewOf(output), viewOf(answer), exact, &sameSpacing)
               ? Outcome::PresentationError
               : Outcome::WrongAnswer;
}

Outcome compareTokens(const QByteArray& output, const QByteArray& answer,
                      const TokenOptions& options)
{
    bool sameSpacing = false;
    if (!sameTokens(viewOf(output), viewOf(answer), options, &sameSpacing))
        return Outcome::WrongAnswer;
    // Spacing counts only with space_change_sensitive; otherwise equal tokens are accepted however
    // they are spaced.
    if (options.spaceChangeSensitive && !sameSpacing)
        return Outcome::PresentationError;
    return Outcome::Accepted;
}

bool TokenOptions::parse(const QStringList& flags, TokenOptions* options, QString* error)
{
    // Packages write the flags as one string or as separate words.
    const QStringList words =
        flags.join(QLatin1Char(' '))
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The options are built in a local and copied out only when every flag is valid, so a failed
    // parse leaves *options unchanged.
    TokenOptions result;
    for (int i = 0; i < words.size(); ++i) {
        const QString& flag = words.at(i);
        bool ok = true;
        if (flag == QLatin1String("case_sensitive")) {
            result.caseSensitive = true;
        } else if (flag == QLatin1String("space_change_sensitive")) {
            result.spaceChangeSensitive = true;
        } else if (flag == QLatin1String("float_relative_tolerance")) {
            ok = readTolerance(words, &i, &result.relativeTolerance, error);
        } else if (flag == QLatin1String("float_absolute_tolerance")) {
            ok = readTolerance(words, &i, &result.absoluteTolerance, error);
        } else if (flag == QLatin1String("float_tolerance")) {
            ok = readTolerance(words, &i, &result.relativeTolerance, error);
            // float_tolerance sets both tolerances; a later float_relative_tolerance or
            // float_absolute_tolerance then overrides just one of them.
            result.absoluteTolerance = result.relativeTolerance;
        } else {
            *error = QStringLiteral("unknown validator flag \"%1\"").arg(flag);
            ok = false;
        }
        if (!ok)
            return false;
    }
    *options = result;
    return true;
}

} // namespace OutputComparison
