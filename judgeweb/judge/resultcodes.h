#ifndef RESULTCODES_H
#define RESULTCODES_H

#include <QStringList>

// Display name and colour of each result code 0..15 the judging program
// writes. Use value(code) so that a code outside the table gives an empty
// text. Code 0 is a new submission, code 4 an accepted one.
extern const QStringList resultNames;
extern const QStringList resultColors;

#endif // RESULTCODES_H
