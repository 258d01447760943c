#ifndef PROGRUN_NUMBERTEXT_H
#define PROGRUN_NUMBERTEXT_H

#include <string>

// Decimal numbers on the command line, read as the runner has always read
// them (Qt's QString::toInt and toULongLong in the C locale): blanks around
// the number are skipped and a sign may lead; any other character, an empty
// text or a value out of range makes the whole text read as 0.
namespace NumberText {

int readInt(const std::string& text);
unsigned long long readUnsigned64(const std::string& text);

} // namespace NumberText

#endif // PROGRUN_NUMBERTEXT_H
