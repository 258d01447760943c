#ifndef JUDGE_PAGEHELPERS_H
#define JUDGE_PAGEHELPERS_H

#include <QByteArray>
#include <QString>

#include "pagetexts.h"

// The judge's vocabulary as the pages speak it: how stored bytes become
// page text, who the administrator is, what a running match withholds,
// and the names the pages show for numbers. Every page rule that does not
// depend on the request lives here, once.

// Stored and posted texts are UTF-8 and end at their first zero byte.
QString textFromBytes(const QByteArray& bytes);

// Makes stored problem text displayable: escapes < and >, turns line feeds
// into <br>. Stores the result into text as well as returning it.
QByteArray textToHtml(QByteArray& text);

// Escapes program text so no byte of it can form markup or an attribute,
// "&" first: what the page shows is exactly the bytes, "&lt;" included.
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

// The same from a given start, in milliseconds since the epoch.
int minutesSince(qint64 startMs, const QString& dateTime);

// A "yyyy-MM-dd hh:mm:ss" local time as milliseconds since the epoch, as
// QDateTime reads it; false when it does not parse.
bool localTimeMs(const QString& dateTime, qint64* ms);

// matchStartTime in milliseconds since the epoch (0 before any match).
qint64 matchStartMs();

// Display name of a compiler entry, or the page's word for an unknown
// language ("Unknow" on the Chinese pages) when the number names none.
QString languageName(int number, PageLanguage page);

// Under the strict contest rules, problems are hidden from contestants
// until a match has been started (since the server started).
bool problemsHidden(bool forAdministrator);

// The start of the last match as a local "yyyy-MM-dd hh:mm:ss" time, the
// form of the stored submission times; empty before any start.
QString matchStartText();

// Whether a submission made at this "yyyy-MM-dd hh:mm:ss" local time was
// made since the last match start (to the second, as times are stored);
// false before any start.
bool submittedSinceMatchStart(const QString& dateTime);

#endif // JUDGE_PAGEHELPERS_H
