/*
 * Decodes UTF-8 bytes into code points, encodes code points back, and classifies them as Qt does.
 * decode walks the bytes with sequenceLength, which validates one sequence, and decodeSequence,
 * which assembles its bits; isPrintable searches the generated range table.
 */
#include "utf8text.h"

#include <algorithm>
#include <iterator>

#include "printableranges.inc"

namespace {

const char32_t replacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid sequence that starts at text[at], 0 if none does.
// Overlong forms, surrogates and code points beyond U+10FFFF are invalid.
size_t sequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 start only overlong two-byte forms, and 0xF5 and up or a lone continuation
    // byte start nothing, so they fall to return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte range rejects overlong three-byte forms after 0xE0 and the
        // surrogates U+D800..U+DFFF after 0xED.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise 0xF0 needs at least 0x90 against overlong forms, and 0xF4 at most 0x8F, so
        // nothing past U+10FFFF decodes.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
    }
    return length;
}

char32_t decodeSequence(const std::string& text, size_t at, size_t length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1)
        return byte(0);
    // Worked example: E2 82 AC gives 0x02 from the lead, then 0x82 after the first continuation,
    // then 0x20AC.
    const unsigned char leadMask = length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07;
    char32_t code = byte(0) & leadMask;
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

} // namespace

namespace Utf8Text {

std::vector<char32_t> decode(const std::string& bytes)
{
    std::vector<char32_t> codes;
    // Each code point consumes at least one byte, so the byte count is an upper bound.
    codes.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = sequenceLength(bytes, at);
        // A bad byte yields one U+FFFD and decoding resumes at the next byte, so a truncated E2 82
        // gives two replacements.
        if (length == 0) {
            codes.push_back(replacementCharacter);
            ++at;
            continue;
        }
        codes.push_back(decodeSequence(bytes, at, length));
        at += length;
    }
    return codes;
}

// Every code point from 0x10000 up takes the four-byte form; for 0xE9 the bytes are C3 A9.
void append(std::string* bytes, char32_t code)
{
    if (code < 0x80) {
        bytes->push_back(char(code));
    } else if (code < 0x800) {
        bytes->push_back(char(0xC0 | (code >> 6)));
        bytes->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        bytes->push_back(char(0xE0 | (code >> 12)));
        bytes->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        bytes->push_back(char(0x80 | (code & 0x3F)));
    } else {
        bytes->push_back(char(0xF0 | (code >> 18)));
        bytes->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        bytes->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        bytes->push_back(char(0x80 | (code & 0x3F)));
    }
}

bool isSpace(char32_t code)
{
    if (code == 0x20 || (code >= 0x09 && code <= 0x0D))
        return true;
    if (code < 0x80)
        return false;
    // The separators of the Unicode categories Zs, Zl and Zp, and NEL.
    switch (code) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return code >= 0x2000 && code <= 0x200A;
    }
}

bool isPrintable(char32_t code)
{
    // The last range that starts at or before the code point.
    const auto after = std::upper_bound(
        std::begin(printableRanges), std::end(printableRanges), code,
        [](char32_t value, const unsigned int(&range)[2]) { return value < range[0]; });
    // upper_bound with this comparator finds the first range starting after the code, which needs
    // the table sorted by start, as the generator writes it; a code before every range is not
    // printable.
    if (after == std::begin(printableRanges))
        return false;
    const unsigned int(&range)[2] = *std::prev(after);
    return code <= range[1];
}

} // namespace Utf8Text
