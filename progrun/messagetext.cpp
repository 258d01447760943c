/*
 * Turns text into the runner's stderr lines. quoted() decodes UTF-8 into code points and copies
 * printable ones back as UTF-8. It hands every other code point to appendEscaped, which picks a
 * short escape or a hex one built by appendHex. write() sends one line with its newline added.
 */
#include "messagetext.h"

#include "utf8text.h"

#include <unistd.h>

namespace {

void appendHex(std::string* text, char32_t code, int digits)
{
    // Writes the low digits*4 bits of code as uppercase hex, most significant first: code 0x1F
    // with 4 digits uses shifts 12, 8, 4 and 0 and gives "001F".
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text->push_back(hex[(code >> shift) & 0xF]);
}

void appendEscaped(std::string* text, char32_t code)
{
    text->push_back('\\');
    switch (code) {
    case '"':
    case '\\':
        text->push_back(char(code));
        return;
    case '\b':
        text->push_back('b');
        return;
    case '\f':
        text->push_back('f');
        return;
    case '\n':
        text->push_back('n');
        return;
    case '\r':
        text->push_back('r');
        return;
    case '\t':
        text->push_back('t');
        return;
    default:
        break;
    }
    if (code > 0xFFFF) {
        text->push_back('U');
        appendHex(text, code, 8);
    } else {
        text->push_back('u');
        appendHex(text, code, 4);
    }
}

} // namespace

namespace MessageText {

std::string quoted(const std::string& text)
{
    std::string result(1, '"');
    for (const char32_t code : Utf8Text::decode(text)) {
        if (Utf8Text::isPrintable(code) && code != '"' && code != '\\')
            Utf8Text::append(&result, code);
        else
            appendEscaped(&result, code);
    }
    result.push_back('"');
    return result;
}

void write(const std::string& message)
{
    const std::string line = message + '\n';
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        // A failed or zero-length write drops the rest of the line instead of retrying.
        if (written <= 0)
            return;
        done += size_t(written);
    }
}

} // namespace MessageText
