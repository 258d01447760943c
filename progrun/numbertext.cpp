/*
 * Reads decimal text in two steps. readDecimal strips blanks, takes one sign and builds an
 * unsigned magnitude. readInt or readUnsigned64 then applies its own range and turns any failure
 * into 0.
 */
#include "numbertext.h"

#include "utf8text.h"

#include <climits>
#include <vector>

namespace {

// Sign and magnitude are kept apart so the magnitude can span the whole unsigned 64-bit range
// whatever the sign.
struct Decimal
{
    bool negative = false;
    unsigned long long magnitude = 0;
};

// Reads [blanks] [sign] digits [blanks]. U+2212 counts as a minus sign.
bool readDecimal(const std::string& text, Decimal* number)
{
    const std::vector<char32_t> codes = Utf8Text::decode(text);
    size_t begin = 0;
    size_t end = codes.size();
    while (begin < end && Utf8Text::isSpace(codes[begin]))
        ++begin;
    while (end > begin && Utf8Text::isSpace(codes[end - 1]))
        --end;
    // Blanks are not skipped after the sign, so "- 5" fails at the blank.
    if (begin < end && (codes[begin] == '-' || codes[begin] == 0x2212)) {
        number->negative = true;
        ++begin;
    } else if (begin < end && codes[begin] == '+') {
        ++begin;
    }
    if (begin == end)
        return false;
    for (size_t i = begin; i < end; ++i) {
        if (codes[i] < '0' || codes[i] > '9')
            return false;
        const unsigned digit = unsigned(codes[i] - '0');
        // Catches overflow before it happens: magnitude*10+digit exceeds ULLONG_MAX exactly when
        // magnitude is above (ULLONG_MAX-digit)/10.
        if (number->magnitude > (ULLONG_MAX - digit) / 10)
            return false;
        number->magnitude = number->magnitude * 10 + digit;
    }
    return true;
}

} // namespace

namespace NumberText {

int readInt(const std::string& text)
{
    Decimal number;
    if (!readDecimal(text, &number))
        return 0;
    // A negative number may reach INT_MAX+1: with 32-bit int, "-2147483648" reads as INT_MIN while
    // "2147483648" reads as 0.
    const unsigned long long largest = number.negative ? 1ull + INT_MAX : INT_MAX;
    if (number.magnitude > largest)
        return 0;
    return number.negative ? int(-(long long)number.magnitude) : int(number.magnitude);
}

unsigned long long readUnsigned64(const std::string& text)
{
    Decimal number;
    // A negative number such as "-5" reads as 0 here, like any other failure.
    if (!readDecimal(text, &number) || number.negative)
        return 0;
    return number.magnitude;
}

} // namespace NumberText
