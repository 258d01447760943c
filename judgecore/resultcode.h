#ifndef JUDGECORE_RESULTCODE_H
#define JUDGECORE_RESULTCODE_H

#include <QString>
#include <QStringList>

// The result code of a submission, as the judge writes it into the
// "result" column and every page reads it. Codes 9, 12 and 13 are unused.
namespace ResultCode {

enum Code : int {
    Waiting = 0,   // stored by the submission page; the judge has not claimed it
    Preparing = 1, // claimed by a judge, test data being made ready
    Compiling = 2,
    Running = 3,
    Accepted = 4, // the one code that counts as solved
    PresentationError = 5,
    WrongAnswer = 6,
    TimeLimitExceeded = 7,
    MemoryLimitExceeded = 8,
    RuntimeError = 10,
    CompileError = 11,
    DataError = 14, // the problem's test data is missing or broken
    Rejected = 15,  // the submission does not meet the requirements (language)
};

// Number of entries of the name and colour tables (codes 0 … 15).
constexpr int TableSize = 16;

// A judge is working on the submission; the final code is yet to come.
constexpr bool isInProgress(int code)
{
    return code >= Preparing && code <= Running;
}

// The judge has written its verdict.
constexpr bool isFinal(int code)
{
    return code >= Accepted;
}

// A verdict that counts as a wrong try in the accepted-or-not contest: the
// contestant's program was judged and rejected. A compile error counts
// only where the contest says so; the judge's own failures (no usable
// test data, a language it cannot run) never count.
constexpr bool isRejection(int code, bool compileErrorsCount)
{
    switch (code) {
    case PresentationError:
    case WrongAnswer:
    case TimeLimitExceeded:
    case MemoryLimitExceeded:
    case RuntimeError:
        return true;
    case CompileError:
        return compileErrorsCount;
    default:
        return false;
    }
}

// Display name (Chinese, and English for the English pages) and colour;
// empty for a code outside the table or unused.
QString name(int code);
QString englishName(int code);
QString color(int code);

} // namespace ResultCode

// The tables behind ResultCode::name and ResultCode::color, indexed by code.
extern const QStringList resultNames;
extern const QStringList resultEnglishNames;
extern const QStringList resultColors;

#endif // JUDGECORE_RESULTCODE_H
