#ifndef JUDGED_OUTPUTCOMPARISON_H
#define JUDGED_OUTPUTCOMPARISON_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The built-in ways of comparing a contestant's output with the expected
// answer. Both work on bytes (no decoding), treat space, tab, CR, LF,
// vertical tab and form feed as white space, and never allocate per line or
// token, so a 64 MB output costs one pass.
namespace OutputComparison {

enum class Outcome {
    Accepted,          // the answer
    PresentationError, // the answer's tokens, spaced differently
    WrongAnswer,
};

// The default comparison: lines are equal after white space at their ends
// is dropped (so CRLF equals LF), and empty lines at the end do not count.
// Otherwise the same tokens in the same order are a presentation error.
Outcome compareLines(const QByteArray& output, const QByteArray& answer);

// Options of the token comparison, named as problem packages name the flags
// of their default output validator.
struct TokenOptions
{
    bool caseSensitive = false;
    bool spaceChangeSensitive = false;
    double relativeTolerance = -1; // negative: not given
    double absoluteTolerance = -1;

    bool comparesFloats() const { return relativeTolerance >= 0 || absoluteTolerance >= 0; }

    // Reads flags such as {"case_sensitive", "float_tolerance", "1e-6"};
    // false with a message for an unknown flag or a bad number.
    static bool parse(const QStringList& flags, TokenOptions* options, QString* error);
};

// Token comparison: tokens are compared as text (ignoring ASCII case unless
// case-sensitive); with a tolerance, an answer token that is a decimal
// number matches a contestant number within the absolute or the relative
// tolerance. White space is ignored, unless space-change-sensitive, when a
// difference in it alone is a presentation error.
Outcome compareTokens(const QByteArray& output, const QByteArray& answer,
                      const TokenOptions& options);

} // namespace OutputComparison

#endif // JUDGED_OUTPUTCOMPARISON_H
