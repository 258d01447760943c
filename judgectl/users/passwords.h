#ifndef JUDGECTL_PASSWORDS_H
#define JUDGECTL_PASSWORDS_H

#include <QByteArray>
#include <QList>
#include <QString>

namespace Passwords {

// A new password from the system's random source: letters and digits
// without the look-alikes (0/O, 1/l/I), easy to read off a printed list.
QByteArray generate(int length = 12);

// The first line of a file ("-" for standard input), without its line
// end. False with a reason for a missing, unreadable or empty password, or
// one with a zero byte (no stored form can hold it).
bool readFile(const QString& path, QByteArray* password, QString* error);

// The stored forms of passwords (PasswordHash::hash), made on every
// processor at once: a class list of hundreds takes seconds, not minutes.
// False with a reason when one cannot be made; index receives its place.
bool hashAll(const QList<QByteArray>& passwords, QList<QByteArray>* stored, int* index,
             QString* error);

} // namespace Passwords

#endif // JUDGECTL_PASSWORDS_H
