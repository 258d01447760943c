#ifndef JUDGE_PAGEHELPERS_H
#define JUDGE_PAGEHELPERS_H

#include <QByteArray>
#include <QString>

// The judge's vocabulary as the pages speak it: how stored bytes become
// page text, who the administrator is, what a running match withholds,
// and the names the pages show for numbers. Every page rule that does not
// depend on the request lives here, once.

// Stored and posted texts are UTF-8 and end at their first zero byte.
QString textFromBytes(const QByteArray& bytes);

// Makes stored problem text displayable: escapes < and >, turns line feeds
// into <br>. Stores the result into text as well as returning it.
QByteArray textToHtml(QByteArray& text);

// Escapes program text so no byte of it can form markup or an attribute.
void htmlEscape(QByteArray& text);

// The administrator is a logged-in visitor whose name has exactly the bytes
// of the configured administrator name.
bool isAdministrator(const QByteArray& userName);

// While a match of the NOI mode runs, results and statistics are for the
// administrator only; everyone else sees them once the match has ended.
bool resultsWithheld(bool forAdministrator, bool matchRunning);

// Whole minutes from matchStartTime to the given "yyyy-MM-dd hh:mm:ss"
// local time, truncated toward zero; 0 when the text does not parse.
int minutesSinceMatchStart(const QString& dateTime);

// Display name of a compiler entry, or "Unknow" when the number names none.
QString languageName(int number);

#endif // JUDGE_PAGEHELPERS_H
