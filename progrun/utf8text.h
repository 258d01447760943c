#ifndef PROGRUN_UTF8TEXT_H
#define PROGRUN_UTF8TEXT_H

#include <string>
#include <vector>

// The character-level reading of command-line text. Arguments are bytes;
// where a message or a number needs characters they are read as UTF-8, and
// a byte that does not belong to a valid sequence reads as U+FFFD, as Qt's
// decoder reads it.
namespace Utf8Text {

std::vector<char32_t> decode(const std::string& bytes);
void append(std::string* bytes, char32_t code);

// Qt's QChar::isSpace: the blanks that number parsing skips around a number.
bool isSpace(char32_t code);
// Qt's QChar::isPrint, from a table generated out of Qt at build time.
bool isPrintable(char32_t code);

} // namespace Utf8Text

#endif // PROGRUN_UTF8TEXT_H
