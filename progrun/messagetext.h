#ifndef PROGRUN_MESSAGETEXT_H
#define PROGRUN_MESSAGETEXT_H

#include <string>

// The runner's messages on its diagnostic stream. They keep the look they
// had when they went through Qt's debug stream: items separated by a blank,
// text values in double quotes, one message per line.
namespace MessageText {

// A text value as the debug stream quotes it: quotation marks, backslashes
// and characters that are not printable are escaped (\", \\, \n, \t, \uXXXX
// and the like).
std::string quoted(const std::string& text);

// Writes one message line to standard error.
void write(const std::string& message);

} // namespace MessageText

#endif // PROGRUN_MESSAGETEXT_H
