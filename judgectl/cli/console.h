#ifndef JUDGECTL_CONSOLE_H
#define JUDGECTL_CONSOLE_H

#include <QString>

class QTextStream;

// The two streams of the tool. Data that a script may read (lists,
// generated passwords, settings) goes to standard output; what happened,
// warnings and errors go to standard error. Both are UTF-8.
namespace Console {

QTextStream& out();
QTextStream& err();

// "judgectl: <message>" on standard error.
void error(const QString& message);
// "warning: <message>" on standard error.
void warning(const QString& message);
// A line on standard error telling what was done.
void note(const QString& message);

} // namespace Console

#endif // JUDGECTL_CONSOLE_H
