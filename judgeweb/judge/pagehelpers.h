#ifndef PAGEHELPERS_H
#define PAGEHELPERS_H

#include <QByteArray>
#include <QString>

// Whole minutes from matchStartTime to the given "yyyy-MM-dd hh:mm:ss"
// local time, truncated toward zero; 0 when the text does not parse.
int minutesSinceMatchStart(const QString& dateTime);

// Makes stored problem text displayable: escapes < and >, turns line feeds
// into <br>. Stores the result into text as well as returning it.
QByteArray textToHtml(QByteArray& text);

// Escapes program text so no byte of it can form markup or an attribute.
void htmlEscape(QByteArray& text);

#endif // PAGEHELPERS_H
